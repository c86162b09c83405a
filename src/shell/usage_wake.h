#pragma once

#include "platform/page_connection.h"
#include "shell/dispatcher.h"
#include "support/clock.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace tessaline::shell {

using platform::PageConnection;

// The furthest deadline the page may set, and the longest single wait of a deadline wake:
// 32 days.
inline constexpr std::int64_t kLongestUsageWakeMs = 2'764'800'000;
// How long after a finished read the page is woken, so that a burst of reads wakes it once.
inline constexpr std::chrono::milliseconds kShortWakeDelay{100};

// One-shot timers. Callbacks run on the timer's own thread, never under a caller's lock.
class WakeTimer {
public:
    using Id = std::uint64_t;

    virtual ~WakeTimer() = default;
    virtual Id start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    // Stops a timer that has not fired; no effect on one that has fired or is firing.
    virtual void cancel(Id id) = 0;
};

// A WakeTimer with one thread of its own. Timers still pending when it is destroyed never
// fire.
class ThreadWakeTimer final : public WakeTimer {
public:
    ThreadWakeTimer();
    ~ThreadWakeTimer() override;
    ThreadWakeTimer(const ThreadWakeTimer&) = delete;
    ThreadWakeTimer& operator=(const ThreadWakeTimer&) = delete;

    Id start(std::chrono::milliseconds delay, std::function<void()> fire) override;
    void cancel(Id id) override;

private:
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    // Due time and id, so that timers due at the same instant fire in the order they started.
    std::map<std::pair<std::chrono::steady_clock::time_point, Id>, std::function<void()>> due_;
    Id next_id_ = 1;
    bool stopping_ = false;
    std::thread thread_;
};

// The checks of set_usage_wake's deadline: at least 1 and at most 32 days from `now_ms`.
std::expected<void, std::string> check_usage_wake_deadline(std::optional<std::int64_t> deadline,
                                                           std::int64_t now_ms);

// The page's wake: the "tessaline-usage-wake" event fired into the panel's page when the
// deadline the page last set has passed, after the system woke from sleep, and shortly after
// a usage read of the panel finished. The page re-checks its readers on every event, so an
// extra event costs little, while a missed one leaves the panel stale.
class UsageWake {
public:
    UsageWake(WakeTimer& timer, const Clock& clock);
    ~UsageWake();
    UsageWake(const UsageWake&) = delete;
    UsageWake& operator=(const UsageWake&) = delete;

    // set_usage_wake after its checks: arms a wake for `deadline` into `page`, keeps a pending
    // wake for the same deadline as it is, and cancels the pending one for none.
    void set_usage_wake(std::optional<std::int64_t> deadline, std::shared_ptr<PageConnection> page);

    // The system woke: a pending deadline still ahead is armed afresh (timers may have stood
    // still during the sleep), one already passed is dropped, and the page is woken now.
    void on_system_wake(const std::shared_ptr<PageConnection>& quick_page);

    // A usage or history read of `caller` finished: wakes the page 100 ms later, replacing a
    // short wake still pending. Reads from other windows wake nothing.
    void wake_quick_panel(const CallContext& caller);

    // Shared with the timer callbacks, which may outlive this object; defined in the source.
    struct State;

private:
    std::shared_ptr<State> state_;
};

// A refresh command's body calls this once its read has ended, successful or not, and before
// it answers: the caller's page gets the short wake (UsageWake::wake_quick_panel). A wake that
// fails is ignored: it only hurries the page's next look, and the read's answer stands.
void wake_after_read(UsageWake& wake, const CallContext& caller) noexcept;

} // namespace tessaline::shell
