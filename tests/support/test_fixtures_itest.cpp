// The fixtures that other process tests stand on: the list of a test's children, and the file
// system that holds a reader in the kernel.

#include "fixtures/adopted_children.h"
#include "fixtures/hung_file.h"
#include "fixtures/process_tree.h"
#include "fixtures/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tessaline {
namespace {

using namespace std::chrono_literals;

// Bounds for a busy machine: each wait ends as soon as what it waits for happened.
constexpr auto kGenerous = std::chrono::milliseconds(60s);

bool lists(const std::vector<pid_t>& pids, pid_t pid) {
    return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

// A child that waits until killed, and its own child doing the same.
struct ChildWithGrandchild {
    pid_t child = -1;
    pid_t grandchild = -1;
};

ChildWithGrandchild start_child_with_grandchild() {
    int report[2];
    if (::pipe(report) != 0) {
        return {};
    }
    ChildWithGrandchild started;
    started.child = ::fork();
    if (started.child == 0) {
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::pause();
            ::_exit(0);
        }
        (void)!::write(report[1], &grandchild, sizeof grandchild);
        ::pause();
        ::_exit(0);
    }
    ::close(report[1]);
    if (::read(report[0], &started.grandchild, sizeof started.grandchild) !=
        sizeof started.grandchild) {
        started.grandchild = -1;
    }
    ::close(report[0]);
    return started;
}

TEST(ProcessTreeTest, ChildrenOfThisProcessAreItsOwnWhateverTheirState) {
    const auto family = start_child_with_grandchild();
    ASSERT_GT(family.grandchild, 0) << "the child did not start its own";
    const pid_t stopped = ::fork();
    if (stopped == 0) {
        ::raise(SIGSTOP);
        ::_exit(0);
    }
    const pid_t ended = ::fork();
    if (ended == 0) {
        ::_exit(0);
    }
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(stopped), &info, WSTOPPED | WNOWAIT), 0);
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(ended), &info, WEXITED | WNOWAIT), 0);
    const pid_t helper = ::fork();
    if (helper == 0) {
        ::pause();
        ::_exit(0);
    }
    testing::hide_from_children_of(helper);

    const auto children = testing::children_of(::getpid());
    EXPECT_TRUE(lists(children, family.child)) << "a running child";
    EXPECT_TRUE(lists(children, stopped)) << "a stopped child";
    EXPECT_TRUE(lists(children, ended)) << "an ended child not reaped yet";
    EXPECT_FALSE(lists(children, family.grandchild)) << "a child's child";
    EXPECT_FALSE(lists(children, helper)) << "a fixture's hidden helper";
    EXPECT_FALSE(lists(children, ::getpid())) << "this process";
    // Listing leaves an ended child to be reaped.
    EXPECT_EQ(::waitpid(ended, nullptr, WNOHANG), ended);

    testing::show_in_children_of(helper);
    EXPECT_TRUE(lists(testing::children_of(::getpid()), helper)) << "a helper shown again";
    for (pid_t pid : {family.child, stopped, helper}) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    // The grandchild, orphaned, is init's (or a subreaper's) now; it goes with a kill.
    ::kill(family.grandchild, SIGKILL);
    (void)testing::reap_adopted(family.grandchild, kGenerous);
}

// Another process's children: its own lists where the kernel has them, else every process's
// parent.
TEST(ProcessTreeTest, ChildrenOfAnotherProcessAreItsOwn) {
    const auto family = start_child_with_grandchild();
    ASSERT_GT(family.grandchild, 0) << "the child did not start its own";
    EXPECT_EQ(testing::children_of(family.child), std::vector<pid_t>{family.grandchild});
    ::kill(family.grandchild, SIGKILL);
    ::kill(family.child, SIGKILL);
    ::waitpid(family.child, nullptr, 0);
    (void)testing::reap_adopted(family.grandchild, kGenerous);
}

// The cases of LeftoverChildrenTest.FailOnlyTheTestThatLeftThem, which exist only in the copy of
// this program that it starts.
constexpr const char* kLeftoverCasesVariable = "TESSALINE_TEST_LEFTOVER_CASES";

void leave_an_adopted_child_ended() {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const pid_t middle = ::fork();
    if (middle == 0) {
        if (::fork() == 0) {
            ::_exit(7);
        }
        ::_exit(0);
    }
    ASSERT_EQ(::waitpid(middle, nullptr, 0), middle);
    // The grandchild comes to us and ends, and nobody reaps it.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_ALL, 0, &info, WEXITED | WNOWAIT), 0);
}

void leave_a_child_running() {
    if (::fork() == 0) {
        ::pause();
        ::_exit(0);
    }
}

