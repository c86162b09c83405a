// The walk down a process tree (support/process_tree_walk.h) over real processes: children of
// every thread, grandchildren that left for sessions of their own, and nothing beside the tree.

#include "support/process_tree_walk.h"

#include "fixtures/adopted_children.h"
#include "fixtures/hung_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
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

// Where the kernel keeps no children files every process /proc lists is read, a process held in
// its exec among them (a file it closes there is on a file system that stopped answering), whose
// stat blocks every reader: the walk reads what answers and lists what is below, all the same.
// The kernel here keeps the files: a child of the test hides its own in a mount namespace of its
// own and walks there.
TEST(ProcessTreeWalk, WithoutChildrenFilesAProcessHeldInItsExecHoldsNoWalk) {
    testing::HungFile hung;
    if (!hung.unavailable().empty()) {
        GTEST_SKIP() << hung.unavailable();
    }
    const pid_t held = hung.hold_a_process_in_its_exec(kGenerous);
    ASSERT_GT(held, 0) << "no process could be held in its exec";

    // The walker writes "<sleeper> <listed> <count>", or "skip" when it cannot hide its files.
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    const pid_t walker = ::fork();
    ASSERT_GE(walker, 0);
    if (walker == 0) {
        char line[128];
        const pid_t self = ::getpid();
        std::snprintf(line, sizeof line, "/proc/%d/task/%d", self, self);
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("no-children", line, "tmpfs", 0, "size=4k") != 0) {
            (void)!::write(report[1], "skip", 4);
            ::_exit(0);
        }
        const pid_t sleeper = start_sleeper();
        process_tree_walk::ProcessesBelow below;
        const bool listed = below.read(self);
        const int length =
            std::snprintf(line, sizeof line, "%d %d %d", sleeper,
                          listed && below.holds(sleeper) ? 1 : 0, static_cast<int>(below.size()));
        (void)!::write(report[1], line, static_cast<std::size_t>(length));
        ::kill(sleeper, SIGKILL);
        (void)::waitpid(sleeper, nullptr, 0);
        ::_exit(0);
    }
    ::close(report[1]);
    pollfd ready{report[0], POLLIN, 0};
    const bool answered =
        ::poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(kGenerous).count())) == 1;
    char said[128] = {};
    const ssize_t got = answered ? ::read(report[0], said, sizeof said - 1) : 0;
    ::close(report[0]);
    EXPECT_TRUE(answered) << "the walk waited on a held process's /proc entries";
    hung.release(); // ends the held exec, and a walk held on it
    EXPECT_TRUE(testing::reap_adopted(held, kGenerous).has_value())
        << "the held process did not end";
    EXPECT_TRUE(testing::reap_adopted(walker, kGenerous).has_value()) << "the walker did not end";
    const std::string text(said, got > 0 ? static_cast<std::size_t>(got) : 0);
    if (text == "skip") {
        GTEST_SKIP() << "the children files cannot be hidden: no mount namespace of our own";
    }
    int sleeper = 0, listed = 0, count = 0;
    ASSERT_EQ(std::sscanf(text.c_str(), "%d %d %d", &sleeper, &listed, &count), 3) << text;
    EXPECT_EQ(listed, 1) << "the process below the walker was not listed";
    EXPECT_EQ(count, 1) << "the walk listed what is not below the walker";
}

} // namespace
} // namespace tessaline
