/*
 * Exercises Guarded from several threads: one test counts concurrent appends to catch lost
 * updates, the other checks that a live handle keeps a second thread out until its scope ends.
 */
#include "support/guarded.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace tessaline {
namespace {

TEST(Guarded, EveryStepThroughAHandleRunsUnderTheLock) {
    Guarded<std::vector<int>> values;
    constexpr int kThreads = 4;
    constexpr int kEach = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&values, t] {
            for (int i = 0; i < kEach; ++i) {
                // The temporary handle lives until the end of the full expression, so the lock
                // covers push_back as well.
                values.lock()->push_back(t * kEach + i);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // The const reference makes the size check go through lock() on a const object.
    const auto& guarded = values;
    EXPECT_EQ(guarded.lock()->size(), static_cast<std::size_t>(kThreads * kEach));
}

TEST(Guarded, AnotherHandleWaitsUntilTheFirstIsGone) {
    Guarded<int> value(std::in_place, 1);
    std::atomic<bool> second_has_it{false};
    // Declared outside the block so join() runs after held is destroyed; joining while held lives
    // would deadlock.
    std::thread other;
    {
        const auto held = value.lock();
        other = std::thread([&] {
            *value.lock() += 1;
            second_has_it = true;
        });
        // Time for the other thread to get the lock if it could; it must not.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(second_has_it);
        EXPECT_EQ(*held, 1);
    }
    other.join();
    EXPECT_TRUE(second_has_it);
    EXPECT_EQ(*value.lock(), 2);
}

} // namespace
} // namespace tessaline
