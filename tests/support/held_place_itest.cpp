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
using testing::named_thread_count;

// Waits that should end at once get this much room, so a loaded machine never fails a test.
constexpr auto kGenerous = 60s;
// A deadline that a step which answers never reaches, even on a loaded machine.
SteadyInstant far_deadline() {
    return std::chrono::steady_clock::now() + kGenerous;
}

// The workers of ours now, by their threads' name: a library's helper thread is none of them.
std::size_t workers() {
    return named_thread_count(kPlaceWorkerName);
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

    const std::size_t workers_before = workers();
    auto first = std::async(std::launch::async, [&] {
        return places.run(place, std::chrono::steady_clock::now() + 200ms,
                          [inside] { return stat_answers(inside); });
    });
    if (first.wait_for(kGenerous) != std::future_status::ready) {
        // Let the worker go, so that the step's end (and this test's) waits no longer.
        hung.release();
        FAIL() << "the caller waited for its worker past the deadline";
    }
    auto held = first.get();
    ASSERT_FALSE(held) << "a step on a folder that stopped answering gave a value";
    EXPECT_EQ(held.error(), place_not_answering_text(place));
    EXPECT_TRUE(hung.read_held_within(kGenerous)) << "the step never reached the file system";
    EXPECT_TRUE(places.held(place));
    EXPECT_NE(held.error().find(place.string()), std::string::npos) << held.error();
    EXPECT_EQ(workers(), workers_before + 1) << "not one worker held";

    // A step of the held folder, with all the time in the world, answers at once: one that waited
    // is let go with the file system, failing the test.
    std::atomic<bool> second_ran = false;
    auto second = std::async(std::launch::async, [&] {
        return places.run(place, far_deadline(), [&second_ran, inside] {
            second_ran = true;
            return stat_answers(inside);
        });
    });
    if (second.wait_for(kGenerous / 2) != std::future_status::ready) {
        hung.release();
        FAIL() << "a step of a held folder waited for its deadline";
    }
    const auto again_held = second.get();
    ASSERT_FALSE(again_held);
    EXPECT_EQ(again_held.error(), held.error());
    EXPECT_FALSE(second_ran) << "a second worker started on a held folder";
    EXPECT_EQ(workers(), workers_before + 1) << "a step of a held folder started a worker";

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
    EXPECT_TRUE(came_true_within([&] { return workers() == workers_before; }, kGenerous))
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
    auto second_step = std::async(std::launch::async, [&] {
        return places.run(folder.path(), std::chrono::steady_clock::now() + 100ms, [&] {
            second_ran = true;
            return 2;
        });
    });
    if (second_step.wait_for(kGenerous) != std::future_status::ready) {
        end_first.reset(); // lets both steps end
        FAIL() << "the second step waited past its deadline for the first";
    }
    auto second = second_step.get();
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
