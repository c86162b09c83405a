// The child launcher's ways round what goes wrong, with real children: launchers that ended, a
// spare that comes late, a launcher started afresh, every start in its memory held, and a system
// that will not run a program from memory.

#include "support/launcher_protocol.h"
#include "support/process.h"
#include "support/process_detail.h"
#include "support/process_setup.h"
#include "support/pty_process.h"
#include "support/supervisor_protocol.h"

#include "fixtures/adopted_children.h"
#include "fixtures/hung_file.h"
#include "fixtures/process_tree.h"
#include "fixtures/scripted_cli.h"
#include "fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tessaline {
namespace {

using namespace std::chrono_literals;
namespace lp = launcher_protocol;

using testing::fake_options;
using testing::kFake;

// Room for waits that should end at once, so that a loaded machine never fails a test.
constexpr auto kGenerous = 60s;

// The exit code and output of the fake run with `args` to its end, or why it did not run.
std::expected<std::pair<int, std::string>, std::string> run_fake(const SpawnOptions& options) {
    auto run = run_with_deadline(options, std::nullopt, kGenerous, 4096);
    if (!run) {
        return std::unexpected(run.error());
    }
    if (!run->status || !WIFEXITED(*run->status) || !run->out) {
        return std::unexpected("it did not exit by itself");
    }
    return std::pair{WEXITSTATUS(*run->status), run->out->bytes};
}

std::vector<pid_t> launchers() {
    return process_detail::child_launcher_pids();
}

// Kills our child launcher `pid` and waits until it has ended, unreaped: the next start finds it
// gone before it hands anything over.
void kill_launcher(pid_t pid) {
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    auto ended = process_detail::check_exit(pid, -1, std::chrono::steady_clock::now() + kGenerous);
    ASSERT_TRUE(ended && ended->status) << "the killed launcher " << pid << " did not end";
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class ChildLauncher : public ::testing::Test {
protected:
    void SetUp() override {
        prepare_process(); // the first launcher, and those kept ready, as the program makes them
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    }
};

constexpr const char* kReserveTookOver =
    "The child launcher in use and its spare had ended; the reserve took over";
constexpr const char* kStartedHere = "Every child launcher had ended; a new one was started from "
                                     "Tessaline itself";

// Besides the launcher in use, its spare and a reserve are kept: with the one in use and its
// spare killed (the OOM killer, a user), the reserve takes over, so no launcher comes from us,
// whose exec would close what we hold. Only with every one gone does one come from us. Each case
// is logged once, however often it comes.
TEST_F(ChildLauncher, LaunchersThatEndedAreReplacedFromTheReserveAndOnlyThenFromUs) {
    ::testing::internal::CaptureStderr();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::vector<pid_t> before = launchers();
        ASSERT_EQ(before.size(), 3u) << "the one in use, its spare and the reserve";
        kill_launcher(before[0]);
        kill_launcher(before[1]);
        auto ran = run_fake(fake_options({"--out", "ran", "--exit", "4"}));
        ASSERT_TRUE(ran) << ran.error();
        EXPECT_EQ(*ran, (std::pair<int, std::string>{4, "ran"}));
        const std::vector<pid_t> after = launchers();
        ASSERT_EQ(after.size(), 3u) << "those kept ready were not made again";
        EXPECT_EQ(after[0], before[2]) << "the reserve did not take over";
    }
    for (pid_t launcher : launchers()) {
        kill_launcher(launcher);
    }
    auto ran = run_fake(fake_options({"--exit", "5"}));
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(ran->first, 5);
    EXPECT_EQ(launchers().size(), 3u);
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(logged, kReserveTookOver), 1u) << logged;
    EXPECT_EQ(count_of(logged, kStartedHere), 1u) << logged;
}

// A file of a file system that stopped answering, held open by us as a Cursor read holds its
// database there. The file system is let go before the file closes (declared before it), so that
// the close never waits.
struct StalledFile {
    UniqueFd held;
    testing::HungFile fs;
};

// Whether /proc/<pid>/stat of each of `pids` answers, as `ps` and `top` read it of every process
// (what a process held in its exec blocks), within the generous wait. The reads run on a thread
// left to itself, so that one that never answers holds that thread, not the test.
bool stats_answer(const std::vector<pid_t>& pids) {
    auto answered = std::make_shared<std::promise<void>>();
    auto all_read = answered->get_future();
    std::thread([pids, answered] {
        for (pid_t pid : pids) {
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            std::getline(stat, line);
        }
        answered->set_value();
    }).detach();
    return all_read.wait_for(kGenerous) == std::future_status::ready;
}