void leave_nothing() {
    EXPECT_TRUE(testing::children_of(::getpid()).empty());
}

class LeftoverCase : public ::testing::Test {
public:
    explicit LeftoverCase(void (*body)()) : body_(body) {}
    void TestBody() override { body_(); }

private:
    void (*body_)();
};

[[maybe_unused]] const bool leftover_cases_registered = [] {
    if (std::getenv(kLeftoverCasesVariable) == nullptr) {
        return false;
    }
    const std::pair<const char*, void (*)()> cases[] = {
        {"LeavesAnAdoptedChildEnded", leave_an_adopted_child_ended},
        {"LeavesAChildRunning", leave_a_child_running},
        {"LeavesNothing", leave_nothing},
    };
    for (const auto& [name, body] : cases) {
        ::testing::RegisterTest("LeftoverChildrenCase", name, nullptr, nullptr, __FILE__, __LINE__,
                                [body]() -> ::testing::Test* { return new LeftoverCase(body); });
    }
    return true;
}();

// A test that leaves a child (one it adopted included) fails, naming it; the tests after it do
// not.
TEST(LeftoverChildrenTest, FailOnlyTheTestThatLeftThem) {
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = std::string("env ") + kLeftoverCasesVariable + "=1 timeout 120 '" +
                                program + "' --gtest_filter='LeftoverChildrenCase.*' 2>&1";
    FILE* copy = ::popen(command.c_str(), "r");
    ASSERT_NE(copy, nullptr);
    std::string out;
    char chunk[4096];
    for (std::size_t got = 0; (got = std::fread(chunk, 1, sizeof chunk, copy)) > 0;) {
        out.append(chunk, got);
    }
    const int status = ::pclose(copy);
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 124)
        << "the copy did not end within 120 s:\n"
        << out;
    EXPECT_NE(out.find("left its child"), std::string::npos) << out;
    EXPECT_NE(out.find("ended but not reaped (exited with 7)"), std::string::npos) << out;
    EXPECT_NE(out.find("running; killed"), std::string::npos) << out;
    EXPECT_NE(out.find("[  FAILED  ] LeftoverChildrenCase.LeavesAnAdoptedChildEnded"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("[  FAILED  ] LeftoverChildrenCase.LeavesAChildRunning"), std::string::npos)
        << out;
    EXPECT_NE(out.find("[       OK ] LeftoverChildrenCase.LeavesNothing"), std::string::npos)
        << out;
}

// Whether a file system of this test process's temporary folders (where a copy of it mounts its
// own) is mounted.
bool hung_file_system_mounted() {
    const char* ours = std::getenv(testing::kTempFoldersOfTheRunVariable);
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; ours != nullptr && std::getline(mounts, line);) {
        if (line.find(" fuse.tessaline-hung ") != std::string::npos &&
            line.find(std::string(" ") + ours + "/") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// A test killed while a reader of its file is held in the kernel (as ctest kills one at its time
// limit) leaves nothing: the server ends the file system, so the reader is let go, and unmounts.
TEST(HungFileTest, EndsWithTheTestWhateverEndsIt) {
    {
        const testing::HungFile probe;
        if (!probe.unavailable().empty()) {
            GTEST_SKIP() << probe.unavailable();
        }
    }
    // What the killed test leaves comes to us.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            testing::HungFile hung;
            if (!hung.unavailable().empty()) {
                std::_Exit(3);
            }
            const pid_t reader = ::fork();
            if (reader == 0) {
                // Held in the exec of the file, as a tool started from there is: what the test
                // made close-on-exec is still open then. The death test's own pipe is not (it
                // waits for that pipe's end).
                for (int fd = 3; fd < 1024; ++fd) {
                    const int flags = ::fcntl(fd, F_GETFD);
                    if (flags >= 0 && (flags & FD_CLOEXEC) == 0) {
                        ::close(fd);
                    }
                }
                ::execl(hung.path().c_str(), "hung", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            if (!hung.read_held_within(kGenerous)) {
                std::_Exit(4);
            }
            ::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    // The reader, the server and what the server ran; killed when they stay, so that a failure
    // leaves nothing either (the server's end lets the reader go).
    for (auto left = testing::children_of(::getpid()); !left.empty();
         left = testing::children_of(::getpid())) {
        for (pid_t pid : left) {
            if (!testing::reap_adopted(pid, kGenerous)) {
                ADD_FAILURE() << "process " << pid << " of the killed test still runs after "
                              << kGenerous.count() << " ms";
                ::kill(pid, SIGKILL);
            }
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + kGenerous;
    while (hung_file_system_mounted() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(hung_file_system_mounted()) << "the killed test's file system is still mounted";
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 0), 0);
}

} // namespace
} // namespace tessaline
