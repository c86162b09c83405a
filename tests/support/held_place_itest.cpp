// Steps on a folder of a real FUSE file system that stops answering (tests/fixtures/hung_file.h).

#include "support/held_place.h"

#include "fixtures/hung_file.h"
#include "fixtures/own_threads.h"
#include "fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <sys/stat.h>

namespace tessaline {
namespace {

using namespace std::chrono_literals;
using testing::came_true_within;
using testing::own_thread_count;

// Waits that should end at once get this much room, so a loaded machine never fails a test.
constexpr auto kGenerous = 60s;
// A deadline that a step which answers never reaches, even on a loaded machine.
SteadyInstant far_deadline() {
    return std::chrono::steady_clock::now() + kGenerous;
}

bool stat_answers(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

TEST(HeldPlaces, AStepThatEndsInTimeGivesItsValueAndFreesThePlace) {
    testing::TempDir folder;
    HeldPlaces places;
    auto answered = places.run(folder.path(), far_deadline(),
                               [path = folder.path()] { return stat_answers(path); });
    ASSERT_TRUE(answered) << answered.error();
    EXPECT_TRUE(*answered);
    EXPECT_FALSE(places.held(folder.path()));

    auto thrown = places.run(folder.path(), far_deadline(), []() -> int { throw 1; });
    ASSERT_FALSE(thrown);
    EXPECT_EQ(thrown.error(), place_step_failed_text(folder.path()));
    EXPECT_FALSE(places.held(folder.path()));
}

// One worker stays on a folder that stopped answering; its caller answers at the deadline, a
// second step of the folder fails at once without a worker, other folders are not held with it,
// and the folder is used again once the held worker ends.
TEST(HeldPlaces, AFolderThatStoppedAnsweringHoldsOneWorkerAndAnswersAtTheDeadline) {
    testing::HungFile hung;
    if (!hung.unavailable().empty()) {
        GTEST_SKIP() << "a folder that stops answering needs FUSE: " << hung.unavailable();
    }
    hung.stop_answering();
    const std::filesystem::path place = hung.folder();
    const std::filesystem::path inside = place / "anything";
    HeldPlaces places;

    const std::size_t threads_before = own_thread_count();
    auto first = std::async(std::launch::async, [&] {
        return places.run(place, std::chrono::steady_clock::now() + 200ms,
                          [inside] { return stat_answers(inside); });
    });
    ASSERT_EQ(first.wait_for(kGenerous), std::future_status::ready)
        << "the caller waited for its worker past the deadline";
    auto held = first.get();
    ASSERT_FALSE(held) << "a step on a folder that stopped answering gave a value";
    EXPECT_EQ(held.error(), place_not_answering_text(place));
    EXPECT_TRUE(hung.read_held_within(kGenerous)) << "the step never reached the file system";
    EXPECT_TRUE(places.held(place));
    EXPECT_NE(held.error().find(place.string()), std::string::npos) << held.error();

    // The async thread is gone once its value is taken; the worker is the one thread left.
    ASSERT_TRUE(
        came_true_within([&] { return own_thread_count() == threads_before + 1; }, kGenerous))
        << "threads before: " << threads_before << ", now: " << own_thread_count();

    std::atomic<bool> second_ran = false;
    const auto asked = std::chrono::steady_clock::now();
    auto second = places.run(place, far_deadline(), [&second_ran, inside] {
        second_ran = true;
        return stat_answers(inside);
    });
    EXPECT_LT(std::chrono::steady_clock::now() - asked, kGenerous / 2)
        << "a step of a held folder waited for its deadline";
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), held.error());
    EXPECT_FALSE(second_ran) << "a second worker started on a held folder";
    EXPECT_EQ(own_thread_count(), threads_before + 1) << "a step of a held folder started a thread";

    // Another folder is not held with it.
    testing::TempDir other;
    auto elsewhere = places.run(other.path(), far_deadline(),
                                [path = other.path()] { return stat_answers(path); });
    EXPECT_TRUE(elsewhere && *elsewhere);

    // The file system goes: the held worker ends, and the folder answers again.
    hung.release();
    ASSERT_TRUE(came_true_within([&] { return !places.held(place); }, kGenerous))
        << "the held worker did not end once its file system went";
    auto again = places.run(place, far_deadline(), [place] { return stat_answers(place); });
    ASSERT_TRUE(again) << again.error();
    EXPECT_TRUE(*again);
    // The held worker went with it.
    EXPECT_TRUE(came_true_within([&] { return own_thread_count() == threads_before; }, kGenerous))
        << "a worker outlived its step";
}

// A step of a folder whose worker is still in time waits for it, within its own deadline, and
// starts no worker beside it.
TEST(HeldPlaces, StepsOfOneFolderRunOneAtATime) {
    testing::TempDir folder;
    HeldPlaces places;
    std::promise<void> first_running;
    std::promise<void> let_first_end;
    auto first = std::async(std::launch::async, [&] {
        return places.run(folder.path(), far_deadline(),
                          [&first_running, ending = let_first_end.get_future().share()] {
                              first_running.set_value();
                              ending.wait();
                              return 1;
                          });
    });
    struct EndFirst {
        std::promise<void>& let_end;
        ~EndFirst() { let_end.set_value(); }
    };
    std::optional<EndFirst> end_first;
    end_first.emplace(let_first_end);
    ASSERT_EQ(first_running.get_future().wait_for(kGenerous), std::future_status::ready);

    std::atomic<bool> second_ran = false;
    auto second = places.run(folder.path(), std::chrono::steady_clock::now() + 100ms, [&] {
        second_ran = true;
        return 2;
    });
    EXPECT_FALSE(second_ran) << "two workers ran on one folder at once";
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), place_not_answering_text(folder.path()));

    end_first.reset();
    ASSERT_EQ(first.wait_for(kGenerous), std::future_status::ready);
    EXPECT_EQ(first.get(), 1);
    EXPECT_EQ(places.run(folder.path(), far_deadline(), [] { return 3; }), 3);
}

} // namespace
} // namespace tessaline
