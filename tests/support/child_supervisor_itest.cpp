// The child supervisor (src/child_supervisor/) as the tools it runs and the people around them
// meet it: real supervised children of the scripted tool, signals from strangers, a tool or
// helper held by the kernel on a file system that stops answering, a system without /proc.

#include "support/process.h"
#include "support/process_setup.h"
#include "support/supervisor_protocol.h"

#include "fixtures/adopted_children.h"
#include "fixtures/hung_file.h"
#include "fixtures/process_tree.h"
#include "fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessaline {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path kTool = TESSALINE_FAKE_BIN_DIR "/scripted_cli";

// Waits that should end at once get this much room, so a loaded machine never fails a test; a
// fault shows up as a wrong result, never as a slow one.
constexpr auto kGenerous = 60s;

SteadyInstant generous_deadline() {
    return std::chrono::steady_clock::now() + kGenerous;
}

// A supervised tool in a process group of its own, its output piped.
ChildProcess start_supervised(const std::filesystem::path& program, std::vector<std::string> args,
                              bool own_group = true) {
    SpawnOptions options;
    options.program = program;
    options.args = std::move(args);
    options.env = environment_snapshot();
    options.new_process_group = own_group;
    options.die_with_parent = true;
    options.pipe_stdout = true;
    auto child = spawn_process(options);
    if (!child) {
        throw std::runtime_error(child.error());
    }
    return std::move(*child);
}

// The pids in the next `count` lines of `fd` that read "<label> N", by label; fewer when the
// lines do not come.
std::map<std::string, pid_t> read_pids(int fd, std::size_t count) {
    std::map<std::string, pid_t> pids;
    std::string line;
    const auto deadline = generous_deadline();
    while (pids.size() < count && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) {
            continue;
        }
        char c = 0;
        if (::read(fd, &c, 1) != 1) {
            break;
        }
        if (c != '\n') {
            line.push_back(c);
            continue;
        }
        const auto space = line.find(' ');
        if (space != std::string::npos) {
            pids[line.substr(0, space)] = static_cast<pid_t>(std::stol(line.substr(space + 1)));
        }
        line.clear();
    }
    return pids;
}

class ChildSupervisor : public ::testing::Test {
protected:
    void SetUp() override {
        prepare_process(); // SIGPIPE ignored, as in the application
        // What a supervisor leaves comes to us, so a test can tell that it was left.
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    }
};

TEST_F(ChildSupervisor, PassesOnWhatAStrangerSendsItToTheTool) {
    // What `ps` shows as the tool's parent is the supervisor; a signal sent there is meant for the
    // tool. The tool exits with its own code on the signal it expects; the supervisor's status is
    // the tool's. The end signal from a stranger ends nothing: it too is the tool's.
    constexpr int kToolsOwnCode = 42;
    for (int signal : {SIGTERM, SIGINT, SIGUSR1, SIGHUP}) {
        for (bool own_group : {true, false}) {
            SCOPED_TRACE(std::string(strsignal(signal)) +
                         (own_group ? ", in a group of its own" : ", in our group"));
            ChildProcess child = start_supervised(kTool,
                                                  {"--on-signal", std::to_string(signal),
                                                   std::to_string(kToolsOwnCode), "--print-pid",
                                                   "--sleep", "600000"},
                                                  own_group);
            ASSERT_EQ(read_pids(child.stdout_fd(), 1).count("pid"), 1U) << "the tool did not start";
            testing::signal_from_a_stranger(child.pid(), signal);
            auto status = child.wait_until(generous_deadline());
            ASSERT_TRUE(status && *status) << "the signal did not reach the tool";
            EXPECT_TRUE(WIFEXITED(**status) && WEXITSTATUS(**status) == kToolsOwnCode)
                << "wait status " << **status;
        }
    }
}

