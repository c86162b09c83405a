#include "support/process.h"
#include "support/process_setup.h"
#include "support/pty_process.h"

#include "fixtures/adopted_children.h"
#include "fixtures/hung_file.h"
#include "fixtures/process_tree.h"
#include "fixtures/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <future>
#include <iostream>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tessaline {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path kFake = TESSALINE_FAKE_BIN_DIR "/scripted_cli";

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

SpawnOptions fake_options(std::vector<std::string> args) {
    SpawnOptions options;
    options.program = kFake;
    options.args = std::move(args);
    options.env = environment_snapshot();
    return options;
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

// Processes whose parent is this test process. As a child subreaper it also adopts orphaned
// grandchildren, so anything a test left running or unreaped shows up here.
std::vector<pid_t> children_of_this_process() {
    std::vector<pid_t> children;
    DIR* proc = ::opendir("/proc");
    while (dirent* entry = ::readdir(proc)) {
        std::string name = entry->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::string stat = testing::read_file("/proc/" + name + "/stat");
        auto after_name = stat.rfind(')');
        if (after_name == std::string::npos) {
            continue;
        }
        char state = 0;
        int parent = 0;
        if (std::sscanf(stat.c_str() + after_name + 1, " %c %d", &state, &parent) == 2 &&
            parent == ::getpid()) {
            children.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    ::closedir(proc);
    return children;
}

std::optional<int> reap_adopted(pid_t pid) {
    return testing::reap_adopted(pid, kGenerous);
}

// Whether `pid` ends within the generous wait, whoever reaps it; when it does not, it is killed
// (and reaped when it came to us) so that no test leaves it behind.
bool ended_or_killed(pid_t pid) {
    if (testing::ended_within(pid, kGenerous)) {
        return true;
    }
    ::kill(pid, SIGKILL);
    (void)reap_adopted(pid);
    return false;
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
        EXPECT_TRUE(children_of_this_process().empty());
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

// A supervised tool that cannot be ended the usual way: its supervisor stopped, or the tool
// itself held by the kernel in a read that never answers (state D, where SIGKILL waits too).
TEST_F(ProcessTest, EndingAChildReturnsWithinTheGraceWhateverTheChildDoes) {
    enum class Stuck { stopped_supervisor, tool_in_state_d };
    struct Case {
        std::string name;
        Stuck stuck;
        bool terminal;
    };
    const std::vector<Case> cases{
        {"stopped supervisor, over pipes", Stuck::stopped_supervisor, false},
        {"stopped supervisor, on a terminal", Stuck::stopped_supervisor, true},
        {"tool in state D, over pipes", Stuck::tool_in_state_d, false},
        {"tool in state D, on a terminal", Stuck::tool_in_state_d, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<testing::HungFile> hung;
        std::vector<std::string> args{"--sleep", "600000"};
        if (c.stuck == Stuck::tool_in_state_d) {
            hung.emplace();
            if (!hung->unavailable().empty()) {
                std::cout << "skipped (" << c.name << "): " << hung->unavailable() << "\n";
                continue;
            }
            args = {"--read", hung->path().string()};
        }
        std::optional<ChildProcess> over_pipes;
        std::optional<PtyProcess> on_terminal;
        pid_t supervisor = -1;
        if (c.terminal) {
            auto child = spawn_pty_process({kFake, args, environment_snapshot(), std::nullopt});
            ASSERT_TRUE(child) << child.error();
            supervisor = child->pid();
            on_terminal.emplace(std::move(*child));
        } else {
            SpawnOptions options = fake_options(args);
            options.new_process_group = true;
            options.die_with_parent = true;
            over_pipes.emplace(spawn_fake(options));
            supervisor = over_pipes->pid();
        }
        if (c.stuck == Stuck::stopped_supervisor) {
            ::kill(supervisor, SIGSTOP);
            ASSERT_TRUE(stopped_within(supervisor, kGenerous)) << "the supervisor did not stop";
        } else {
            ASSERT_TRUE(hung->read_held_within(kGenerous)) << "the tool's read did not arrive";
        }

        auto ending = std::async(std::launch::async, [&] {
            if (on_terminal) {
                on_terminal->end();
            } else {
                over_pipes->end();
            }
        });
        const bool returned = ending.wait_for(kGenerous) == std::future_status::ready;
        EXPECT_TRUE(returned) << "ending the child waited for a supervisor that cannot finish";
        if (!returned) {
            ::kill(supervisor, SIGKILL);
            hung.reset();
        }
        ending.get();
        // The supervisor was killed and reaped; a tool in state D ends once its file system
        // goes, and comes to us.
        EXPECT_EQ(::kill(supervisor, 0), -1);
        hung.reset();
    }
    const auto deadline = generous_deadline();
    auto left = children_of_this_process();
    while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
        for (pid_t pid : left) {
            (void)reap_adopted(pid);
        }
        left = children_of_this_process();
    }
    EXPECT_TRUE(left.empty());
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
        std::vector<pid_t> helpers = read_pids(child.stdout_fd(), 3);
        ASSERT_EQ(helpers.size(), 3u) << "the tool's helpers did not start";
        const pid_t tool = helpers.front();
        helpers.erase(helpers.begin());
        ASSERT_EQ(::kill(tool, SIGUSR2), 0);
        // Observed, not ended by us: the tool's exit alone ends its helpers.
        auto exited = child.wait_exit_until(generous_deadline());
        ASSERT_TRUE(exited && *exited);
        EXPECT_TRUE(WIFEXITED(**exited) && WEXITSTATUS(**exited) == 5);
        for (pid_t helper : helpers) {
            EXPECT_TRUE(ended_or_killed(helper)) << "helper " << helper << " outlived the tool";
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

// Runs in a copy of this test program that has a library preloaded which makes execveat fail with
// EACCES, as a seccomp profile or an allow-list of programs refuses the in-memory supervisor.
constexpr const char* kUnderRefusal = "TESSALINE_TEST_SUPERVISOR_REFUSED";

TEST_F(ProcessTest, ARefusedSupervisorStillRunsTheProgram) {
    if (std::getenv(kUnderRefusal) != nullptr) {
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
    SpawnOptions options;
    options.program = std::filesystem::read_symlink("/proc/self/exe");
    options.args = {"--gtest_filter=ProcessTest.ARefusedSupervisorStillRunsTheProgram"};
    options.env = environment_snapshot();
    env_set(options.env, "LD_PRELOAD", TESSALINE_REFUSE_EXEC_LIBRARY);
    env_set(options.env, kUnderRefusal, "1");
    // A sanitizer build wants its runtime first; the stand-in does not mind.
    env_set(options.env, "ASAN_OPTIONS", "verify_asan_link_order=0");
    options.pipe_stdout = options.pipe_stderr = true;
    ChildProcess copy = spawn_fake(options);
    std::string err;
    auto reading_err = std::async(std::launch::async, [&] {
        auto read = read_pipe_to_end(copy.stderr_fd(), 1 << 20);
        return read ? read->bytes : read.error();
    });
    auto out = read_pipe_to_end(copy.stdout_fd(), 1 << 20);
    ASSERT_EQ(reading_err.wait_for(kGenerous), std::future_status::ready);
    err = reading_err.get();
    const int status = wait_status(copy);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (out ? out->bytes : out.error()) << err;
    // One line says why children run without their supervisor, however many started.
    const std::string logged = "Child processes run without their supervisor";
    const auto first = err.find(logged);
    EXPECT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find(logged, first + 1), std::string::npos) << err;
    EXPECT_NE(err.find("the system refused to run the supervisor (Permission denied)"),
              std::string::npos)
        << err;
}

} // namespace
} // namespace tessaline