// While we hold a stalled file, the launcher in use and its spare are killed: the next start
// still answers with its program's output, and what `ps` reads of our processes answers too: no
// launcher came from us to be held in its exec on our file.
TEST_F(ChildLauncher, WithTheLauncherAndItsSpareKilledWhileWeHoldAStalledFileChildrenStillStart) {
    StalledFile stalled;
    if (!stalled.fs.unavailable().empty()) {
        GTEST_SKIP() << stalled.fs.unavailable();
    }
    stalled.held.reset(::open(stalled.fs.path().c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(stalled.held.valid()) << "the file could not be opened";
    stalled.fs.stop_answering();
    const std::vector<pid_t> before = launchers();
    ASSERT_EQ(before.size(), 3u);
    kill_launcher(before[0]);
    kill_launcher(before[1]);

    auto ran = run_fake(fake_options({"--out", "usage", "--exit", "0"}));
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(*ran, (std::pair<int, std::string>{0, "usage"}));
    std::vector<pid_t> ours = testing::children_of(::getpid()); // a launcher held there too
    for (pid_t launcher : launchers()) {
        ours.push_back(launcher);
    }
    EXPECT_TRUE(stats_answer(ours)) << "reading the stat of a process of ours waited";
}

// A spare is asked for without waiting and taken whenever its reply comes: a start with a limit
// of a millisecond or two, whose spare is not there yet when it is answered, leaves the launcher
// that answered it in use.
TEST_F(ChildLauncher, ALateSpareNeverEndsTheLauncherThatMadeIt) {
    // Fifty rounds, and on a machine too busy to answer any start within its 2 ms, as many more
    // as it takes to answer one (within a generous bound).
    int answered = 0;
    const auto give_up = std::chrono::steady_clock::now() + kGenerous;
    for (int round = 0; round < 50 || (answered == 0 && std::chrono::steady_clock::now() < give_up);
         ++round) {
        auto settled = run_fake(fake_options({"--exit", "0"})); // all three ready again
        ASSERT_TRUE(settled) << settled.error();
        const std::vector<pid_t> before = launchers();
        ASSERT_EQ(before.size(), 3u);
        // The spare takes over and is asked for a spare at once after its start.
        kill_launcher(before[0]);
        SpawnOptions options = fake_options({"--exit", "0"});
        options.start_limit = 2ms;
        auto child = spawn_process(options);
        if (!child) {
            continue; // not answered within its limit on a busy machine: that launcher is ended
        }
        ++answered;
        EXPECT_EQ(launchers().front(), before[1]) << "round " << round << ": the launcher that "
                                                  << "answered the start was ended";
        (void)child->wait_until(std::chrono::steady_clock::now() + kGenerous);
    }
    EXPECT_GT(answered, 0) << "no start was answered within 2 ms";
}

// The descriptor numbers open in `pid`, and what each is.
std::map<int, std::string> open_descriptors(pid_t pid) {
    std::map<int, std::string> open;
    const std::filesystem::path folder = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::error_code error;
        open[std::stoi(entry.path().filename().string())] =
            std::filesystem::read_symlink(entry.path(), error).string();
    }
    return open;
}

// What launcher `pid` holds above descriptor `last` once what a start of its own holds there has
// gone (the read end of a pipe the child's exec closes, which the launcher closes once it sees
// that, as soon as it runs again): none, or what it still held at `give_up`.
std::map<int, std::string> held_above(pid_t pid, int last, SteadyInstant give_up) {
    for (;;) {
        auto open = open_descriptors(pid);
        std::erase_if(open, [last](const auto& entry) { return entry.first <= last; });
        if (open.empty() || std::chrono::steady_clock::now() >= give_up) {
            return open;
        }
        std::this_thread::sleep_for(10ms);
    }
}

// A launcher started from us afresh (every one had ended) holds nothing of ours, not even a
// descriptor someone left without close-on-exec: only its streams, its connection and the
// supervisor's program.
TEST_F(ChildLauncher, ALauncherStartedAfreshHoldsNoneOfOurDescriptors) {
    std::array<int, 2> ends{};
    ASSERT_EQ(::pipe2(ends.data(), 0), 0); // as a library may leave one
    const UniqueFd read_end(ends[0]);
    const UniqueFd write_end(ends[1]);
    for (pid_t launcher : launchers()) {
        kill_launcher(launcher);
    }
    auto ran = run_fake(fake_options({"--exit", "0"}));
    ASSERT_TRUE(ran) << ran.error();
    const std::vector<pid_t> fresh = launchers();
    ASSERT_FALSE(fresh.empty());
    const auto give_up = std::chrono::steady_clock::now() + kGenerous;
    for (pid_t launcher : fresh) {
        for (const auto& [fd, what] : held_above(launcher, lp::kSupervisorImageFd, give_up)) {
            ADD_FAILURE() << "launcher " << launcher << " holds " << what << " at " << fd;
        }
    }
}

// The page where the kernel writes a started child's pid holds the last start's child until the
// next start clears it: a start that finds its launcher gone (and so no child of its own) leaves
// that child, or whoever has its pid now, alone.
TEST_F(ChildLauncher, AStartThatFindsItsLauncherGoneLeavesTheChildBeforeItAlone) {
    for (bool supervised : {false, true}) {
        SCOPED_TRACE(supervised ? "supervised" : "unsupervised");
        SpawnOptions options = fake_options({"--sleep", "600000"});
        options.new_process_group = true;
        options.die_with_parent = supervised;
        auto before = spawn_process(options);
        ASSERT_TRUE(before) << before.error();
        kill_launcher(launchers().front());

        auto ran = run_fake(fake_options({"--exit", "0"}));
        ASSERT_TRUE(ran) << ran.error();
        auto still = before->wait_exit_until(std::chrono::steady_clock::now());
        ASSERT_TRUE(still) << still.error();
        EXPECT_FALSE(*still) << "the child of the start before was ended";
        before->end();
    }
}

// Every start the launcher makes in its memory held before its exec (its folder on a file
// system that stopped answering): the next start is made from a copy of the launcher, and runs.
TEST_F(ChildLauncher, WithEveryStartInItsMemoryHeldTheLauncherStillStartsChildren) {
    std::optional<testing::HungFile> hung(std::in_place);
    if (!hung->unavailable().empty()) {
        GTEST_SKIP() << hung->unavailable();
    }
    hung->stop_answering();
    // A held start holds further starts of its program: each held one is another program.
    testing::TempDir programs;
    std::vector<std::future<std::expected<ChildProcess, std::string>>> held;
    for (std::size_t i = 0; i < lp::kStartsInMemory; ++i) {
        const auto program = programs / ("tool-" + std::to_string(i));
        std::filesystem::create_symlink(kFake, program);
        SpawnOptions options = fake_options({"--exit", "0"});
        options.program = program;
        options.cwd = hung->folder();
        options.start_limit = 1s;
        held.push_back(
            std::async(std::launch::async, [options] { return spawn_process(options); }));
    }
    for (auto& start : held) {
        ASSERT_EQ(start.wait_for(kGenerous), std::future_status::ready) << "a start did not answer";
        auto child = start.get();
        EXPECT_FALSE(child) << "a start in a folder that stopped answering ran";
    }
    auto ran = run_fake(fake_options({"--out", "ran", "--exit", "7"}));
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(*ran, (std::pair<int, std::string>{7, "ran"}));
    // The held ones end as their file system goes, and are reaped.
    hung.reset();
    EXPECT_TRUE(testing::all_children_ended_within(kGenerous)) << "a held start outlived its hold";
}

// What `ps` and `top` show of `pid` (its comm, which a process held in its exec does not block).
std::string shown_name(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// In `ps` and `top` each process of a start shows as what it is: the launcher as the launcher, a
// supervisor as a supervisor, and a child held before its program runs (its program on a file
// system that stopped answering) as that program, not as the process that started it.
TEST_F(ChildLauncher, EachProcessOfAStartShowsInPsAsWhatItIs) {
    for (pid_t launcher : launchers()) {
        EXPECT_EQ(shown_name(launcher), lp::kProcessName);
    }
    for (bool supervised : {false, true}) {
        SCOPED_TRACE(supervised ? "supervised" : "unsupervised");
        std::optional<testing::HungFile> hung(std::in_place);
        if (!hung->unavailable().empty()) {
            GTEST_SKIP() << hung->unavailable();
        }
        hung->stop_answering();
        SpawnOptions options = fake_options({});
        options.program = hung->path();
        options.die_with_parent = supervised;
        options.start_limit = kGenerous; // held until the file system goes
        auto starting = std::async(std::launch::async, [&] { return spawn_process(options); });
        ASSERT_TRUE(hung->read_held_within(kGenerous)) << "the program's start did not arrive";
        const std::vector<pid_t> children = testing::children_of(::getpid());
        ASSERT_EQ(children.size(), 1u);
        if (supervised) {
            EXPECT_EQ(shown_name(children[0]), supervisor_protocol::kProcessName);
            const std::vector<pid_t> tools = testing::children_of(children[0]);
            ASSERT_EQ(tools.size(), 1u);
            EXPECT_EQ(shown_name(tools[0]), hung->path().filename().string());
        } else {
            EXPECT_EQ(shown_name(children[0]), hung->path().filename().string());
        }
        hung.reset(); // the held exec fails, and the start with it
        EXPECT_FALSE(starting.get());
        EXPECT_TRUE(testing::all_children_ended_within(kGenerous)) << "the held start outlived it";
    }
}

// Set in a copy of this test program that runs where the system will not run a program from
// memory (vm.memfd_noexec=2 in a pid namespace of its own).
constexpr const char* kNoMemoryExec = "TESSALINE_TEST_NO_MEMORY_EXEC";

// Children of every kind start where the system refuses to run a program from an in-memory file:
// the launcher runs in a copy of us made for it, the program runs without its supervisor, and
// each is said once.
TEST_F(ChildLauncher, ChildrenStartWhereTheSystemRefusesToRunAProgramFromMemory) {
    if (std::getenv(kNoMemoryExec) != nullptr) {
        std::ifstream setting("/proc/sys/vm/memfd_noexec");
        std::string value;
        std::getline(setting, value);
        ASSERT_EQ(value, "2");
        for (int round = 0; round < 2; ++round) {
            auto ran = run_fake(fake_options({"--out", "ran", "--exit", "3"}));
            ASSERT_TRUE(ran) << ran.error();
            EXPECT_EQ(*ran, (std::pair<int, std::string>{3, "ran"}));
            SpawnOptions options = fake_options({"--sleep", "600000"});
            options.new_process_group = options.die_with_parent = true;
            auto child = spawn_process(options);
            ASSERT_TRUE(child) << child.error();
            EXPECT_FALSE(child->supervised());
            child->end();
            auto on_terminal =
                spawn_pty_process({kFake, {"--exit", "4"}, environment_snapshot(), {}});
            ASSERT_TRUE(on_terminal) << on_terminal.error();
            auto status = on_terminal->collect();
            ASSERT_TRUE(status) << status.error();
            EXPECT_EQ(WEXITSTATUS(*status), 4);
            // Each holds only its streams and its connection: nothing of ours, not even our end
            // of its connection, without which it could never end.
            const auto give_up = std::chrono::steady_clock::now() + kGenerous;
            for (pid_t launcher : launchers()) {
                for (const auto& [fd, what] : held_above(launcher, lp::kSocketFd, give_up)) {
                    ADD_FAILURE() << "launcher " << launcher << " holds " << what << " at " << fd;
                }
            }
            // The second round goes to the spare of the copy that served the first.
            kill_launcher(launchers().front());
        }
        return;
    }
    // A pid namespace of our own, as root or else as a user in a user namespace of their own:
    // the setting is the namespace's, so the machine's stays as it is.
    const std::string test =
        "--gtest_filter=ChildLauncher.ChildrenStartWhereTheSystemRefusesToRunAProgramFromMemory";
    const std::string script = "echo 2 >/proc/sys/vm/memfd_noexec || exit 90; \"$0\" \"$@\" 2>&1";
    std::string refused;
    for (bool as_user : {false, true}) {
        SpawnOptions options;
        options.program = "/usr/bin/unshare";
        options.args = {"--pid", "--fork", "--mount-proc"};
        if (as_user) {
            options.args.insert(options.args.begin(), {"--user", "--map-root-user"});
        }
        options.args.insert(options.args.end(),
                            {"/bin/sh", "-c", script,
                             std::filesystem::read_symlink("/proc/self/exe").string(), test});
        options.env = environment_snapshot();
        env_set(options.env, kNoMemoryExec, "1");
        auto run = run_with_deadline(options, std::nullopt, 4 * kGenerous, 1 << 20);
        ASSERT_TRUE(run) << run.error();
        ASSERT_TRUE(run->status && run->out) << "the copy did not end";
        const int code = WIFEXITED(*run->status) ? WEXITSTATUS(*run->status) : -1;
        if (code == 90) {
            GTEST_SKIP() << "this kernel has no vm.memfd_noexec for a pid namespace (Linux 6.3 on)";
        }
        const std::string& out = run->out->bytes;
        if (out.find("[==========]") == std::string::npos) {
            refused = out; // unshare itself was refused
            continue;
        }
        EXPECT_EQ(code, 0) << out;
        EXPECT_EQ(count_of(out, "Child processes start from a copy of Tessaline: the system "
                                "refused to run the child launcher from memory (Permission "
                                "denied)"),
                  1u)
            << out;
        EXPECT_EQ(count_of(out, "Child processes run without their supervisor"), 1u) << out;
        return;
    }
    GTEST_SKIP() << "no pid namespace could be made here: " << refused;
}

} // namespace
} // namespace tessaline
