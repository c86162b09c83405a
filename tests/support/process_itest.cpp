#include "support/process.h"
#include "support/process_detail.h"
#include "support/process_setup.h"
#include "support/process_tree_walk.h"
#include "support/pty_process.h"

#include "fixtures/adopted_children.h"
#include "fixtures/child_output.h"
#include "fixtures/hung_file.h"
#include "fixtures/own_threads.h"
#include "fixtures/process_tree.h"
#include "fixtures/scripted_cli.h"
#include "fixtures/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <poll.h>
#include <regex>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tessaline {
namespace {

using namespace std::chrono_literals;

using testing::fake_options;
using testing::kFake;

// Waits that should end at once are given this much room, so a loaded machine never fails a
// test; a fault shows up as a wrong result, never as a slow one.
constexpr auto kGenerous = 60s;

SteadyInstant generous_deadline() {
    return std::chrono::steady_clock::now() + kGenerous;
}

// Milliseconds left until `deadline`, for poll().
int poll_timeout_ms(SteadyInstant deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

ChildProcess spawn_fake(SpawnOptions options) {
    auto child = spawn_process(options);
    if (!child) {
        throw std::runtime_error(child.error());
    }
    return std::move(*child);
}

int wait_status(ChildProcess& child) {
    auto waited = child.wait_until(generous_deadline());
    if (!waited || !*waited) {
        throw std::runtime_error("the child did not end");
    }
    return **waited;
}

// One line from a pipe (without its line feed), or what came before the end or the deadline.
std::string read_line(int fd) {
    std::string line;
    const auto deadline = generous_deadline();
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) {
            continue;
        }
        char c = 0;
        if (::read(fd, &c, 1) != 1 || c == '\n') {
            break;
        }
        line.push_back(c);
    }
    return line;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::optional<pid_t> grandchild_in(const std::string& output) {
    for (const auto& line : lines_of(output)) {
        if (line.starts_with("grandchild ")) {
            return static_cast<pid_t>(std::stol(line.substr(11)));
        }
    }
    return std::nullopt;
}

// Processes whose parent is this test process, but for its child launchers (children_of leaves
// them out). As a child subreaper it also adopts orphaned grandchildren, so anything a test left
// running or unreaped shows up here.
std::vector<pid_t> children_of_this_process() {
    return testing::children_of(::getpid());
}

std::optional<int> reap_adopted(pid_t pid) {
    return testing::reap_adopted(pid, kGenerous);
}

// What /proc says of each of `pids`, for a failure message.
std::string described(const std::vector<pid_t>& pids) {
    std::string text;
    for (pid_t pid : pids) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        text += "\n  " + line.substr(0, line.find(' ', line.find(')') + 3));
    }
    return text;
}

// Reaps the launchers of a copy of this process that was killed: orphans we adopted, which end
// once the copy's end of their connection has closed.
void reap_adopted_launchers() {
    for (pid_t pid : children_of_this_process()) {
        if (testing::is_an_orphaned_launcher(pid)) {
            EXPECT_TRUE(reap_adopted(pid)) << "the launcher " << pid << " outlived its program";
        }
    }
}

// Whether `process` ends within the generous wait, whoever reaps it; when it does not, it is
// killed (and reaped when it came to us) so that no test leaves it behind.
bool ended_or_killed(const testing::WatchedProcess& process) {
    if (process.ended_within(kGenerous)) {
        return true;
    }
    process.kill();
    return false;
}

// The same for a process the test learned of only once it may have ended (and been reaped by
// whoever ended it): a pid that names no process counts as ended.
bool ended_or_killed(pid_t pid) {
    if (testing::ended_within(pid, kGenerous)) {
        return true;
    }
    ::kill(pid, SIGKILL);
    (void)reap_adopted(pid);
    return false;
}

// Watches each of `pids`, processes that run now.
std::vector<testing::WatchedProcess> watched(const std::vector<pid_t>& pids) {
    std::vector<testing::WatchedProcess> processes;
    processes.reserve(pids.size());
    for (pid_t pid : pids) {
        processes.emplace_back(pid);
    }
    return processes;
}

bool killed_by(std::optional<int> status, int signal) {
    return status && WIFSIGNALED(*status) && WTERMSIG(*status) == signal;
}

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        prepare_process(); // SIGPIPE ignored, as in the application
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    }
};

TEST_F(ProcessTest, ChildGetsExactlyTheGivenArgumentsAndEnvironment) {
    const std::vector<std::string> payload{"two words", "",      "line\nbreak",
                                           "ünïcödé",   "--out", "'quoted' \"text\" $HOME"};
    std::vector<std::string> args{"--print-argv", "--print-env", "--"};
    args.insert(args.end(), payload.begin(), payload.end());
    SpawnOptions options = fake_options(args);
    options.env = {"A=1", "EMPTY=", "WITH_EQUALS=a=b", "UNICODE=ü", "PATH=/nowhere"};

    auto run = run_with_deadline(options, std::nullopt, kGenerous, 1 << 20);
    ASSERT_TRUE(run) << run.error();
    ASSERT_TRUE(run->out);
    auto lines = lines_of(run->out->bytes);
    ASSERT_EQ(lines.size(), 2u) << run->out->bytes;

    std::vector<std::string> expected_argv{kFake.string()};
    expected_argv.insert(expected_argv.end(), args.begin(), args.end());
    EXPECT_EQ(nlohmann::json::parse(lines[0]).get<std::vector<std::string>>(), expected_argv);
    EXPECT_EQ(nlohmann::json::parse(lines[1]).get<std::vector<std::string>>(), options.env);
}

TEST_F(ProcessTest, ChildRunsInTheGivenWorkingFolderOrOurs) {
    testing::TempDir folder;
    struct Case {
        std::optional<std::filesystem::path> cwd;
        std::filesystem::path expected;
    };
    for (const auto& c : {Case{folder.path(), std::filesystem::canonical(folder.path())},
                          Case{std::nullopt, std::filesystem::current_path()}}) {
        SpawnOptions options = fake_options({"--print-cwd"});
        options.cwd = c.cwd;
        auto run = run_with_deadline(options, std::nullopt, kGenerous, 4096);
        ASSERT_TRUE(run) << run.error();
        ASSERT_TRUE(run->out);
        EXPECT_EQ(run->out->bytes, c.expected.string() + "\n");
    }
}

TEST_F(ProcessTest, ReportsHowTheChildEnded) {
    // A child that is to die with us runs its program under a supervisor, whose status is the
    // program's.
    struct Case {
        std::vector<std::string> args;
        bool exited;
        int code_or_signal;
    };
    const std::vector<Case> cases{
        {{"--exit", "0"}, true, 0},
        {{"--exit", "7"}, true, 7},
        {{"--exit", "255"}, true, 255},
        {{"--out-bytes", "4194304"}, false, SIGPIPE}, // its output is closed below
        {{"--sleep", "600000"}, false, SIGKILL},      // killed below
    };
    for (bool supervised : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.args[0] + " " + c.args[1] + (supervised ? ", supervised" : ""));
            SpawnOptions options = fake_options(c.args);
            options.die_with_parent = supervised;
            options.pipe_stdout = true;
            ChildProcess child = spawn_fake(options);
            child.take_stdout().reset();
            if (c.code_or_signal == SIGKILL) {
                child.kill();
            }
            int status = wait_status(child);
            if (c.exited) {
                ASSERT_TRUE(WIFEXITED(status));
                EXPECT_EQ(WEXITSTATUS(status), c.code_or_signal);
            } else {
                ASSERT_TRUE(WIFSIGNALED(status));
                EXPECT_EQ(WTERMSIG(status), c.code_or_signal);
            }
            // The status stays available, and the reaped child is not signalled again.
            child.kill();
            auto again = child.wait_until(SteadyInstant::min());
            ASSERT_TRUE(again && *again);
            EXPECT_EQ(**again, status);
        }
    }
    EXPECT_TRUE(children_of_this_process().empty());
}

