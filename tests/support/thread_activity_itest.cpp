// What the kernel counts of a thread's reads and waits, as the meter gives them: a test
// build's placement of the panel is held to none of either.

#include "support/thread_activity.h"

#include "fixtures/own_threads.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace tessaline {
namespace {

using std::chrono::seconds;

// One read of a small file of the kernel's, which never waits.
void read_once() {
    const int fd = ::open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::array<char, 256> buffer{};
    EXPECT_GT(::read(fd, buffer.data(), buffer.size()), 0);
    ::close(fd);
}

// Whether the thread `tid` of this process sleeps now.
bool sleeping(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}

// What `work` did on this thread.
std::optional<ThreadActivity> measured(const std::function<void()>& work) {
    const ThreadActivityMeter meter;
    work();
    return meter.since();
}

// A read of a pipe that has nothing in it until this thread sleeps in that read.
std::optional<ThreadActivity> read_a_pipe_that_makes_it_wait() {
    std::array<int, 2> ends{};
    EXPECT_EQ(::pipe2(ends.data(), O_CLOEXEC), 0);
    const pid_t reader = static_cast<pid_t>(::syscall(SYS_gettid));
    std::thread writer([&] {
        EXPECT_TRUE(testing::came_true_within([&] { return sleeping(reader); }, seconds(60)))
            << "the reader never slept in its read";
        EXPECT_EQ(::write(ends[1], "x", 1), 1);
    });
    const auto activity = measured([&] {
        char byte = 0;
        EXPECT_EQ(::read(ends[0], &byte, 1), 1);
    });
    writer.join();
    ::close(ends[0]);
    ::close(ends[1]);
    return activity;
}

// Reads made by another thread, waited for without sleeping.
std::optional<ThreadActivity> another_thread_reads() {
    std::atomic<bool> done = false;
    std::optional<std::thread> other;
    const auto activity = measured([&] {
        other.emplace([&] {
            read_once();
            read_once();
            done = true;
        });
        while (!done) {
            std::this_thread::yield();
        }
    });
    other->join();
    return activity;
}

TEST(ThreadActivityMeter, CountsTheThreadsOwnReadsAndWaitsAndNothingElse) {
    const struct {
        const char* name;
        std::function<std::optional<ThreadActivity>()> activity;
        std::uint64_t reads;
        std::uint64_t least_waits;
        std::uint64_t most_waits;
    } cases[] = {
        {"nothing: the meter's own look is left out", [] { return measured([] {}); }, 0, 0, 0},
        {"one read of a file", [] { return measured(read_once); }, 1, 0, 0},
        {"three reads", [] { return measured([] { read_once(), read_once(), read_once(); }); }, 3,
         0, 0},
        {"a read that waits", read_a_pipe_that_makes_it_wait, 1, 1, 2},
        {"another thread's reads", another_thread_reads, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto activity = c.activity();
        ASSERT_TRUE(activity.has_value());
        EXPECT_EQ(activity->reads, c.reads);
        EXPECT_GE(activity->waits, c.least_waits);
        EXPECT_LE(activity->waits, c.most_waits);
    }
}

} // namespace
} // namespace tessaline
