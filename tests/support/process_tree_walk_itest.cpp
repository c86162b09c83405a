// The walk down a process tree (support/process_tree_walk.h) over real processes: children of
// every thread, grandchildren that left for sessions of their own, and nothing beside the tree.

#include "support/process_tree_walk.h"

#include "fixtures/adopted_children.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tessaline {
namespace {

using namespace std::chrono_literals;

constexpr auto kGenerous = 60s;

// A child that sleeps until killed; with `grandchild`, it first starts one that leaves for a
// session of its own and sleeps too, and writes its pid to `report`.
pid_t start_sleeper(bool grandchild = false, int report = -1) {
    const pid_t pid = ::fork();
    if (pid != 0) {
        return pid;
    }
    if (grandchild) {
        const pid_t below = ::fork();
        if (below == 0) {
            (void)::setsid();
            for (;;) {
                ::pause();
            }
        }
        (void)!::write(report, &below, sizeof below);
    }
    for (;;) {
        ::pause();
    }
}

TEST(ProcessTreeWalk, ListsEveryProcessBelowAndNothingBeside) {
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = start_sleeper(true, report[1]);
    pid_t grandchild = 0;
    ASSERT_EQ(::read(report[0], &grandchild, sizeof grandchild),
              static_cast<ssize_t>(sizeof grandchild))
        << "the grandchild did not start";
    ::close(report[0]);
    ::close(report[1]);
    // Another thread's children are listed under that thread, not under the process.
    pid_t threads_child = 0;
    std::thread([&] { threads_child = start_sleeper(); }).join();
    // A thread that ended leaves its children to the process: keep one running while we look.
    pid_t running_threads_child = 0;
    bool looked = false;
    std::mutex mutex;
    std::condition_variable changed;
    std::thread keeper([&] {
        std::unique_lock lock(mutex);
        running_threads_child = start_sleeper();
        changed.notify_all();
        changed.wait(lock, [&] { return looked; });
    });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kGenerous, [&] { return running_threads_child > 0; }))
            << "the thread did not start its child";
    }

    process_tree_walk::ProcessesBelow below;
    ASSERT_TRUE(below.read(::getpid()));
    {
        std::lock_guard lock(mutex);
        looked = true;
    }
    changed.notify_all();
    keeper.join();
    for (pid_t pid : {child, grandchild, threads_child, running_threads_child}) {
        EXPECT_TRUE(below.holds(pid)) << "process " << pid << " below us was not listed";
    }
    EXPECT_FALSE(below.holds(::getpid()));
    EXPECT_FALSE(below.holds(::getppid()));
    EXPECT_EQ(below.size(), 4U);

    EXPECT_TRUE(process_tree_walk::kill_all_below(::getpid()));
    for (pid_t pid : {child, threads_child, running_threads_child}) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    }
    // The grandchild came to the process that adopts orphans; whoever reaps it, it has ended.
    EXPECT_TRUE(testing::ended_within(grandchild, kGenerous)) << "the grandchild outlived the kill";
}

TEST(ProcessTreeWalk, TellsWhenTheRootHasGone) {
    const pid_t child = start_sleeper();
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    process_tree_walk::ProcessesBelow below;
    EXPECT_FALSE(below.read(child));
    EXPECT_FALSE(process_tree_walk::kill_all_below(child));
}

} // namespace
} // namespace tessaline
