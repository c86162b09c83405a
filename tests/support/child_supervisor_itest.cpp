// The child supervisor (src/child_supervisor/) as the tools it runs and the people around them
// meet it: real supervised children of the scripted tool, signals from strangers, a tool or
// helper held by the kernel on a file system that stops answering, a system without /proc.

#include "support/process.h"
#include "support/process_setup.h"
#include "support/process_tree_walk.h"
#include "support/supervisor_protocol.h"

#include "fixtures/adopted_children.h"
#include "fixtures/child_output.h"
#include "fixtures/hung_file.h"
#include "fixtures/own_namespace.h"
#include "fixtures/process_tree.h"
#include "fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <map>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tessaline {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path kTool = TESSALINE_FAKE_BIN_DIR "/scripted_cli";
const std::filesystem::path kRunHelper = TESSALINE_FAKE_BIN_DIR "/run_helper";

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

// A tool run by /bin/sh: `script` runs with $0 the run helper and $1 the scripted tool, and
// $PPID, to the script, is the supervisor.
ChildProcess start_scripted_run(const std::string& script, bool own_group = true) {
    return start_supervised("/bin/sh", {"-c", script, kRunHelper.string(), kTool.string()},
                            own_group);
}

// The state letter /proc shows for `pid` ('T' stopped, 'Z' ended and unreaped), 0 once gone.
char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto after_name = line.rfind(')');
    return after_name == std::string::npos || after_name + 2 >= line.size() ? 0
                                                                            : line[after_name + 2];
}

// Waits until process `pid` is in `state`; false when it is not within the generous bound.
bool reaches_state(pid_t pid, char state) {
    const auto deadline = generous_deadline();
    while (process_state(pid) != state) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms); // a poll's pace, not a wait for an event
    }
    return true;
}

// The processes a run left to us, its subreaper, still running; they are killed and reaped.
// This test process has no other children once it has reaped its supervisors.
std::size_t left_to_us() {
    std::size_t running = 0;
    std::vector<pid_t> left = testing::children_of(::getpid());
    // A copy of this process that ended left its child launchers to us: they are not the run's,
    // and end by themselves once the copy's end of their connection has closed.
    std::erase_if(left, [](pid_t pid) {
        return testing::is_an_orphaned_launcher(pid) && testing::ended_within(pid, kGenerous);
    });
    for (pid_t pid : left) {
        running += process_state(pid) != 'Z' ? 1 : 0;
    }
    // What each leftover started goes with it; our child launchers are not among them.
    for (pid_t pid : left) {
        (void)process_tree_walk::kill_all_below(pid);
        (void)::kill(pid, SIGKILL);
    }
    for (pid_t pid : testing::children_of(::getpid())) {
        (void)testing::ended_within(pid, kGenerous);
    }
    return running;
}