TEST_F(ProcessTest, RefusesWhatCannotBeStarted) {
    testing::TempDir folder;
    auto not_executable = folder.write("plain-file", "data");
    ::chmod(not_executable.c_str(), 0644);

    struct Case {
        std::string name;
        std::filesystem::path program;
        std::optional<std::filesystem::path> cwd;
    };
    const std::vector<Case> cases{
        {"missing program", folder / "missing", std::nullopt},
        {"not executable", not_executable, std::nullopt},
        {"a folder", folder.path(), std::nullopt},
        {"relative path", "scripted_cli", TESSALINE_FAKE_BIN_DIR},
        {"missing working folder", kFake, folder / "missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpawnOptions options = fake_options({});
        options.program = c.program;
        options.cwd = c.cwd;
        auto child = spawn_process(options);
        ASSERT_FALSE(child);
        EXPECT_NE(child.error().find(c.program.string()), std::string::npos) << child.error();
        EXPECT_FALSE(run_with_deadline(options, "input", kGenerous, 16));
    }
    EXPECT_TRUE(children_of_this_process().empty());
}

TEST_F(ProcessTest, StreamsArePipesOrDevNullAndNothingElseIsInherited) {
    // A descriptor opened without close-on-exec, and another child's pipes, both alive while
    // the child under test starts.
    int careless = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(careless, 0);
    SpawnOptions other_options = fake_options({"--sleep", "600000"});
    other_options.pipe_stdin = other_options.pipe_stdout = other_options.pipe_stderr = true;
    ChildProcess other = spawn_fake(other_options);

    // A supervised tool is started by its supervisor, which holds a report descriptor of its
    // own and the in-memory file it runs from: the tool gets neither, nor anything of ours.
    for (auto [piped, supervised] : {std::pair{false, false}, std::pair{true, false},
                                     std::pair{false, true}, std::pair{true, true}}) {
        SCOPED_TRACE(std::string(piped ? "piped" : "not piped") +
                     (supervised ? ", supervised" : ""));
        SpawnOptions options = fake_options({"--print-fds"});
        options.pipe_stdin = options.pipe_stderr = piped;
        options.pipe_stdout = true;
        options.die_with_parent = supervised;
        ChildProcess child = spawn_fake(options);
        EXPECT_EQ(child.supervised(), supervised);
        auto fds = nlohmann::json::parse(read_line(child.stdout_fd()));
        ASSERT_EQ(fds.size(), 3u) << fds.dump();
        for (const char* fd : {"0", "2"}) {
            auto target = fds.at(fd).get<std::string>();
            if (piped) {
                EXPECT_TRUE(target.starts_with("pipe:")) << fd << " -> " << target;
            } else {
                EXPECT_EQ(target, "/dev/null") << fd;
            }
        }
        EXPECT_TRUE(fds.at("1").get<std::string>().starts_with("pipe:"));
        EXPECT_TRUE(WIFEXITED(wait_status(child)));
    }
    ::close(careless);
}

TEST_F(ProcessTest, ChildStartsWithDefaultSignalsAndAnEmptyMask) {
    // This process ignores SIGPIPE (prepare_process) and this thread blocks SIGUSR1.
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    sigset_t previous;
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &block, &previous), 0);
    auto run = run_with_deadline(fake_options({"--print-signals"}), std::nullopt, kGenerous, 4096);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ASSERT_TRUE(run) << run.error();
    ASSERT_TRUE(run->out);
    auto masks = nlohmann::json::parse(run->out->bytes);
    EXPECT_EQ(masks.at("blocked"), "0000000000000000");
    // Signals 1..31 at their defaults. glibc's posix_spawn always leaves its own two reserved
    // real-time signals (32 and 33) ignored in the child; no program can rely on those.
    auto ignored = std::stoull(masks.at("ignored").get<std::string>(), nullptr, 16);
    EXPECT_EQ(ignored & 0x7fffffffULL, 0u) << masks.dump();

    // So a child writing into a pipe nobody reads dies of SIGPIPE like any command would.
    SpawnOptions options = fake_options({"--out-bytes", "4194304"});
    options.pipe_stdout = true;
    ChildProcess child = spawn_fake(options);
    child.take_stdout().reset();
    EXPECT_TRUE(killed_by(wait_status(child), SIGPIPE));
}