// Asked to end while the kernel holds part of the run in a read that never answers (state D,
// where SIGKILL waits too), as when Tessaline quits: the supervisor kills everything else, below
// the held process too, and ends after a bounded wait, not when the kernel lets go.
TEST_F(ChildSupervisor, EndsAfterItsKillsWhenTheKernelHoldsPartOfTheRun) {
    struct Case {
        std::string name;
        std::filesystem::path program;
        bool tool_held; // else its helper is
    };
    const std::vector<Case> cases{
        // The helper left for a session of its own: only the supervisor can find it.
        {"the tool held, its helper in a session of its own", kTool, true},
        {"a helper held, the tool running", "/bin/sh", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::HungFile hung;
        if (!hung.unavailable().empty()) {
            GTEST_SKIP() << "a process in state D needs FUSE: " << hung.unavailable();
        }
        const std::string held = hung.path().string();
        const std::vector<std::string> args =
            c.tool_held
                ? std::vector<std::string>{"--print-pid", "--session-grandchild", "--read", held}
                : std::vector<std::string>{
                      "-c",
                      R"("$0" --read "$1" & echo "grandchild $!"; exec "$0" --print-pid --sleep 600000)",
                      kTool.string(), held};
        ChildProcess child = start_supervised(c.program, args);
        auto pids = read_pids(child.stdout_fd(), 2);
        ASSERT_EQ(pids.size(), 2U) << "the tool and its helper did not both start";
        ASSERT_TRUE(hung.read_held_within(kGenerous)) << "the read did not reach the file system";
        const pid_t held_one = c.tool_held ? pids["pid"] : pids["grandchild"];
        const pid_t free_one = c.tool_held ? pids["grandchild"] : pids["pid"];

        // As Tessaline asks, and as its death signal does when it quits.
        ::kill(child.pid(), supervisor_protocol::kEndSignal);
        auto exited = child.wait_exit_until(generous_deadline());
        ASSERT_TRUE(exited) << exited.error();
        EXPECT_TRUE(*exited) << "the supervisor waited for a process the kernel holds";
        child.end();
        if (!testing::ended_within(free_one, kGenerous)) {
            ADD_FAILURE() << "process " << free_one << " outlived the end of its run";
            ::kill(free_one, SIGKILL);
        }
        // The held one ends with its file system, and comes to us, as does what ended below it.
        hung.release();
        EXPECT_TRUE(testing::ended_within(held_one, kGenerous));
        (void)testing::reap_adopted(free_one, kGenerous);
    }
}

// Runs in a copy of this test program, in a mount namespace of its own whose /proc lists nothing.
constexpr const char* kWithoutProc = "TESSALINE_TEST_WITHOUT_PROC";

void write_text(const char* path, const std::string& text) {
    std::ofstream(path) << text;
}

// Covers /proc with an empty file system in a mount namespace of our own, in a user namespace of
// our own where we may not make one otherwise. Empty, or why it cannot be done.
std::string hide_proc() {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWNS) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return std::string("no namespace of our own: ") + std::strerror(errno);
        }
        write_text("/proc/self/setgroups", "deny");
        // Ourselves inside as outside.
        write_text("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
        write_text("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tessaline-no-proc", "/proc", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                "size=4k") != 0) {
        return std::string("/proc cannot be covered: ") + std::strerror(errno);
    }
    return "";
}

TEST_F(ChildSupervisor, WithoutProcItStillReapsTheTool) {
    if (std::getenv(kWithoutProc) != nullptr) {
        // The copy, where the supervisor can find the tool only by its pid.
        const std::string unavailable = hide_proc();
        if (!unavailable.empty()) {
            std::cout << "skipped: " << unavailable << std::endl;
            GTEST_SKIP() << unavailable;
        }
        ChildProcess child = start_supervised(kTool, {"--print-pid", "--sleep", "600000"});
        const auto pids = read_pids(child.stdout_fd(), 1);
        ASSERT_EQ(pids.count("pid"), 1U) << "the tool did not start";
        const pid_t tool = pids.at("pid");
        ::kill(child.pid(), supervisor_protocol::kEndSignal);
        auto status = child.wait_until(generous_deadline());
        ASSERT_TRUE(status && *status) << "the supervisor did not end";
        // Unreaped, the tool would have come to us, its subreaper, when the supervisor ended.
        siginfo_t info{};
        const bool ours = ::waitid(P_PID, static_cast<id_t>(tool), &info, WEXITED | WNOHANG) == 0;
        EXPECT_FALSE(ours) << "the supervisor ended without reaping the tool";
        return;
    }
    SpawnOptions options;
    options.program = std::filesystem::read_symlink("/proc/self/exe");
    options.args = {"--gtest_filter=ChildSupervisor.WithoutProcItStillReapsTheTool"};
    options.env = environment_snapshot();
    env_set(options.env, kWithoutProc, "1");
    // A sanitizer build's leak check at exit needs /proc.
    env_set(options.env, "ASAN_OPTIONS", "detect_leaks=0");
    auto copy = run_with_deadline(options, std::nullopt, 2 * kGenerous, 1 << 20);
    ASSERT_TRUE(copy) << copy.error();
    ASSERT_TRUE(copy->status && copy->out) << "the copy did not end";
    const std::string& out = copy->out->bytes;
    if (const auto skipped = out.find("skipped: "); skipped != std::string::npos) {
        GTEST_SKIP() << out.substr(skipped, out.find('\n', skipped) - skipped);
    }
    EXPECT_TRUE(WIFEXITED(*copy->status) && WEXITSTATUS(*copy->status) == 0) << out;
}

} // namespace
} // namespace tessaline