// Writes the go-ahead to the FIFO at `path` once its reader has opened it.
void give_go_ahead(const std::filesystem::path& path) {
    const auto deadline = generous_deadline();
    int fd = -1;
    while ((fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
        ASSERT_EQ(errno, ENXIO) << "the FIFO cannot be opened: " << std::strerror(errno);
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the helper never opened the FIFO";
        std::this_thread::sleep_for(1ms); // a poll's pace, not a wait for an event
    }
    ASSERT_EQ(::write(fd, "g", 1), 1);
    ::close(fd);
}

// Runs in a copy of this test program, in a mount namespace of its own whose /proc lists nothing.
constexpr const char* kWithoutProc = "TESSALINE_TEST_WITHOUT_PROC";

// Covers /proc with an empty file system in a mount namespace of our own. Empty, or why it
// cannot be done.
std::string hide_proc() {
    if (std::string unavailable = testing::enter_own_mount_namespace(); !unavailable.empty()) {
        return unavailable;
    }
    if (::mount("tessaline-no-proc", "/proc", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                "size=4k") != 0) {
        return std::string("/proc cannot be covered: ") + std::strerror(errno);
    }
    return "";
}

// Runs in a copy of this test program, in a mount namespace of its own where the /proc entries of
// a process outside the run block whoever looks there.
constexpr const char* kOutsiderHeld = "TESSALINE_TEST_OUTSIDER_HELD";

// In a copy run with one of the markers above, enters the copy's namespace: empty, or why it
// cannot be done.
std::string enter_the_copys_namespace() {
    if (std::getenv(kWithoutProc) != nullptr) {
        return hide_proc();
    }
    if (std::getenv(kOutsiderHeld) != nullptr) {
        return testing::enter_own_mount_namespace();
    }
    return "";
}

class ChildSupervisor : public ::testing::Test {
protected:
    void SetUp() override {
        // A copy enters its namespace before anything starts its child launcher: the launcher,
        // and every supervisor it starts, stays in the namespace it was started in, where what
        // the copy hides from them would be in plain sight.
        if (const std::string unavailable = enter_the_copys_namespace(); !unavailable.empty()) {
            GTEST_SKIP() << unavailable;
        }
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

// How a stranger may send a signal: kill(), sigqueue() (which carries a value), or tgkill() to
// one thread.
enum class Sending { kill, queue, thread };

void send_as_a_stranger(pid_t target, int signal, Sending how) {
    const pid_t stranger = ::fork();
    if (stranger == 0) {
        long sent = -1;
        switch (how) {
        case Sending::kill:
            sent = ::kill(target, signal);
            break;
        case Sending::queue:
            sent = ::sigqueue(target, signal, sigval{7});
            break;
        case Sending::thread:
            sent = ::syscall(SYS_tgkill, target, target, signal);
            break;
        }
        ::_exit(sent == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(stranger, &status, 0), stranger);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the stranger could not signal";
}

TEST_F(ChildSupervisor, PassesOnAStrangersSignalHoweverItWasSent) {
    constexpr int kToolsOwnCode = 42;
    for (auto [how, name] :
         {std::pair{Sending::kill, "kill"}, std::pair{Sending::queue, "sigqueue"},
          std::pair{Sending::thread, "tgkill"}}) {
        SCOPED_TRACE(name);
        ChildProcess child = start_supervised(kTool, {"--on-signal", std::to_string(SIGUSR1),
                                                      std::to_string(kToolsOwnCode), "--print-pid",
                                                      "--sleep", "600000"});
        ASSERT_EQ(read_pids(child.stdout_fd(), 1).count("pid"), 1U) << "the tool did not start";
        send_as_a_stranger(child.pid(), SIGUSR1, how);
        auto status = child.wait_until(generous_deadline());
        ASSERT_TRUE(status && *status) << "the signal did not reach the tool";
        EXPECT_TRUE(WIFEXITED(**status) && WEXITSTATUS(**status) == kToolsOwnCode)
            << "wait status " << **status;
    }
}

// glibc keeps signals 32 and 33 to itself, out of every signal set it makes: from a stranger
// they still reach the tool, as any other, and do not end the supervisor by their default action
// (which would leave a helper in a session of its own running).
TEST_F(ChildSupervisor, GlibcsOwnSignalsFromAStrangerEndTheWholeRun) {
    for (int signal : {32, 33}) {
        SCOPED_TRACE(signal);
        ChildProcess child =
            start_supervised(kTool, {"--print-pid", "--session-grandchild", "--sleep", "600000"});
        auto pids = read_pids(child.stdout_fd(), 2);
        ASSERT_EQ(pids.size(), 2U) << "the tool and its helper did not both start";
        testing::signal_from_a_stranger(child.pid(), signal);
        // The tool sets no handler for them (glibc will not): it ends of the signal, and so does
        // its run.
        auto status = child.wait_until(generous_deadline());
        ASSERT_TRUE(status && *status) << "the run did not end";
        EXPECT_TRUE(WIFSIGNALED(**status) && WTERMSIG(**status) == signal)
            << "wait status " << **status;
        EXPECT_TRUE(testing::ended_within(pids["grandchild"], kGenerous))
            << "the helper in a session of its own outlived the run";
        EXPECT_EQ(left_to_us(), 0U);
    }
}

// What the tool's run sends the supervisor is not passed on: from the tool's own helper, or from
// an orphan of the run that ended and that the supervisor reaped before it took the signal
// (SIGPROF comes after SIGCHLD, and the kernel hands out the lower first). The supervisor is held
// stopped while the helper signals and ends, so that both are pending when it resumes; then a
// stranger's signal, taken after the helper's, is passed on too. The tool has no handlers: it
// dies of the first signal it takes, the lower when both are pending, and the supervisor's status
// names it.
TEST_F(ChildSupervisor, DoesNotPassOnWhatTheRunSendsIt) {
    constexpr int kMarker = 40; // a real-time signal: taken after every standard one
    struct Case {
        std::string name;
        const char* start; // how the script starts the helper
        int signal;        // one that ends the tool, taken before kMarker
    };
    const std::vector<Case> cases{
        {"the tool's helper, SIGTERM", R"("$0" signal "$PPID" "$2" "$3" & :)", SIGTERM},
        {"the tool's helper, SIGINT", R"("$0" signal "$PPID" "$2" "$3" & :)", SIGINT},
        {"the tool's helper, SIGUSR1", R"("$0" signal "$PPID" "$2" "$3" & :)", SIGUSR1},
        {"the tool's helper, SIGHUP", R"("$0" signal "$PPID" "$2" "$3" & :)", SIGHUP},
        {"an orphan, SIGTERM", R"("$0" orphan signal "$PPID" "$2" "$3")", SIGTERM},
        {"an orphan reaped before its signal is taken, SIGPROF",
         R"("$0" orphan signal "$PPID" "$2" "$3")", SIGPROF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const auto fifo = dir / "go";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const std::string script =
            std::string(c.start) + R"(; exec "$1" --print-pid --sleep 600000)";
        ChildProcess child =
            start_supervised("/bin/sh", {"-c", script, kRunHelper.string(), kTool.string(),
                                         std::to_string(c.signal), fifo.string()});
        auto pids = read_pids(child.stdout_fd(), 2);
        ASSERT_EQ(pids.size(), 2U) << "the tool and its helper did not both start";
        const pid_t helper = pids["helper"];

        ASSERT_EQ(::kill(child.pid(), SIGSTOP), 0);
        ASSERT_TRUE(reaches_state(child.pid(), 'T')) << "the supervisor did not stop";
        give_go_ahead(fifo);
        ASSERT_EQ(read_pids(child.stdout_fd(), 1).count("sent"), 1U) << "the helper did not signal";
        ASSERT_TRUE(reaches_state(helper, 'Z')) << "the helper did not end";
        testing::signal_from_a_stranger(child.pid(), kMarker);
        ASSERT_EQ(::kill(child.pid(), SIGCONT), 0);

        auto status = child.wait_until(generous_deadline());
        ASSERT_TRUE(status && *status) << "no signal reached the tool";
        EXPECT_TRUE(WIFSIGNALED(**status) && WTERMSIG(**status) == kMarker)
            << "wait status " << **status << " (killed by " << c.signal
            << ": the run's own signal was passed on)";
        EXPECT_EQ(left_to_us(), 0U);
    }
}

// Once the process it serves has gone, an end signal from anyone ends the run: nobody else can
// ask any more. Here the death signal is lost (a stranger's SIGTERM is pending already, and a
// standard signal is pending at most once), so the stranger's is the one that must end it.
TEST_F(ChildSupervisor, EndsTheRunOnAnEndSignalFromAnyoneOnceItsServedProcessHasGone) {
    constexpr int kToolsOwnCode = 42;
    std::array<int, 2> report{};
    std::array<int, 2> go{};
    ASSERT_EQ(::pipe2(report.data(), O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(go.data(), O_CLOEXEC), 0);
    const pid_t served = ::fork();
    ASSERT_GE(served, 0);
    if (served == 0) {
        // The process the supervisor serves: starts the run, names it, and ends when told.
        ::close(report[0]);
        ::close(go[1]);
        auto child = spawn_process([] {
            SpawnOptions options;
            options.program = kTool;
            options.args = {"--on-signal",
                            std::to_string(SIGTERM),
                            std::to_string(kToolsOwnCode),
                            "--print-pid",
                            "--sleep",
                            "600000"};
            options.env = environment_snapshot();
            options.new_process_group = true;
            options.die_with_parent = true;
            options.pipe_stdout = true;
            return options;
        }());
        if (!child || read_pids(child->stdout_fd(), 1).count("pid") != 1) {
            ::_exit(1);
        }
        const pid_t supervisor = child->pid();
        (void)!::write(report[1], &supervisor, sizeof supervisor);
        char byte = 0;
        (void)!::read(go[0], &byte, 1);
        ::_exit(0); // the run is left running, as when Tessaline is killed
    }
    ::close(report[1]);
    ::close(go[0]);
    pid_t supervisor = 0;
    pollfd ready{report[0], POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(kGenerous).count())), 1)
        << "the run did not start";
    ASSERT_EQ(::read(report[0], &supervisor, sizeof supervisor),
              static_cast<ssize_t>(sizeof supervisor))
        << "the run did not start";
    ::close(report[0]);

    ASSERT_EQ(::kill(supervisor, SIGSTOP), 0);
    ASSERT_TRUE(reaches_state(supervisor, 'T')) << "the supervisor did not stop";
    testing::signal_from_a_stranger(supervisor, supervisor_protocol::kEndSignal);
    ::close(go[1]);
    int served_status = 0;
    ASSERT_EQ(::waitpid(served, &served_status, 0), served);
    ASSERT_TRUE(WIFEXITED(served_status) && WEXITSTATUS(served_status) == 0);
    ASSERT_EQ(::kill(supervisor, SIGCONT), 0); // it has come to us, its subreaper

    const auto status = testing::reap_adopted(supervisor, kGenerous);
    ASSERT_TRUE(status) << "the supervisor did not end";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL)
        << "wait status " << *status << " (" << kToolsOwnCode
        << ": the signal was passed on to the tool)";
    EXPECT_EQ(left_to_us(), 0U);
}

// A helper that starts processes as fast as it can is still starting them while the end kills:
// each walk finds what the one before missed, until one finds nothing new.
TEST_F(ChildSupervisor, EndsAHelperThatKeepsStartingProcessesAndAllItStarted) {
    ChildProcess child =
        start_scripted_run(R"("$0" fork-loop & exec "$1" --print-pid --sleep 600000)");
    ASSERT_EQ(read_pids(child.stdout_fd(), 2).size(), 2U)
        << "the tool and its helper did not both start";
    ::kill(child.pid(), supervisor_protocol::kEndSignal);
    auto status = child.wait_until(generous_deadline());
    ASSERT_TRUE(status && *status) << "the supervisor did not end";
    EXPECT_EQ(left_to_us(), 0U) << "processes of the run outlived it";
}

// A helper that keeps stopping the supervisor holds it past the end's grace, whatever SIGCONT
// Tessaline sends: then Tessaline ends what is below the supervisor itself.
TEST_F(ChildSupervisor, ARunWhoseHelperKeepsStoppingTheSupervisorEndsAllTheSame) {
    ChildProcess child = start_scripted_run(
        R"("$0" stop-loop "$PPID" & exec "$1" --print-pid --session-grandchild --sleep 600000)");
    auto pids = read_pids(child.stdout_fd(), 3);
    ASSERT_EQ(pids.size(), 3U) << "the tool and its helpers did not all start";
    ASSERT_TRUE(reaches_state(child.pid(), 'T')) << "the helper did not stop the supervisor";
    const pid_t supervisor = child.pid();
    child.end();
    for (const char* name : {"helper", "pid", "grandchild"}) {
        EXPECT_TRUE(testing::ended_within(pids[name], kGenerous)) << name << " outlived the run";
    }
    // Killed while stopped, the supervisor itself is on its way out: let it get there.
    EXPECT_TRUE(testing::ended_within(supervisor, kGenerous)) << "the supervisor outlived the run";
    EXPECT_EQ(left_to_us(), 0U);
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

// Runs the test `name` again in a copy of this program, with `marker` set in its environment, and
// fails when the copy fails; a copy that skipped skips this test, for the copy's reason.
void run_in_a_copy(const char* name, const char* marker) {
    SpawnOptions options;
    options.program = std::filesystem::read_symlink("/proc/self/exe");
    options.args = {std::string("--gtest_filter=") + name};
    options.env = environment_snapshot();
    env_set(options.env, marker, "1");
    // A sanitizer build's leak check at exit needs /proc.
    env_set(options.env, "ASAN_OPTIONS", "detect_leaks=0");
    auto copy = run_with_deadline(options, std::nullopt, 4 * kGenerous, 1 << 20);
    ASSERT_TRUE(copy) << copy.error();
    ASSERT_TRUE(copy->status && copy->out) << "the copy did not end";
    const std::string& out = copy->out->bytes;
    if (const auto skipped = testing::skip_reason_in(out)) {
        GTEST_SKIP() << *skipped;
    }
    EXPECT_TRUE(WIFEXITED(*copy->status) && WEXITSTATUS(*copy->status) == 0) << out;
}

TEST_F(ChildSupervisor, WithoutProcItStillReapsTheTool) {
    if (std::getenv(kWithoutProc) != nullptr) {
        // The copy, where the supervisor can find the tool only by its pid.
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
    run_in_a_copy("ChildSupervisor.WithoutProcItStillReapsTheTool", kWithoutProc);
}

// The ends of a run never read /proc entries of processes outside it: they may block (a program
// held by a hung network file system), and the end would overrun its grace and be killed, leaving
// the helpers it had to end. Here an outsider's entries are covered by a file system that stopped
// answering.
TEST_F(ChildSupervisor, EndsTheRunWithoutReadingTheProcEntriesOfProcessesOutsideIt) {
    if (std::getenv(kOutsiderHeld) == nullptr) {
        run_in_a_copy("ChildSupervisor.EndsTheRunWithoutReadingTheProcEntriesOfProcessesOutsideIt",
                      kOutsiderHeld);
        return;
    }
    // The copy.
    auto skip = [](const std::string& why) { GTEST_SKIP() << why; };
    testing::HungFile hung;
    if (!hung.unavailable().empty()) {
        return skip("a file system that stops answering needs FUSE: " + hung.unavailable());
    }
    const pid_t outsider = ::fork();
    if (outsider == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(outsider, 0);
    const std::string entries = "/proc/" + std::to_string(outsider);
    if (::mount(hung.folder().c_str(), entries.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        const int error = errno;
        ::kill(outsider, SIGKILL);
        (void)::waitpid(outsider, nullptr, 0);
        return skip(std::string("/proc entries cannot be covered: ") + std::strerror(error));
    }
    hung.stop_answering();
    // Whoever reads the outsider's entries now is held there, as this probe is.
    const std::string stat = entries + "/stat";
    const pid_t probe = ::fork();
    if (probe == 0) {
        (void)::open(stat.c_str(), O_RDONLY | O_CLOEXEC);
        ::_exit(0);
    }
    ASSERT_GT(probe, 0);
    ASSERT_TRUE(hung.read_held_within(kGenerous)) << "the outsider's entries do not block";

    ChildProcess child =
        start_supervised(kTool, {"--print-pid", "--session-grandchild", "--sleep", "600000"});
    auto pids = read_pids(child.stdout_fd(), 2);
    ASSERT_EQ(pids.size(), 2U) << "the tool and its helper did not both start";
    // A stranger's signal is passed on: who sent it is told without reading the sender's entries.
    testing::signal_from_a_stranger(child.pid(), SIGWINCH);
    ::kill(child.pid(), supervisor_protocol::kEndSignal);
    auto exited = child.wait_exit_until(generous_deadline());
    ASSERT_TRUE(exited) << exited.error();
    EXPECT_TRUE(*exited) << "the supervisor was held by an outsider's /proc entries";
    child.end();
    EXPECT_TRUE(testing::ended_within(pids["grandchild"], kGenerous))
        << "the helper in a session of its own outlived the run";

    ::kill(outsider, SIGKILL);
    ::kill(probe, SIGKILL);
    hung.release();
    (void)::waitpid(outsider, nullptr, 0);
    (void)::waitpid(probe, nullptr, 0);
}

} // namespace
} // namespace tessaline