TEST_F(ProcessTest, WritesStdinAndReadsWhatTheChildEchoes) {
    SpawnOptions options = fake_options({"--echo-stdin", "--out", "done\n"});
    options.pipe_stdin = options.pipe_stdout = true;
    ChildProcess child = spawn_fake(options);
    EXPECT_TRUE(child.write_stdin("first line\n"));
    EXPECT_TRUE(child.write_stdin("second line\nno line feed"));
    child.close_stdin();
    EXPECT_FALSE(child.write_stdin("after close"));
    auto out = read_pipe_to_end(child.stdout_fd(), 1024);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(out->bytes, "first line\nsecond line\nno line feeddone\n");
    EXPECT_FALSE(out->over_limit);
    int status = wait_status(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(ProcessTest, WritingToAChildThatClosedItsStdinFailsWithoutASignal) {
    SpawnOptions options =
        fake_options({"--close-stdin", "--out", "closed\n", "--sleep", "600000"});
    options.pipe_stdin = options.pipe_stdout = true;
    ChildProcess child = spawn_fake(options);
    ASSERT_EQ(read_line(child.stdout_fd()), "closed");
    EXPECT_FALSE(child.write_stdin("nobody reads this\n"));
    EXPECT_FALSE(child.write_stdin(std::string(1 << 20, 'x'), generous_deadline()));
}

TEST_F(ProcessTest, WaitingPastTheDeadlineLeavesTheChildRunningUntilDropped) {
    pid_t pid = 0;
    {
        ChildProcess child = spawn_fake(fake_options({"--ignore-term", "--sleep", "600000"}));
        pid = child.pid();
        auto waited = child.wait_until(std::chrono::steady_clock::now() + 100ms);
        ASSERT_TRUE(waited) << waited.error();
        EXPECT_FALSE(*waited);
        EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "still running and ours";
    }
    // Dropping it killed and reaped it: no zombie left behind.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_TRUE(children_of_this_process().empty());
}

TEST_F(ProcessTest, RunPastItsTimeLimitIsKilledAndReaped) {
    auto run = run_with_deadline(
        fake_options({"--ignore-term", "--out", "started\n", "--sleep", "600000"}), std::nullopt,
        300ms, 4096);
    ASSERT_TRUE(run) << run.error();
    EXPECT_TRUE(run->timed_out);
    EXPECT_FALSE(run->status);
    ASSERT_TRUE(run->out);
    EXPECT_TRUE(children_of_this_process().empty());
}

TEST_F(ProcessTest, RunWhoseChildNeverReadsItsInputStillEndsAtTheTimeLimit) {
    auto run = run_with_deadline(fake_options({"--sleep", "600000"}), std::string(4 << 20, 'x'),
                                 300ms, 4096);
    ASSERT_TRUE(run) << run.error();
    EXPECT_TRUE(run->timed_out);
    EXPECT_TRUE(children_of_this_process().empty());
}

TEST_F(ProcessTest, RunPassesLargeInputAndOutputThroughBothPipes) {
    std::string input;
    for (int i = 0; input.size() < (3u << 20); ++i) {
        input += "line " + std::to_string(i) + "\n";
    }
    auto run = run_with_deadline(fake_options({"--echo-stdin"}), input, kGenerous, 8 << 20);
    ASSERT_TRUE(run) << run.error();
    ASSERT_TRUE(run->status);
    EXPECT_TRUE(WIFEXITED(*run->status) && WEXITSTATUS(*run->status) == 0);
    ASSERT_TRUE(run->out);
    EXPECT_FALSE(run->out->over_limit);
    EXPECT_TRUE(run->out->bytes == input);
}

TEST_F(ProcessTest, OutputBeyondTheLimitIsCountedAndDrainedSoTheChildFinishes) {
    constexpr std::size_t limit = 65536;
    struct Case {
        std::size_t printed;
        bool over_limit;
    };
    // Far beyond the limit plus a pipe's capacity: a reader that stopped at the limit would
    // leave the child blocked in write() until the time limit killed it.
    for (const auto& c : {Case{limit - 1, false}, Case{limit, false}, Case{limit + 1, true},
                          Case{16u << 20, true}}) {
        SCOPED_TRACE(c.printed);
        auto run = run_with_deadline(fake_options({"--out-bytes", std::to_string(c.printed)}),
                                     std::nullopt, kGenerous, limit);
        ASSERT_TRUE(run) << run.error();
        EXPECT_FALSE(run->timed_out);
        ASSERT_TRUE(run->status);
        EXPECT_TRUE(WIFEXITED(*run->status) && WEXITSTATUS(*run->status) == 0);
        ASSERT_TRUE(run->out);
        EXPECT_EQ(run->out->over_limit, c.over_limit);
        const std::size_t kept = std::min(c.printed, limit);
        ASSERT_EQ(run->out->bytes.size(), kept);
        for (std::size_t i = 0; i < kept; ++i) {
            ASSERT_EQ(run->out->bytes[i], static_cast<char>('a' + i % 26)) << "byte " << i;
        }
    }
}

TEST_F(ProcessTest, GroupKillTakesTheGrandchildToo) {
    enum class Ending { kill_group, drop };
    for (Ending ending : {Ending::kill_group, Ending::drop}) {
        SCOPED_TRACE(ending == Ending::kill_group ? "kill_group" : "dropped");
        SpawnOptions options = fake_options({"--grandchild", "--sleep", "600000"});
        options.new_process_group = true;
        options.pipe_stdout = true;
        pid_t grandchild = 0;
        {
            ChildProcess child = spawn_fake(options);
            EXPECT_EQ(::getpgid(child.pid()), child.pid());
            auto line = read_line(child.stdout_fd());
            ASSERT_TRUE(grandchild_in(line)) << line;
            grandchild = *grandchild_in(line);
            EXPECT_EQ(::getpgid(grandchild), child.pid());
            if (ending == Ending::kill_group) {
                child.kill_group();
                EXPECT_TRUE(killed_by(wait_status(child), SIGKILL));
            }
        }
        // The child is reaped, so its orphan now belongs to this (subreaper) process.
        EXPECT_TRUE(killed_by(reap_adopted(grandchild), SIGKILL));
    }
    EXPECT_TRUE(children_of_this_process().empty());
}

TEST_F(ProcessTest, RunPastItsTimeLimitKillsTheChildsGroup) {
    SpawnOptions options = fake_options({"--grandchild", "--sleep", "600000"});
    options.new_process_group = true;
    auto run = run_with_deadline(options, std::nullopt, 2s, 4096);
    ASSERT_TRUE(run) << run.error();
    EXPECT_TRUE(run->timed_out);
    ASSERT_TRUE(run->out);
    auto grandchild = grandchild_in(run->out->bytes);
    if (!grandchild) {
        GTEST_SKIP() << "the child was killed before it could start its own child";
    }
    // The child's supervisor killed and reaped it: nothing is left, for us or anyone.
    EXPECT_EQ(::kill(*grandchild, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_TRUE(children_of_this_process().empty());
}

TEST_F(ProcessTest, RunEndsWhenTheChildExitsEvenIfAGrandchildKeepsItsOutputOpen) {
    // The grandchild holds the pipe, whose end would not come before it ends; the run returns
    // with what the child printed, and the grandchild ends with the child's run.
    auto run = run_with_deadline(fake_options({"--grandchild", "--out", "done\n"}), std::nullopt,
                                 kGenerous, 4096);
    ASSERT_TRUE(run) << run.error();
    ASSERT_TRUE(run->out);
    auto grandchild = grandchild_in(run->out->bytes);
    ASSERT_TRUE(grandchild) << run->out->bytes;
    EXPECT_TRUE(run->out->bytes.ends_with("done\n"));
    EXPECT_FALSE(run->timed_out);
    ASSERT_TRUE(run->status);
    EXPECT_EQ(WEXITSTATUS(*run->status), 0);
    EXPECT_TRUE(ended_or_killed(*grandchild)) << "the grandchild outlived the run";
    EXPECT_TRUE(children_of_this_process().empty());
}

// A copy of this process that starts the stand-in tool with `args`, over pipes or on a terminal,
// writes the child's pid to `report` (-1 when it could not start) and then waits to be killed.
[[noreturn]] void start_tool_and_wait(const std::vector<std::string>& args, bool terminal,
                                      bool own_group, int report) {
    std::optional<PtyProcess> on_terminal;
    std::optional<ChildProcess> over_pipes;
    pid_t pid = -1;
    if (terminal) {
        if (auto child = spawn_pty_process({kFake, args, environment_snapshot(), std::nullopt})) {
            pid = child->pid();
            on_terminal.emplace(std::move(*child));
        }
    } else {
        SpawnOptions options = fake_options(args);
        options.new_process_group = own_group;
        options.die_with_parent = true;
        if (auto child = spawn_process(options)) {
            pid = child->pid();
            over_pipes.emplace(std::move(*child));
        }
    }
    (void)!::write(report, &pid, sizeof pid);
    for (;;) {
        ::pause();
    }
}

// Pids printed as "pid N" or "grandchild N" on `fd`, until `count` have come or the wait ends.
std::vector<pid_t> read_pids(int fd, std::size_t count) {
    std::vector<pid_t> pids;
    while (pids.size() < count) {
        const std::string line = read_line(fd);
        if (line.empty()) {
            break;
        }
        pids.push_back(static_cast<pid_t>(std::stol(line.substr(line.find(' ') + 1))));
    }
    return pids;
}

TEST_F(ProcessTest, WhatAToolStartedEndsWhenWeAreKilledWithoutAWord) {
    // The tool ignores hang-ups, as does its helper in its group, and another helper leaves for
    // a session of its own; they print their pids into a FIFO.
    struct Case {
        std::string name;
        bool terminal;
        bool own_group;
    };
    const std::vector<Case> cases{
        {"over pipes", false, false},
        {"over pipes, in a group of its own", false, true},
        {"on a terminal", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir folder;
        const auto fifo = folder / "pids";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const UniqueFd pids_in(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        ASSERT_TRUE(pids_in);
        // A writer of our own: the FIFO never reports a hang-up, whoever of them ends first.
        const UniqueFd pids_kept(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        ASSERT_TRUE(pids_kept);
        std::array<int, 2> report{};
        ASSERT_EQ(::pipe2(report.data(), O_CLOEXEC), 0);
        UniqueFd report_in(report[0]);
        UniqueFd report_out(report[1]);
        const std::vector<std::string> args{"--ignore-hup", "--stdout-to",  fifo.string(),
                                            "--print-pid",  "--grandchild", "--session-grandchild",
                                            "--sleep",      "3600000"};

        const pid_t host = ::fork();
        ASSERT_GE(host, 0);
        if (host == 0) {
            start_tool_and_wait(args, c.terminal, c.own_group, report_out.get());
        }
        report_out.reset();
        pid_t child = -1;
        const bool told = ::read(report_in.get(), &child, sizeof child) == sizeof child;
        const std::vector<pid_t> tool_and_helpers = read_pids(pids_in.get(), 3);
        std::vector<UniqueFd> watched;
        for (pid_t pid : tool_and_helpers) {
            watched.emplace_back(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
        }

        ::kill(host, SIGKILL);
        int host_status = 0;
        ASSERT_EQ(::waitpid(host, &host_status, 0), host);
        reap_adopted_launchers();
        ASSERT_TRUE(told && child > 0) << "the tool did not start";
        ASSERT_EQ(tool_and_helpers.size(), 3u) << "the tool and its helpers did not all start";
        // The child is ours now, as a child subreaper's.
        EXPECT_TRUE(reap_adopted(child));
        const auto deadline = generous_deadline();
        for (std::size_t i = 0; i < watched.size(); ++i) {
            const pid_t pid = tool_and_helpers[i];
            ASSERT_TRUE(watched[i]) << pid;
            pollfd ended{watched[i].get(), POLLIN, 0};
            const bool gone = ::poll(&ended, 1, poll_timeout_ms(deadline)) == 1;
            EXPECT_TRUE(gone) << "process " << pid << " outlived the program that started it";
            if (!gone) {
                (void)::syscall(SYS_pidfd_send_signal, watched[i].get(), SIGKILL, nullptr, 0);
                (void)reap_adopted(pid);
            }
        }
        EXPECT_EQ(described(children_of_this_process()), "");
    }
}

TEST_F(ProcessTest, StderrCanBePipedSeparately) {
    SpawnOptions options = fake_options({"--out", "to out", "--err", "to err"});
    options.pipe_stdout = options.pipe_stderr = true;
    ChildProcess child = spawn_fake(options);
    auto out = read_pipe_to_end(child.stdout_fd(), 64);
    auto err = read_pipe_to_end(child.stderr_fd(), 64);
    ASSERT_TRUE(out && err);
    EXPECT_EQ(out->bytes, "to out");
    EXPECT_EQ(err->bytes, "to err");
    EXPECT_TRUE(WIFEXITED(wait_status(child)));
}

// Waits until our child `pid` has stopped (SIGSTOP), without reaping it.
bool stopped_within(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid && info.si_code == CLD_STOPPED) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// One grace, and a grace of room for a loaded machine: a second grace (waiting for the supervisor
// and then again for the reaping) is over it.
constexpr auto kOneGraceWithRoom = 2 * kChildEndGrace;

// A child over pipes (in a group of its own) or on a terminal.
struct EitherChild {
    std::optional<ChildProcess> over_pipes;
    std::optional<PtyProcess> on_terminal;

    pid_t pid() const { return on_terminal ? on_terminal->pid() : over_pipes->pid(); }

    // Ends the child on another thread and expects that to return although the child cannot end
    // (a supervisor that cannot finish, a child the kernel holds): the end gives it one grace and
    // then leaves it. The wait for that is generous, so that a loaded machine never misses it;
    // `let_go`, when it is missed, lets the child go (kills a supervisor, releases a file system),
    // so that no test waits for ever. That the end left a held child rather than waiting for it
    // is checked by what remains (the caller's `held` then still runs); how long the grace is, is
    // bench/end_bench's to measure.
    void expect_ended_within_one_grace(const std::function<void()>& let_go) {
        auto ending = std::async(std::launch::async, [&] {
            if (on_terminal) {
                on_terminal->end();
            } else {
                over_pipes->end();
            }
        });
        const bool returned = ending.wait_for(kGenerous) == std::future_status::ready;
        EXPECT_TRUE(returned) << "ending the child did not return: it waited for the child, not "
                              << "for its grace of " << kChildEndGrace.count() << " ms";
        if (!returned) {
            let_go();
        }
        ending.get();
    }
};

EitherChild start_either(const std::vector<std::string>& args, bool terminal, bool supervised) {
    EitherChild child;
    if (terminal) {
        auto started = spawn_pty_process({kFake, args, environment_snapshot(), std::nullopt});
        if (!started) {
            throw std::runtime_error(started.error());
        }
        child.on_terminal.emplace(std::move(*started));
    } else {
        SpawnOptions options = fake_options(args);
        options.new_process_group = true;
        options.die_with_parent = supervised;
        child.over_pipes.emplace(spawn_fake(options));
    }
    return child;
}

// A supervisor someone stopped (SIGSTOP) is resumed with its end signal, so that it ends
// everything the tool started, helpers that left its group included.
TEST_F(ProcessTest, EndingAStoppedSupervisorResumesItSoThatEverythingOfTheRunEnds) {
    for (bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "on a terminal" : "over pipes");
        testing::TempDir folder;
        const auto fifo = folder / "pids";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const UniqueFd pids_in(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        const UniqueFd pids_kept(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        ASSERT_TRUE(pids_in && pids_kept);
        const std::vector<std::string> args{"--stdout-to",  fifo.string(),          "--print-pid",
                                            "--grandchild", "--session-grandchild", "--sleep",
                                            "600000"};
        EitherChild child = start_either(args, terminal, true);
        const pid_t supervisor = child.pid();
        const std::vector<testing::WatchedProcess> run = watched(read_pids(pids_in.get(), 3));
        ASSERT_EQ(run.size(), 3u) << "the tool and its helpers did not all start";
        ::kill(supervisor, SIGSTOP);
        ASSERT_TRUE(stopped_within(supervisor, kGenerous)) << "the supervisor did not stop";

        child.expect_ended_within_one_grace([&] { ::kill(supervisor, SIGKILL); });
        EXPECT_EQ(::kill(supervisor, 0), -1) << "the supervisor was not reaped";
        for (const auto& process : run) {
            EXPECT_TRUE(ended_or_killed(process))
                << "process " << process.pid() << " outlived a run whose supervisor was stopped";
        }
    }
    EXPECT_TRUE(children_of_this_process().empty());
}

// Reaps our children (adopted ones included) as they end, until none is left or the generous
// wait ends; whether none is left.
bool all_children_reaped() {
    const auto deadline = generous_deadline();
    auto left = children_of_this_process();
    while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
        for (pid_t pid : left) {
            (void)reap_adopted(pid);
        }
        left = children_of_this_process();
    }
    return left.empty();
}

// Until `pid`, a child of ours someone else is to reap, is gone; false once `deadline` passed.
bool reaped_by_someone_else(pid_t pid, SteadyInstant deadline = generous_deadline()) {
    while (std::chrono::steady_clock::now() < deadline) {
        if (::kill(pid, 0) != 0 && errno == ESRCH) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// A launcher that ends between a child's start and its reply leaves no child behind: the start
// fails, the child it started is ended and reaped (in a group of its own or in ours), and the next
// start runs.
TEST_F(ProcessTest, AChildWhoseLauncherEndedBeforeItsReplyIsEndedAndReaped) {
    for (auto [supervised, own_group] : {std::pair{false, false}, std::pair{false, true},
                                         std::pair{true, false}, std::pair{true, true}}) {
        SCOPED_TRACE(std::string(supervised ? "supervised" : "unsupervised") +
                     (own_group ? ", in a group of its own" : ", in our group"));
        SpawnOptions options = fake_options({"--sleep", "600000"});
        options.die_with_parent = supervised;
        options.new_process_group = own_group;
        process_detail::end_launcher_after_next_start_for_testing();
        auto lost = spawn_process(options);
        EXPECT_FALSE(lost) << "a start without a reply counted as a start";
        if (supervised) {
            // The killed supervisor's tool, if it had started one, dies with it and comes to this
            // process (a child subreaper) to be reaped.
            EXPECT_TRUE(testing::all_children_ended_within(kGenerous))
                << "left running: " << testing::children_of(::getpid()).size() << " children";
        } else {
            EXPECT_TRUE(testing::came_true_within([] { return children_of_this_process().empty(); },
                                                  kGenerous))
                << "left running: " << testing::children_of(::getpid()).size() << " children";
        }
        EXPECT_TRUE(run_with_deadline(fake_options({"--exit", "0"}), std::nullopt, kGenerous, 16));
    }
}

// Children let run on without an owner (a browser, a settings window) are not ended by the
// release, and are reaped when they end by the one reaper: no thread each.
TEST_F(ProcessTest, ReleasedChildrenRunOnAndTheOneReaperReapsThem) {
    std::vector<pid_t> released;
    const std::size_t threads_before = testing::own_thread_count();
    for (int i = 0; i < 8; ++i) {
        auto child = spawn_process(fake_options({"--sleep", "600000"}));
        ASSERT_TRUE(child) << child.error();
        released.push_back(child->pid());
        release_child(std::move(*child));
    }
    EXPECT_LE(testing::own_thread_count(), threads_before + 1) << "a thread for each child";
    for (pid_t pid : released) {
        EXPECT_EQ(::kill(pid, 0), 0) << "child " << pid << " did not run on";
        ::kill(pid, SIGKILL);
    }
    // One wait for all of them: a reaper that never comes fails the test within it.
    const auto deadline = generous_deadline();
    for (pid_t pid : released) {
        EXPECT_TRUE(reaped_by_someone_else(pid, deadline))
            << "child " << pid << " was never reaped";
    }
}

// A child the kernel holds in a read that never answers (state D, where SIGKILL waits too): its
// end returns within the grace, and it is reaped once it ends, without its owner.
TEST_F(ProcessTest, EndingAChildReturnsWithinTheGraceWhenTheKernelHoldsIt) {
    if (const testing::HungFile probe; !probe.unavailable().empty()) {
        GTEST_SKIP() << probe.unavailable();
    }
    enum class Kind { supervised_over_pipes, supervised_on_a_terminal, unsupervised };
    for (Kind kind :
         {Kind::supervised_over_pipes, Kind::supervised_on_a_terminal, Kind::unsupervised}) {
        SCOPED_TRACE(kind == Kind::unsupervised            ? "unsupervised"
                     : kind == Kind::supervised_over_pipes ? "supervised, over pipes"
                                                           : "supervised, on a terminal");
        std::optional<testing::HungFile> hung(std::in_place);
        const std::vector<std::string> args{"--read", hung->path().string()};
        EitherChild child =
            start_either(args, kind == Kind::supervised_on_a_terminal, kind != Kind::unsupervised);
        const pid_t pid = child.pid();
        ASSERT_TRUE(hung->read_held_within(kGenerous)) << "the tool's read did not arrive";

        child.expect_ended_within_one_grace([&] { hung->release(); });
        if (kind == Kind::unsupervised) {
            // The child itself is held (a supervised one's tool is).
            EXPECT_EQ(::kill(pid, 0), 0) << "the end returned only once the held child had gone";
        }
        // The file system goes: the held read ends, and the child with it.
        hung.reset();
        EXPECT_TRUE(reaped_by_someone_else(pid))
            << "child " << pid << " outlived its end and was never reaped";
    }
    // A supervised tool held there was the supervisor's; it came to us when that was killed.
    EXPECT_TRUE(all_children_reaped());
}

// A descriptor of a file whose file system stopped answering, held open as a reader of ours
// would hold it; the file system goes first, so that closing it never waits.
class HeldOpen {
public:
    explicit HeldOpen(testing::HungFile& fs)
        : fs_(fs), fd_(::open(fs.path().c_str(), O_RDONLY | O_CLOEXEC)) {}
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    ~HeldOpen() { fs_.release(); }
    bool valid() const { return fd_.valid(); }

private:
    testing::HungFile& fs_;
    UniqueFd fd_;
};

// Starts `options` as a child over pipes, or on a terminal, on another thread; the start's error
// text, empty when it started (the child is then ended). Fails, and lets the file system go so
// that nothing waits for ever, when the start does not answer within `bound`.
std::string start_answering_within(const SpawnOptions& options, bool terminal,
                                   testing::HungFile& fs, std::chrono::milliseconds bound) {
    auto starting = std::async(std::launch::async, [&]() -> std::string {
        if (terminal) {
            PtySpawnOptions pty{options.program, options.args, options.env, options.cwd,
                                options.start_limit};
            auto child = spawn_pty_process(pty);
            return child ? std::string() : child.error();
        }
        auto child = spawn_process(options);
        return child ? std::string() : child.error();
    });
    const bool answered = starting.wait_for(bound) == std::future_status::ready;
    EXPECT_TRUE(answered) << "the start (its limit " << options.start_limit.count()
                          << " ms) did not answer within " << bound.count() << " ms";
    if (!answered) {
        fs.release();
    }
    return starting.get();
}

// As start_answering_within, bound to the start's limit and one grace.
std::string start_answering_in_time(const SpawnOptions& options, bool terminal,
                                    testing::HungFile& fs) {
    return start_answering_within(options, terminal, fs, options.start_limit + kOneGraceWithRoom);
}

// Whatever a starting child waits on, a file system that stopped answering included, the start
// answers within its limit and one grace: nothing before the program runs holds the starting
// thread, and a child that failed is not waited for past the grace either.
TEST_F(ProcessTest, AStartAnswersWithinItsLimitWhateverTheChildWaitsOn) {
    if (const testing::HungFile probe; !probe.unavailable().empty()) {
        GTEST_SKIP() << probe.unavailable();
    }
    enum class Waits { on_our_open_file, on_its_program_file, on_its_working_folder };
    struct Case {
        std::string name;
        Waits waits;
        bool supervised;
        bool terminal;
        bool missing_program; // fails at once; its end waits on our open file
    };
    const std::vector<Case> cases{
        {"our open file, unsupervised", Waits::on_our_open_file, false, false, false},
        {"our open file, supervised", Waits::on_our_open_file, true, false, false},
        {"our open file, on a terminal", Waits::on_our_open_file, true, true, false},
        {"our open file, a missing program", Waits::on_our_open_file, false, false, true},
        {"its program file, unsupervised", Waits::on_its_program_file, false, false, false},
        {"its program file, supervised", Waits::on_its_program_file, true, false, false},
        {"its working folder, unsupervised", Waits::on_its_working_folder, false, false, false},
        {"its working folder, on a terminal", Waits::on_its_working_folder, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::HungFile hung;
        std::optional<HeldOpen> held;
        SpawnOptions options = fake_options({"--exit", "0"});
        options.start_limit = 500ms;
        options.new_process_group = true;
        options.die_with_parent = c.supervised;
        options.pipe_stdout = true;
        if (c.waits == Waits::on_our_open_file) {
            held.emplace(hung);
            ASSERT_TRUE(held->valid()) << "the file could not be opened";
        } else if (c.waits == Waits::on_its_program_file) {
            options.program = hung.path();
        } else {
            options.cwd = hung.folder();
        }
        testing::TempDir elsewhere;
        if (c.missing_program) {
            options.program = elsewhere / "missing";
        }
        hung.stop_answering();

        const std::string error = start_answering_in_time(options, c.terminal, hung);
        if (c.missing_program) {
            EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
        } else if (c.waits == Waits::on_our_open_file) {
            // The child never holds our descriptor, so nothing of its start waits on it.
            EXPECT_EQ(error, "");
        } else {
            EXPECT_EQ(error, process_detail::start_timed_out_text(options.program, 500ms));
        }
    }
    // Children the kernel held end as their file systems go; a supervised tool came to us when
    // its supervisor was killed.
    EXPECT_TRUE(all_children_reaped());
}

// What /proc/<pid>/stat says, read on a thread of its own: none when the read did not answer
// within the generous wait (a process held in its exec with a file of a file system that stopped
// answering blocks every such read, `ps` and `top` included) or the process has gone.
std::optional<std::string> stat_within_bound(pid_t pid) {
    auto reading = std::make_shared<std::promise<std::string>>();
    auto read = reading->get_future();
    std::thread([pid, reading] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        reading->set_value(line);
    }).detach(); // a read held for ever keeps its thread, not the test
    if (read.wait_for(kGenerous) != std::future_status::ready) {
        return std::nullopt;
    }
    return read.get();
}

// Every child of this process (launchers included) answers a read of its /proc/<pid>/stat.
void expect_every_child_readable() {
    for (pid_t pid : testing::children_of(::getpid())) {
        const auto stat = stat_within_bound(pid);
        EXPECT_TRUE(stat) << "reading /proc/" << pid << "/stat did not answer";
    }
}

// While we hold a file of a file system that stopped answering (Cursor's database there, say),
// every kind of child starts, runs and ends as always: none holds that file, so none waits on it
// in its exec, and nothing of ours makes a reader of /proc wait.
TEST_F(ProcessTest, ChildrenStartWhileWeHoldAFileOfAFileSystemThatStoppedAnswering) {
    testing::HungFile hung;
    if (!hung.unavailable().empty()) {
        GTEST_SKIP() << hung.unavailable();
    }
    HeldOpen held(hung);
    ASSERT_TRUE(held.valid()) << "the file could not be opened";
    hung.stop_answering();
    enum class Kind { unsupervised, supervised, on_a_terminal };
    for (Kind kind : {Kind::unsupervised, Kind::supervised, Kind::on_a_terminal}) {
        SCOPED_TRACE(kind == Kind::unsupervised ? "unsupervised"
                     : kind == Kind::supervised ? "supervised"
                                                : "on a terminal");
        // One that runs until ended, and one that exits on its own with code 3.
        EitherChild running = start_either({"--sleep", "600000"}, kind == Kind::on_a_terminal,
                                           kind != Kind::unsupervised);
        EitherChild exiting =
            start_either({"--exit", "3"}, kind == Kind::on_a_terminal, kind != Kind::unsupervised);
        expect_every_child_readable();
        int status = 0;
        if (exiting.on_terminal) {
            auto collected = exiting.on_terminal->collect();
            ASSERT_TRUE(collected) << collected.error();
            status = *collected;
        } else {
            status = wait_status(*exiting.over_pipes);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
        running.expect_ended_within_one_grace([&] { hung.release(); });
        expect_every_child_readable();
    }
    EXPECT_TRUE(children_of_this_process().empty());
}

// Every process below this one (children, theirs, and so on; its launchers aside), as the kernel
// lists them: only children files are read, which a process held in its exec does not block.
std::vector<pid_t> processes_below_this_process() {
    std::vector<pid_t> all;
    for (pid_t child : children_of_this_process()) {
        all.push_back(child);
        process_tree_walk::ProcessesBelow below;
        (void)below.read(child);
        for (std::size_t i = 0; i < below.size(); ++i) {
            all.push_back(below[i]);
        }
    }
    std::sort(all.begin(), all.end());
    return all;
}

// How many of `pids` the kernel holds in uninterruptible sleep (state D), as /proc/<pid>/status
// says: unlike stat, it answers for a process held in its exec.
std::size_t held_in_the_kernel(const std::vector<pid_t>& pids) {
    std::size_t held = 0;
    for (pid_t pid : pids) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("State:")) {
                held += line.find("D (disk sleep)") != std::string::npos ? 1 : 0;
            }
        }
    }
    return held;
}

// A start that timed out because its program's file system stopped answering leaves one process
// the kernel holds: the child itself, or a supervised child's tool, held below its supervisor,
// which stays ours until that tool has gone. Until then every new start of the same program,
// however it is started, fails at once with the text, naming the program and how long it has not
// started (not the limit of the start refused), and starts no process more. Other programs start
// meanwhile.
TEST_F(ProcessTest, AStartOfAProgramWhoseEarlierStartIsStillHeldFailsAtOnce) {
    if (const testing::HungFile probe; !probe.unavailable().empty()) {
        GTEST_SKIP() << probe.unavailable();
    }
    enum class Kind { unsupervised, supervised, on_a_terminal };
    for (Kind kind : {Kind::unsupervised, Kind::supervised, Kind::on_a_terminal}) {
        SCOPED_TRACE(kind == Kind::unsupervised ? "unsupervised"
                     : kind == Kind::supervised ? "supervised"
                                                : "on a terminal");
        const bool terminal = kind == Kind::on_a_terminal;
        testing::HungFile hung;
        hung.stop_answering();
        SpawnOptions options = fake_options({});
        options.program = hung.path();
        options.die_with_parent = kind != Kind::unsupervised;
        options.start_limit = 500ms;
        const auto first_began = std::chrono::steady_clock::now();
        const std::string first = start_answering_in_time(options, terminal, hung);
        ASSERT_EQ(first, "The program \"" + hung.path().string() +
                             "\" has not started after 0.5 s. The drive or network share it is on "
                             "may have stopped responding.");
        const std::vector<pid_t> held_child = children_of_this_process();
        ASSERT_EQ(held_child.size(), 1u) << "the held start left no child of ours, or more";
        const std::vector<pid_t> held = processes_below_this_process();
        EXPECT_TRUE(
            testing::came_true_within([&] { return held_in_the_kernel(held) == 1; }, kGenerous))
            << "not one process held by the file system among the " << held.size()
            << " below this one";
        if (kind != Kind::unsupervised) {
            // The supervisor kept for the held tool is not held itself: `ps` and `top` read it.
            EXPECT_TRUE(stat_within_bound(held_child.front()))
                << "reading the supervisor's /proc/<pid>/stat did not answer";
        }

        // A limit no test waits for: only a start that fails at once answers in time.
        options.start_limit = 3600s;
        for (int again = 0; again < 9; ++again) {
            const std::string error = start_answering_within(options, terminal, hung, kGenerous);
            const auto held_at_most =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - first_began)
                    .count();
            // How long the first start has been held: from its limit to the time since it began.
            const std::regex held_text("The program \"" + hung.path().string() +
                                       "\" has not started after ([0-9.]+) s\\. The drive or "
                                       "network share it is on may have stopped responding\\.");
            std::smatch held_for;
            ASSERT_TRUE(std::regex_match(error, held_for, held_text))
                << "start " << again + 2 << ": " << error;
            EXPECT_GE(std::stod(held_for[1]), 0.5) << error;
            EXPECT_LE(std::stod(held_for[1]), held_at_most) << error;
        }
        EXPECT_EQ(processes_below_this_process(), held) << "a held program started again";
        EXPECT_TRUE(run_with_deadline(fake_options({"--exit", "0"}), std::nullopt, kGenerous, 16));

        // The file system goes, the held start ends and is reaped: the program is tried again (it
        // is gone with its file system).
        hung.release();
        EXPECT_TRUE(reaped_by_someone_else(held_child.front()))
            << "the held start was never reaped";
        options.start_limit = kGenerous;
        const auto deadline = generous_deadline();
        std::string after;
        do {
            after = start_answering_within(options, terminal, hung, kGenerous + kOneGraceWithRoom);
        } while (after.find("has not started") != std::string::npos &&
                 std::chrono::steady_clock::now() < deadline);
        EXPECT_EQ(after.find("has not started"), std::string::npos) << after;
    }
    EXPECT_TRUE(all_children_reaped());
}

// A start that timed out (its working folder's file system stopped answering) has its child ended
// (killed, though the kernel holds it) and, once the kernel lets it go, reaped: by us, not by the
// test.
TEST_F(ProcessTest, AChildWhoseStartTimedOutIsEndedAndReaped) {
    testing::HungFile hung;
    if (!hung.unavailable().empty()) {
        GTEST_SKIP() << hung.unavailable();
    }
    hung.stop_answering();
    SpawnOptions options = fake_options({"--exit", "0"});
    options.cwd = hung.folder();
    options.start_limit = 500ms;
    const std::string error = start_answering_in_time(options, false, hung);
    ASSERT_EQ(error, process_detail::start_timed_out_text(options.program, 500ms));
    const std::vector<pid_t> held = children_of_this_process();
    ASSERT_EQ(held.size(), 1u);
    const pid_t child = held.front();

    // Killed: SIGKILL waits for it, as the kernel holds it in the folder's lookup.
    std::ifstream status("/proc/" + std::to_string(child) + "/status");
    bool killed = false;
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigPnd:") || line.starts_with("ShdPnd:")) {
            const auto pending =
                std::stoull(line.substr(line.find_first_not_of(" \t", 7)), nullptr, 16);
            killed = killed || (pending & (1ULL << (SIGKILL - 1))) != 0;
        }
    }
    EXPECT_TRUE(killed) << "the child of a start that timed out was not ended";
    hung.release();
    EXPECT_TRUE(reaped_by_someone_else(child)) << "the child of a start that timed out "
                                               << "was never reaped";
}

// A launcher that stops answering (stopped) is ended at the start's limit, failing that start; one
// that has died is found gone as a start is handed over, and the start goes on. Either way the
// next start goes to its spare, which it made before, so that no launcher comes from us while we
// may hold a file whose close would wait.
TEST_F(ProcessTest, ALauncherThatStopsAnsweringOrDiesIsReplacedByItsSpare) {
    for (int signal : {SIGSTOP, SIGKILL}) {
        SCOPED_TRACE(signal == SIGSTOP ? "stopped" : "killed");
        ASSERT_TRUE(run_with_deadline(fake_options({"--exit", "0"}), std::nullopt, kGenerous, 16));
        const std::vector<pid_t> before = process_detail::child_launcher_pids();
        ASSERT_EQ(before.size(), 3u) << "no spare launcher and reserve are kept";
        ASSERT_EQ(::kill(before[0], signal), 0);
        if (signal == SIGSTOP) {
            SpawnOptions options = fake_options({"--exit", "0"});
            options.start_limit = 500ms;
            auto stalled = spawn_process(options);
            ASSERT_FALSE(stalled);
            EXPECT_EQ(stalled.error(), process_detail::start_timed_out_text(kFake, 500ms));
        } else {
            // Dead, not yet reaped: the next start finds it gone before handing anything over.
            auto died = process_detail::check_exit(before[0], -1, generous_deadline());
            ASSERT_TRUE(died && died->status) << "the killed launcher did not end";
        }

        auto run = run_with_deadline(fake_options({"--exit", "4"}), std::nullopt, kGenerous, 16);
        ASSERT_TRUE(run && run->status) << (run ? "no status" : run.error());
        EXPECT_EQ(WEXITSTATUS(*run->status), 4);
        EXPECT_TRUE(reaped_by_someone_else(before[0])) << "the old launcher was not ended";
        const std::vector<pid_t> after = process_detail::child_launcher_pids();
        ASSERT_EQ(after.size(), 3u);
        EXPECT_EQ(after[0], before[1]) << "the spare did not take over";
    }
    EXPECT_TRUE(children_of_this_process().empty());
}

// A program started with its standard streams closed still gives every child its streams: the
// launcher it starts gets /dev/null in their place (and will not run without them, so that a
// descriptor handed to it never lands on one).
TEST_F(ProcessTest, AProgramWithClosedStandardStreamsStillStartsChildren) {
    std::array<int, 2> report{};
    ASSERT_EQ(::pipe2(report.data(), O_CLOEXEC), 0);
    UniqueFd report_in(report[0]);
    UniqueFd report_out(report[1]);
    const pid_t host = ::fork();
    ASSERT_GE(host, 0);
    if (host == 0) {
        // A copy of this process that starts as a program started with its standard streams
        // closed: its launcher first.
        for (int stream = 0; stream <= 2; ++stream) {
            ::close(stream);
        }
        process_detail::start_child_launcher();
        SpawnOptions options = fake_options({"--print-fds"});
        options.pipe_stdout = true;
        auto run = run_with_deadline(options, std::nullopt, kGenerous, 4096);
        const std::string answer =
            run ? (run->out ? run->out->bytes : run->out.error()) : run.error();
        (void)!::write(report_out.get(), answer.data(), answer.size());
        ::_exit(0);
    }
    report_out.reset();
    auto answer = read_pipe_to_end(report_in.get(), 4096);
    int host_status = 0;
    ASSERT_EQ(::waitpid(host, &host_status, 0), host);
    reap_adopted_launchers();
    ASSERT_TRUE(answer) << answer.error();
    const auto fds = nlohmann::json::parse(answer->bytes, nullptr, false);
    ASSERT_FALSE(fds.is_discarded()) << answer->bytes;
    EXPECT_EQ(fds.value("0", ""), "/dev/null") << answer->bytes;
    EXPECT_TRUE(fds.value("1", "").starts_with("pipe:")) << answer->bytes;
    EXPECT_EQ(fds.value("2", ""), "/dev/null") << answer->bytes;
}

TEST_F(ProcessTest, WhatAToolLeftEndsWhenItExitsOnItsOwn) {
    for (bool own_group : {false, true}) {
        SCOPED_TRACE(own_group ? "in a group of its own" : "in our group");
        // Once its helpers run, the tool exits with code 5 when told to (SIGUSR2).
        SpawnOptions options =
            fake_options({"--on-signal", std::to_string(SIGUSR2), "5", "--print-pid",
                          "--grandchild", "--session-grandchild", "--sleep", "600000"});
        options.new_process_group = own_group;
        options.die_with_parent = true;
        options.pipe_stdout = true;
        ChildProcess child = spawn_fake(options);
        const std::vector<pid_t> run = read_pids(child.stdout_fd(), 3);
        ASSERT_EQ(run.size(), 3u) << "the tool's helpers did not start";
        const pid_t tool = run.front();
        const std::vector<testing::WatchedProcess> helpers = watched({run.begin() + 1, run.end()});
        ASSERT_EQ(::kill(tool, SIGUSR2), 0);
        // Observed, not ended by us: the tool's exit alone ends its helpers.
        auto exited = child.wait_exit_until(generous_deadline());
        ASSERT_TRUE(exited && *exited);
        EXPECT_TRUE(WIFEXITED(**exited) && WEXITSTATUS(**exited) == 5);
        for (const auto& helper : helpers) {
            EXPECT_TRUE(ended_or_killed(helper))
                << "helper " << helper.pid() << " outlived the tool";
        }
        EXPECT_EQ(WEXITSTATUS(wait_status(child)), 5);
    }
    EXPECT_TRUE(children_of_this_process().empty());
}

TEST_F(ProcessTest, TheSupervisorEndsTheRunOnlyWhenWeAskAndLeavesOtherSignalsToTheTool) {
    // The tool exits with its own code on the signal it expects; the supervisor passes that on.
    enum class Sender { tool_to_its_group, stranger_to_the_group };
    struct Case {
        std::string name;
        Sender sender;
        int signal;
    };
    const std::vector<Case> cases{
        {"the tool's `kill 0` with SIGTERM", Sender::tool_to_its_group, SIGTERM},
        {"the tool's `kill 0` with SIGUSR1", Sender::tool_to_its_group, SIGUSR1},
        {"the tool's `kill 0` with SIGALRM", Sender::tool_to_its_group, SIGALRM},
        {"a session's SIGTERM to the whole group", Sender::stranger_to_the_group, SIGTERM},
    };
    constexpr int kToolsOwnCode = 42;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"--on-signal", std::to_string(c.signal),
                                      std::to_string(kToolsOwnCode), "--print-pid"};
        if (c.sender == Sender::tool_to_its_group) {
            args.insert(args.end(), {"--signal-group", std::to_string(c.signal)});
        }
        args.insert(args.end(), {"--sleep", "600000"});
        SpawnOptions options = fake_options(args);
        options.new_process_group = true;
        options.die_with_parent = true;
        options.pipe_stdout = true;
        ChildProcess child = spawn_fake(options);
        ASSERT_EQ(read_pids(child.stdout_fd(), 1).size(), 1u) << "the tool did not start";
        if (c.sender == Sender::stranger_to_the_group) {
            testing::signal_from_a_stranger(-child.pid(), c.signal);
        }
        const int status = wait_status(child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kToolsOwnCode)
            << "wait status " << status << ": the supervisor took a signal that was not ours";
    }
    EXPECT_TRUE(children_of_this_process().empty());
}

TEST_F(ProcessTest, AHangUpOfTheTerminalReachesTheTool) {
    auto child = spawn_pty_process({kFake, {"--sleep", "600000"}, environment_snapshot(), {}});
    ASSERT_TRUE(child) << child.error();
    child->close_terminal();
    auto exited = child->wait_exit_until(generous_deadline());
    ASSERT_TRUE(exited) << exited.error();
    EXPECT_TRUE(*exited) << "the tool did not get the hang-up";
    if (*exited) {
        auto status = child->collect();
        ASSERT_TRUE(status) << status.error();
        EXPECT_TRUE(killed_by(*status, SIGHUP)) << *status;
    }
}

// Runs in a copy of this test program that has a library preloaded which makes the kernel refuse
// execveat with EACCES, as a seccomp profile or an allow-list of programs refuses the in-memory
// supervisor.
constexpr const char* kUnderRefusal = "TESSALINE_TEST_SUPERVISOR_REFUSED";

bool under_refusal() {
    return std::getenv(kUnderRefusal) != nullptr;
}

struct CopyRun {
    int status = 0;
    std::string out;
    std::string err;
};

// Runs `test` alone in a copy of this program with `library` preloaded, and `marker` set when
// given.
CopyRun run_in_copy(const std::string& test, const char* library, const char* marker) {
    SpawnOptions options;
    options.program = std::filesystem::read_symlink("/proc/self/exe");
    options.args = {"--gtest_filter=ProcessTest." + test};
    options.env = environment_snapshot();
    env_set(options.env, "LD_PRELOAD", library);
    if (marker != nullptr) {
        env_set(options.env, marker, "1");
    }
    // A sanitizer build wants its runtime first; the stand-in does not mind.
    env_set(options.env, "ASAN_OPTIONS", "verify_asan_link_order=0");
    options.pipe_stdout = options.pipe_stderr = true;
    ChildProcess copy = spawn_fake(options);
    auto reading_err = std::async(std::launch::async, [&] {
        auto read = read_pipe_to_end(copy.stderr_fd(), 1 << 20);
        return read ? read->bytes : read.error();
    });
    auto out = read_pipe_to_end(copy.stdout_fd(), 1 << 20);
    CopyRun run;
    if (reading_err.wait_for(kGenerous) != std::future_status::ready) {
        ADD_FAILURE() << "the copy's standard error did not end";
        copy.end();
    }
    run.err = reading_err.get();
    run.out = out ? out->bytes : out.error();
    run.status = wait_status(copy);
    return run;
}

// Runs `test` alone in a copy of this program where the system refuses the supervisor.
CopyRun run_under_refusal(const std::string& test) {
    return run_in_copy(test, TESSALINE_REFUSE_EXEC_LIBRARY, kUnderRefusal);
}

// The copy's result as this test's: a failure in it fails here, a skip there skips here.
void expect_copy_passed(const CopyRun& run) {
    if (const auto skipped = testing::skip_reason_in(run.out)) {
        GTEST_SKIP() << *skipped;
    }
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.out << run.err;
}

TEST_F(ProcessTest, ARefusedSupervisorStillRunsTheProgram) {
    if (under_refusal()) {
        // The copy: every way a supervised child starts still runs the program, and it still
        // ends with its run.
        auto run = run_with_deadline(fake_options({"--out", "ran", "--exit", "3"}), std::nullopt,
                                     kGenerous, 64);
        ASSERT_TRUE(run) << run.error();
        ASSERT_TRUE(run->status && run->out);
        EXPECT_EQ(WEXITSTATUS(*run->status), 3);
        EXPECT_EQ(run->out->bytes, "ran");

        SpawnOptions options = fake_options({"--sleep", "600000"});
        options.new_process_group = options.die_with_parent = true;
        ChildProcess child = spawn_fake(options);
        EXPECT_FALSE(child.supervised());
        child.kill_group();
        EXPECT_TRUE(killed_by(wait_status(child), SIGKILL));

        auto on_terminal = spawn_pty_process({kFake, {"--exit", "4"}, environment_snapshot(), {}});
        ASSERT_TRUE(on_terminal) << on_terminal.error();
        auto status = on_terminal->collect();
        ASSERT_TRUE(status) << status.error();
        EXPECT_EQ(WEXITSTATUS(*status), 4);
        return;
    }
    const CopyRun run = run_under_refusal("ARefusedSupervisorStillRunsTheProgram");
    expect_copy_passed(run);
    // One line says why children run without their supervisor, however many started.
    const std::string logged = "Child processes run without their supervisor";
    const auto first = run.err.find(logged);
    EXPECT_NE(first, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(logged, first + 1), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the system refused to run the supervisor (Permission denied)"),
              std::string::npos)
        << run.err;
}

// Without its supervisor the program still dies with the thread that started it, even one that
// ignores the supervisor's end signal: its death signal is SIGKILL.
TEST_F(ProcessTest, UnderARefusedSupervisorTheProgramDiesWithAKilledStarter) {
    if (!under_refusal()) {
        expect_copy_passed(
            run_under_refusal("UnderARefusedSupervisorTheProgramDiesWithAKilledStarter"));
        return;
    }
    std::array<int, 2> report{};
    ASSERT_EQ(::pipe2(report.data(), O_CLOEXEC), 0);
    UniqueFd report_in(report[0]);
    UniqueFd report_out(report[1]);
    const pid_t host = ::fork();
    ASSERT_GE(host, 0);
    if (host == 0) {
        start_tool_and_wait({"--ignore-term", "--sleep", "600000"}, false, true, report_out.get());
    }
    report_out.reset();
    pid_t tool = -1;
    const bool told = ::read(report_in.get(), &tool, sizeof tool) == sizeof tool;
    ::kill(host, SIGKILL);
    int host_status = 0;
    ASSERT_EQ(::waitpid(host, &host_status, 0), host);
    ASSERT_TRUE(told && tool > 0) << "the tool did not start";
    // Without a supervisor the child is the program itself, and ours now as a child subreaper's.
    EXPECT_TRUE(killed_by(reap_adopted(tool), SIGKILL))
        << "the program outlived the thread that started it";
    if (::kill(tool, 0) == 0) {
        ::kill(tool, SIGKILL);
        (void)reap_adopted(tool);
    }
}

// Without its supervisor the program runs in the child itself: a program file on a file system
// that stopped answering holds that child in its exec, and still the start answers within its
// limit (the default one here) and the grace.
TEST_F(ProcessTest, UnderARefusedSupervisorAProgramOnAFileSystemThatStoppedAnsweringIsBounded) {
    if (!under_refusal()) {
        expect_copy_passed(run_under_refusal(
            "UnderARefusedSupervisorAProgramOnAFileSystemThatStoppedAnsweringIsBounded"));
        return;
    }
    testing::HungFile hung;
    if (!hung.unavailable().empty()) {
        GTEST_SKIP() << hung.unavailable();
    }
    hung.stop_answering();
    SpawnOptions options = fake_options({});
    options.program = hung.path();
    options.die_with_parent = true;
    const std::string error = start_answering_in_time(options, false, hung);
    EXPECT_EQ(error, process_detail::start_timed_out_text(options.program, 10s));
}

// Where the kernel cannot mark a range of descriptors close-on-exec (before Linux 5.11), each
// open descriptor is marked on its own: still nothing of ours reaches the program.
TEST_F(ProcessTest, NothingIsInheritedWhereTheKernelCannotMarkARangeCloseOnExec) {
    const CopyRun run = run_in_copy("StreamsArePipesOrDevNullAndNothingElseIsInherited",
                                    TESSALINE_OLD_CLOSE_RANGE_LIBRARY, nullptr);
    expect_copy_passed(run);
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

} // namespace
} // namespace tessaline
