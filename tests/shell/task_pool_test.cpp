#include "shell/task_pool.h"

#include <atomic>
#include <future>
#include <latch>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace tessaline::shell {
namespace {

TEST(TaskPoolTest, TasksThatWaitForEachOtherAllRun) {
    // Each task waits until all of them have started, as bodies waiting on the page or on one
    // another do. A pool with fewer workers than waiting tasks would never finish this.
    constexpr int kTasks = 40;
    TaskPool pool;
    std::latch all_started(kTasks);
    std::latch all_finished(kTasks);
    for (int task = 0; task < kTasks; ++task) {
        pool.submit([&] {
            all_started.arrive_and_wait();
            all_finished.count_down();
        });
    }
    all_finished.wait();
}

TEST(TaskPoolTest, AThrowingTaskLeavesThePoolWorking) {
    TaskPool pool;
    pool.submit([] { throw std::runtime_error("body failed"); });
    std::promise<void> ran;
    pool.submit([&] { ran.set_value(); });
    ran.get_future().wait();
}

TEST(TaskPoolTest, DestroyingThePoolFinishesEveryTaskAlreadySubmitted) {
    std::atomic<int> finished{0};
    {
        TaskPool pool;
        for (int task = 0; task < 20; ++task) {
            pool.submit([&] {
                std::this_thread::yield();
                ++finished;
            });
        }
    }
    EXPECT_EQ(finished.load(), 20);
}

TEST(TaskPoolTest, IdleWorkersEndAndNewWorkIsStillTakenAfterwards) {
    TaskPool pool(std::chrono::milliseconds(1));
    std::promise<void> first;
    pool.submit([&] { first.set_value(); });
    first.get_future().wait();
    while (pool.worker_count() != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::promise<void> second;
    pool.submit([&] { second.set_value(); });
    second.get_future().wait();
}

} // namespace
} // namespace tessaline::shell
