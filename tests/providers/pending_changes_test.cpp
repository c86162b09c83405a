#include "providers/pending_changes.h"

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace tessaline {
namespace {

using Clock = std::chrono::steady_clock;

// Waits that must end on an answer get a deadline far beyond any machine's delay; a fault then
// shows up as a wrong value (or a hung test), never as a slow one.
Clock::time_point far_deadline() {
    return Clock::now() + std::chrono::hours(1);
}

// One change registered as a waiting command does it, with its receiving end.
struct WaitingChange {
    std::uint32_t id;
    ChangeAnswerReceiver receiver;
};

WaitingChange register_change(PendingConnectionChanges& registry) {
    auto channel = make_change_answer_channel();
    const auto id = registry.next_change_id();
    auto previous = registry.register_connection_change(id, std::move(channel.sender));
    EXPECT_TRUE(previous.has_value());
    return {id, std::move(channel.receiver)};
}

const std::unexpected<std::string> kUnavailable{std::string(kConnectionSettingsUnavailable)};

TEST(PendingConnectionChangesTest, ChangeIdsCountFromOneAndWrapToZero) {
    PendingConnectionChanges registry;
    EXPECT_EQ(registry.next_change_id(), 1u);
    EXPECT_EQ(registry.next_change_id(), 2u);

    PendingConnectionChanges near_the_end(4'294'967'295u);
    EXPECT_EQ(near_the_end.next_change_id(), 4'294'967'295u);
    EXPECT_EQ(near_the_end.next_change_id(), 0u);
}

TEST(PendingConnectionChangesTest, AnAnswerReachesItsWaiterOnceAndOnlyOnce) {
    PendingConnectionChanges registry;
    for (bool saved : {true, false}) {
        auto change = register_change(registry);
        // The answer is delivered whatever it says; "saved" false fails the change, not the
        // answer.
        EXPECT_EQ(registry.finish_connection_change(change.id, saved),
                  (std::expected<void, std::string>()));
        EXPECT_EQ(std::move(change.receiver).wait_until(far_deadline()), saved);
        EXPECT_EQ(registry.finish_connection_change(change.id, true), kUnavailable)
            << "a second answer for the same id";
    }
}

TEST(PendingConnectionChangesTest, AnswersForIdsNobodyWaitsForAreRejected) {
    PendingConnectionChanges registry;
    EXPECT_EQ(registry.finish_connection_change(7, true), kUnavailable) << "never issued";

    auto withdrawn = register_change(registry);
    ASSERT_TRUE(registry.remove_connection_change(withdrawn.id));
    EXPECT_EQ(registry.finish_connection_change(withdrawn.id, true), kUnavailable)
        << "removed by a waiter that gave up";
}

TEST(PendingConnectionChangesTest, AnAnswerAfterTheWaiterGaveUpIsRejected) {
    PendingConnectionChanges registry;

    // The waiter's deadline passed, but it has not yet removed its entry.
    auto timed_out = register_change(registry);
    EXPECT_EQ(std::move(timed_out.receiver).wait_until(Clock::now()), std::nullopt);
    EXPECT_EQ(registry.finish_connection_change(timed_out.id, true), kUnavailable);

    // The waiting command went away altogether (its task was dropped).
    auto abandoned = register_change(registry);
    { auto dropped = std::move(abandoned.receiver); }
    EXPECT_EQ(registry.finish_connection_change(abandoned.id, true), kUnavailable);
}

TEST(PendingConnectionChangesTest, ReplacingAnEntryTellsItsOldWaiterThatNoAnswerComes) {
    PendingConnectionChanges registry;
    auto first = make_change_answer_channel();
    auto second = make_change_answer_channel();
    ASSERT_TRUE(registry.register_connection_change(5, std::move(first.sender)));
    auto previous = registry.register_connection_change(5, std::move(second.sender));
    ASSERT_TRUE(previous.has_value());
    ASSERT_TRUE(previous->has_value());
    previous->reset();

    EXPECT_EQ(std::move(first.receiver).wait_until(far_deadline()), std::nullopt);
    ASSERT_TRUE(registry.finish_connection_change(5, true));
    EXPECT_EQ(std::move(second.receiver).wait_until(far_deadline()), true);
}

TEST(PendingConnectionChangesTest, ConcurrentChangesEachReceiveOnlyTheirOwnAnswer) {
    PendingConnectionChanges registry;
    auto first = register_change(registry);
    auto second = register_change(registry);
    ASSERT_NE(first.id, second.id);

    auto first_answer = std::async(
        std::launch::async, [&] { return std::move(first.receiver).wait_until(far_deadline()); });
    auto second_answer = std::async(
        std::launch::async, [&] { return std::move(second.receiver).wait_until(far_deadline()); });
    ASSERT_TRUE(registry.finish_connection_change(second.id, false));
    ASSERT_TRUE(registry.finish_connection_change(first.id, true));
    EXPECT_EQ(first_answer.get(), true);
    EXPECT_EQ(second_answer.get(), false);
}

TEST(PendingConnectionChangesTest, AnAnswerRacingTheDeadlineIsEitherReceivedOrRejected) {
    // Whichever side wins, the page must never be told "done" for a change that failed.
    PendingConnectionChanges registry;
    for (int round = 0; round < 200; ++round) {
        auto change = register_change(registry);
        const auto deadline = Clock::now() + std::chrono::microseconds(50);
        auto received = std::async(std::launch::async,
                                   [&] { return std::move(change.receiver).wait_until(deadline); });
        std::this_thread::sleep_until(deadline);
        const bool answered = registry.finish_connection_change(change.id, true).has_value();
        EXPECT_EQ(received.get().has_value(), answered) << "round " << round;
    }
}

} // namespace
} // namespace tessaline
