/*
 * Tests UsageWake on a fake clock and ThreadWakeTimer on real time. A deadline given to UsageWake
 * becomes a timer in ManualWakeTimer; advance() moves the clock to each due instant and runs the
 * callback, and the wake that results reaches WakePage, which notes the wall-clock time. Timer,
 * page and UsageWake share one clock, so recorded times can be compared exactly with deadlines.
 * Some tests set the wall clock by hand to imitate a changed clock or a sleeping machine.
 */
#include "shell/usage_wake.h"

#include "fixtures/fake_clock.h"

#include <atomic>
#include <future>
#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tessaline::shell {
namespace {

using namespace std::chrono_literals;

// Timers driven by a fake clock: advance() moves the clock and fires what falls due, in
// order, each at its own instant.
class ManualWakeTimer final : public WakeTimer {
public:
    explicit ManualWakeTimer(testing::FakeClock& clock) : clock_(clock) {}

    Id start(std::chrono::milliseconds delay, std::function<void()> fire) override {
        const Id id = next_id_++;
        // The key is the due instant and then the id. Ids only grow, so timers due at the same
        // instant fire in the order they were started.
        pending_.emplace(std::pair(clock_.now_instant() + delay, id), std::move(fire));
        delays.push_back(delay);
        return id;
    }
    void cancel(Id id) override {
        // The map is sorted by time, so the id has to be searched for. An id that has already
        // fired matches nothing, and cancelling it changes nothing.
        std::erase_if(pending_, [id](const auto& entry) { return entry.first.second == id; });
    }

    void advance(std::chrono::milliseconds by) {
        // Fixed before the loop, because the clock itself moves inside it.
        const auto until = clock_.now_instant() + by;
        // The first entry is looked up afresh each round, since a callback may start or cancel
        // timers. One started by a callback and due within the same span fires in this call too.
        while (!pending_.empty() && pending_.begin()->first.first <= until) {
            auto due = pending_.begin();
            clock_.advance(std::chrono::duration_cast<std::chrono::milliseconds>(
                due->first.first - clock_.now_instant()));
            // Taken out of the map before it runs: the callback may change the map, and a timer
            // that has fired must no longer count as pending.
            auto fire = std::move(due->second);
            pending_.erase(due);
            fire();
        }
        // Covers what is left of the span. With a timer due after 1 s, advancing by 5 s moves the
        // clock by 1 s, fires, then moves it by 4 s.
        clock_.advance(
            std::chrono::duration_cast<std::chrono::milliseconds>(until - clock_.now_instant()));
    }

    std::size_t pending() const { return pending_.size(); }

    // Every delay ever asked for, including those of cancelled timers, so its size tells how many
    // timers were started.
    std::vector<std::chrono::milliseconds> delays;

private:
    testing::FakeClock& clock_;
    std::map<std::pair<Clock::Instant, Id>, std::function<void()>> pending_;
    Id next_id_ = 1;
};

// Records when each wake event reached the page, on the fake wall clock.
class WakePage final : public PageConnection {
public:
    explicit WakePage(const Clock& clock) : clock_(clock) {}
    bool send_channel_message(std::uint32_t, std::uint32_t, std::string_view) override {
        return true;
    }
    void close_channel(std::uint32_t, std::uint32_t) override {}
    void fire_usage_wake() override { events.push_back(clock_.now_ms()); }

    std::vector<std::int64_t> events;

private:
    const Clock& clock_;
};

class UsageWakeTest : public ::testing::Test {
protected:
    std::int64_t now() const { return clock.now_ms(); }

    // The clock comes first because the timer, the page and the wake below are all built with a
    // reference to it.
    testing::FakeClock clock;
    ManualWakeTimer timer{clock};
    std::shared_ptr<WakePage> page = std::make_shared<WakePage>(clock);
    UsageWake wake{timer, clock};
};

TEST_F(UsageWakeTest, DeadlineFiresOnceWhenItPasses) {
    const std::int64_t deadline = now() + 2000;
    wake.set_usage_wake(deadline, page);
    // One millisecond short of the deadline. The 10 s after the firing show that it does not
    // repeat.
    timer.advance(1999ms);
    EXPECT_TRUE(page->events.empty());
    timer.advance(1ms);
    timer.advance(10s);
    EXPECT_EQ(page->events, (std::vector<std::int64_t>{deadline}));
}

TEST_F(UsageWakeTest, SameDeadlineKeepsTheRunningWait) {
    const std::int64_t deadline = now() + 2000;
    wake.set_usage_wake(deadline, page);
    timer.advance(1500ms);
    wake.set_usage_wake(deadline, page);
    // Still one timer: repeating the deadline after 1.5 s neither restarts the wait nor adds a
    // second one.
    EXPECT_EQ(timer.delays.size(), 1u);
    timer.advance(500ms);
    EXPECT_EQ(page->events, (std::vector<std::int64_t>{deadline}));
}

TEST_F(UsageWakeTest, NullCancelsAndANewDeadlineReplaces) {
    wake.set_usage_wake(std::nullopt, page); // nothing pending: nothing happens
    EXPECT_TRUE(timer.delays.empty());

    wake.set_usage_wake(now() + 1000, page);
    wake.set_usage_wake(std::nullopt, page);
    timer.advance(5s);
    EXPECT_TRUE(page->events.empty());
    // The cancelled timer is gone from the timer itself, not merely ignored when it ends.
    EXPECT_EQ(timer.pending(), 0u);

    const std::int64_t later = now() + 3000;
    wake.set_usage_wake(now() + 1000, page);
    // The wake at 1 s is dropped, not kept beside the new one, so only the 3 s deadline is
    // recorded.
    wake.set_usage_wake(later, page);
    timer.advance(5s);
    EXPECT_EQ(page->events, (std::vector<std::int64_t>{later}));
}

TEST_F(UsageWakeTest, PastDeadlineFiresAtOnceAndTheFurthestWaitsInOneSleep) {
    wake.set_usage_wake(1, page);
    // Advancing by nothing still fires what is due now, which shows that a past deadline gets a
    // wait of zero.
    timer.advance(0ms);
    EXPECT_EQ(page->events.size(), 1u);

    wake.set_usage_wake(now() + kLongestUsageWakeMs, page);
    // The longest allowed wait is passed to the timer whole rather than cut into shorter sleeps.
    EXPECT_EQ(timer.delays.back(), std::chrono::milliseconds(kLongestUsageWakeMs));
}

TEST_F(UsageWakeTest, WallClockDecidesAfterEveryWait) {
    // The wall clock is set back an hour during the wait: the timer ends, the deadline is not
    // reached by the wall clock, so the wake waits again instead of firing early.
    const std::int64_t deadline = now() + 2000;
    wake.set_usage_wake(deadline, page);
    clock.set_ms(now() - 3'600'000);
    timer.advance(2s);
    EXPECT_TRUE(page->events.empty());
    EXPECT_EQ(timer.pending(), 1u);
}

TEST_F(UsageWakeTest, SystemWakeFiresAtOnceAndKeepsADeadlineAhead) {
    const std::int64_t deadline = now() + 10'000;
    wake.set_usage_wake(deadline, page);
    timer.advance(4s);
    wake.on_system_wake(page);
    EXPECT_EQ(page->events.size(), 1u);
    timer.advance(6s);
    // The system wake comes 4 s into the 10 s wait, so at deadline - 6000, and the timer still
    // fires at the deadline.
    EXPECT_EQ(page->events, (std::vector<std::int64_t>{deadline - 6000, deadline}));
}

TEST_F(UsageWakeTest, SystemWakeAfterTheDeadlineFiresOnce) {
    // Timers stood still while the machine slept past the deadline.
    const std::int64_t deadline = now() + 10'000;
    wake.set_usage_wake(deadline, page);
    clock.set_ms(deadline + 60'000);
    wake.on_system_wake(page);
    // Long enough for the original 10 s timer to run out, so a single event shows that the system
    // wake also settled the passed deadline.
    timer.advance(20s);
    EXPECT_EQ(page->events.size(), 1u);
    EXPECT_EQ(timer.pending(), 0u);
}

TEST_F(UsageWakeTest, SystemWakeWithNothingPendingStillWakesThePage) {
    wake.on_system_wake(page);
    EXPECT_EQ(page->events.size(), 1u);
    EXPECT_TRUE(timer.delays.empty());
}

TEST_F(UsageWakeTest, ReadsFinishingTogetherWakeThePanelOnce) {
    const CallContext panel{{std::string(kPanelWindowLabel), true}, page};
    const std::int64_t start = now();
    wake.wake_quick_panel(panel);
    timer.advance(30ms);
    wake.wake_quick_panel(panel);
    timer.advance(30ms);
    wake.wake_quick_panel(panel);
    // The reads come at 0, 30 and 60 ms, and each one restarts a 100 ms wait. This brings the time
    // to 159 ms, one short of the wake at 160.
    timer.advance(99ms);
    EXPECT_TRUE(page->events.empty());
    timer.advance(1s);
    EXPECT_EQ(page->events, (std::vector<std::int64_t>{start + 160}));
}

TEST_F(UsageWakeTest, ReadsFromOtherWindowsWakeNothing) {
    wake.wake_quick_panel(CallContext{{"settings", true}, page});
    // The right label with a false flag is ignored, just as another label with a true flag is:
    // both must match.
    wake.wake_quick_panel(CallContext{{std::string(kPanelWindowLabel), false}, page});
    timer.advance(1s);
    EXPECT_TRUE(page->events.empty());
}

// No deadline is valid because it means cancel. Otherwise the range runs from 1 to now +
// kLongestUsageWakeMs, both ends included. The two extreme values guard the arithmetic:
// subtracting now from the smallest integer would overflow.
TEST(UsageWakeDeadline, Bounds) {
    const std::int64_t now = 1'750'000'000'000;
    for (const auto& [deadline, accepted] :
         std::vector<std::pair<std::optional<std::int64_t>, bool>>{
             {std::nullopt, true},
             {1, true},
             {0, false},
             {-5, false},
             {now + kLongestUsageWakeMs, true},
             {now + kLongestUsageWakeMs + 1, false},
             {std::numeric_limits<std::int64_t>::max(), false},
             {std::numeric_limits<std::int64_t>::min(), false},
         }) {
        SCOPED_TRACE(deadline.value_or(-1));
        const auto checked = check_usage_wake_deadline(deadline, now);
        EXPECT_EQ(checked.has_value(), accepted);
        if (!accepted) {
            EXPECT_EQ(checked.error(), kInvalidUsageWakeText);
        }
    }
}

// The real timer: a later start that is due sooner fires first, a cancelled one never.
TEST(ThreadWakeTimer, FiresInDueOrderAndNotWhenCancelled) {
    ThreadWakeTimer timer;
    std::mutex mutex;
    std::vector<int> order;
    std::promise<void> done;
    auto record = [&](int n) {
        // Callbacks run on the timer's own thread, so the list is shared between threads and needs
        // the lock.
        std::lock_guard lock(mutex);
        order.push_back(n);
    };
    // Started first but due last, so the order of starting cannot pass for the order of firing. It
    // ends the wait below, and by then the cancelled 20 ms timer would long have shown its 99.
    timer.start(400ms, [&] {
        record(3);
        done.set_value();
    });
    const auto cancelled = timer.start(20ms, [&] { record(99); });
    timer.start(10ms, [&] { record(1); });
    timer.start(200ms, [&] { record(2); });
    timer.cancel(cancelled);
    done.get_future().wait();
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// Cancelling the timer the thread is waiting for must not leave it waiting on the cancelled
// entry (the sanitizer build catches a wait on freed memory).
TEST(ThreadWakeTimer, CancellingTheTimerItWaitsForLeavesTheOthersRunning) {
    ThreadWakeTimer timer;
    std::promise<void> done;
    const auto far = timer.start(std::chrono::hours(1), [] {});
    std::this_thread::sleep_for(20ms); // the thread is now waiting for the far timer
    timer.cancel(far);
    // Due in 10 ms while the thread was set to sleep for an hour, so it fires in time only if the
    // thread takes up the new entry.
    timer.start(10ms, [&] { done.set_value(); });
    done.get_future().wait();
}

} // namespace
} // namespace tessaline::shell
