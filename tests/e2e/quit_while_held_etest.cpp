// Quit while a read of another tool's database is held by a file system that stopped answering:
// the held thread keeps the process (a zombie leader) after its main thread exits, and the next
// start of Tessaline must run all the same. The real executable, on the session's display and
// bus (CTest runs it under own_session.py), with Cursor's state database on a FUSE file whose
// reads are never answered.

#include "fixtures/adopted_children.h"
#include "fixtures/child_output.h"
#include "fixtures/hung_file.h"
#include "fixtures/process_tree.h"
#include "fixtures/temp_dir.h"
#include "support/bounded_read.h"
#include "support/json.h"
#include "support/process.h"
#include "support/process_setup.h"
#include "support/unique_fd.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <optional>
#include <pthread.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tessaline {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Room for a loaded machine; a fault shows as a missing line or state, never as a slow one.
constexpr auto kGenerous = 90s;
constexpr auto kLook = 50ms;

// The session's environment with a home and runtime folder of the test's own, and the page
// script of the test builds when given.
std::vector<std::string> environment(const fs::path& home,
                                     const std::optional<std::string>& script) {
    static const std::vector<std::string> dropped = {
        "HOME=",          "XDG_RUNTIME_DIR=",     "XDG_CACHE_HOME=",
        "XDG_DATA_HOME=", "XDG_CONFIG_HOME=",     "TMPDIR=",
        "TESSALINE_",     "XDG_CURRENT_DESKTOP=", "DESKTOP_SESSION="};
    std::vector<std::string> env;
    for (const auto& entry : environment_snapshot()) {
        if (std::none_of(dropped.begin(), dropped.end(),
                         [&](const auto& key) { return entry.starts_with(key); })) {
            env.push_back(entry);
        }
    }
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_RUNTIME_DIR=" + (home / "run").string());
    if (script) {
        env.push_back("TESSALINE_TEST_PAGE_SCRIPT=" + *script);
    }
    return env;
}

// One start of the executable, its standard output and error piped to the test; through
// `through` (a shell command line that ends by executing "$1", the executable) when given.
class Start {
public:
    explicit Start(std::vector<std::string> env,
                   const std::optional<std::vector<std::string>>& through = std::nullopt) {
        prepare_process();
        SpawnOptions options;
        options.program = TESSALINE_APP_BIN;
        if (through) {
            options.program = "/bin/sh";
            options.args = *through;
        }
        options.env = std::move(env);
        options.pipe_stdout = true;
        options.pipe_stderr = true;
        auto child = spawn_process(options);
        if (!child) {
            throw std::runtime_error(child.error());
        }
        child_.emplace(std::move(*child));
        lines_.emplace(child_->stdout_fd());
    }

    pid_t pid() const { return child_->pid(); }

    // The value of the next {"pageReport": value} line; null when none comes in time.
    nlohmann::json next_report() {
        const auto deadline = std::chrono::steady_clock::now() + kGenerous;
        for (;;) {
            auto line = lines_->next(deadline);
            if (!line) {
                ADD_FAILURE() << "no report from the page: " << line.error();
                return nullptr;
            }
            auto parsed = parse_json(*line);
            if (parsed && parsed->is_object() && parsed->contains("pageReport")) {
                return (*parsed)["pageReport"];
            }
        }
    }

    // The exit status once the process has ended within the bound; -1 when it did not end
    // normally, none when it did not end in time (it is killed then).
    std::optional<int> finish() {
        auto status = child_->wait_until(std::chrono::steady_clock::now() + kGenerous);
        if (!status || !*status) {
            child_->kill(); // so that its output ends
            return std::nullopt;
        }
        return WIFEXITED(**status) ? WEXITSTATUS(**status) : -1;
    }

    // What the process wrote on standard error; call once it has ended.
    std::string error_text() {
        auto err = read_pipe_to_end(child_->stderr_fd(), 1 << 20);
        return err ? err->bytes : std::string();
    }

private:
    std::optional<ChildProcess> child_;
    std::optional<testing::OutputLines> lines_;
};

// The state letter of /proc/<pid>/stat ('Z' for a zombie leader); 0 when it cannot be read.
char state_of(pid_t pid) {
    auto text = read_file_limited(fs::path("/proc") / std::to_string(pid) / "stat", 4096);
    if (!text) {
        return 0;
    }
    const auto close = text->rfind(')');
    return close != std::string::npos && close + 2 < text->size() ? (*text)[close + 2] : 0;
}

// Waits until `done` holds or the bound passes; false then.
template <typename Condition> bool within_bound(Condition done) {
    const auto deadline = std::chrono::steady_clock::now() + kGenerous;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kLook);
    }
    return true;
}

// The children of `parent` that still run (ended ones stay until their parent reaps them).
std::vector<pid_t> running_children_of(pid_t parent) {
    std::vector<pid_t> running;
    for (const pid_t child : testing::children_of(parent)) {
        if (const char state = state_of(child); state != 0 && state != 'Z') {
            running.push_back(child);
        }
    }
    return running;
}

// How many connections process `pid` has on the session bus, as the bus itself says; none when
// the bus could not be asked.
std::optional<int> bus_connections_of(pid_t pid) {
    constexpr std::string_view kCount = R"py(
import sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
def ask(method, args, reply):
    return bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         method, args, GLib.VariantType(reply), 0, 10000, None).unpack()[0]
count = 0
for name in ask("ListNames", None, "(as)"):
    if name.startswith(":"):
        try:
            count += ask("GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)), "(u)") == int(sys.argv[1])
        except GLib.Error:
            pass
print(count)
)py";
    SpawnOptions options;
    options.program = "/usr/bin/python3";
    options.args = {"-c", std::string(kCount), std::to_string(pid)};
    options.env = environment_snapshot();
    options.pipe_stdout = true;
    auto child = spawn_process(options);
    if (!child) {
        return std::nullopt;
    }
    const auto out = read_pipe_to_end(child->stdout_fd(), 4096);
    const auto status = child->wait_until(std::chrono::steady_clock::now() + kGenerous);
    if (!out || !status || !*status || !WIFEXITED(**status) || WEXITSTATUS(**status) != 0) {
        return std::nullopt;
    }
    return std::stoi(out->bytes);
}

// The instance lock file a start takes in the runtime folder.
fs::path instance_lock_file(const fs::path& home) {
    return home / "run" / "app.tessaline.desktop.lock";
}

// A home folder of the test's own with its runtime folder.
fs::path make_home(const testing::TempDir& dir) {
    const fs::path home = dir.path() / "home";
    fs::create_directories(home / "run");
    ::chmod((home / "run").c_str(), 0700);
    return home;
}

const std::string kReportThenQuit =
    "report('ready'); await window.webkit.messageHandlers.tessaline.postMessage("
    "{cmd: 'quit_app', args: {}});";

TEST(QuitWhileHeldTest, QuitDuringAHeldCursorReadLetsTheNextStartRun) {
    testing::HungFile hung;
    if (!hung.unavailable().empty()) {
        GTEST_SKIP() << hung.unavailable();
    }
    testing::TempDir dir;
    const fs::path home = make_home(dir);
    // Cursor's state database in its default profile folder is the file that never answers.
    const fs::path database = home / ".config/Cursor/User/globalStorage/state.vscdb";
    fs::create_directories(database.parent_path());
    fs::create_symlink(hung.path(), database);

    // Reports, starts a Cursor read (never answered), and quits once another start has shown
    // the panel.
    Start first(environment(
        home, fmt::format("report('ready');"
                          "window.webkit.messageHandlers.tessaline.postMessage("
                          "  {{cmd: 'refresh_provider', args: {{providerId: 'cursor'}}}});"
                          "await new Promise((shown) => document.addEventListener("
                          "  'visibilitychange', () => {{"
                          "    if (document.visibilityState === 'visible') shown(); }}));"
                          "report('shown');"
                          "await window.webkit.messageHandlers.tessaline.postMessage("
                          "  {{cmd: 'quit_app', args: {{}}}});")));
    ASSERT_EQ(first.next_report(), "ready");
    ASSERT_TRUE(hung.read_held_within(kGenerous)) << "the Cursor read never reached the file";
    // From here on the file system answers nothing at all, as a dead network mount does.
    hung.stop_answering();

    // A start meanwhile hands over to the running instance, which shows its panel and quits.
    Start handing_over(environment(home, std::nullopt));
    EXPECT_EQ(handing_over.finish(), 0);
    EXPECT_EQ(first.next_report(), "shown");
    ASSERT_TRUE(within_bound([&] { return state_of(first.pid()) == 'Z'; }))
        << "the quit did not end the main thread; state " << state_of(first.pid());
    EXPECT_TRUE(within_bound([&] { return running_children_of(first.pid()).empty(); }))
        << "children of the quit instance still run: " << running_children_of(first.pid()).size();
    EXPECT_TRUE(within_bound([&] { return bus_connections_of(first.pid()) == 0; }))
        << "the quit instance is still on the session bus: "
        << bus_connections_of(first.pid()).value_or(-1) << " connections";

    // The held read keeps the first process; the next start runs all the same.
    ASSERT_EQ(state_of(first.pid()), 'Z') << "the read was not held as the test needs";
    Start next(environment(home, kReportThenQuit));
    EXPECT_EQ(next.next_report(), "ready") << "the next start did not run";
    EXPECT_EQ(next.finish(), 0);
    EXPECT_EQ(next.error_text(), "");

    hung.release();
    EXPECT_TRUE(first.finish().has_value()) << "the first instance did not end with its read";
}

// The writing end of the FIFO at `path`, once its reader has opened it; none when no reader
// came within the bound.
UniqueFd fifo_writer(const fs::path& path) {
    const auto deadline = std::chrono::steady_clock::now() + kGenerous;
    for (;;) {
        UniqueFd fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        if (fd || errno != ENXIO || std::chrono::steady_clock::now() >= deadline) {
            return fd;
        }
        std::this_thread::sleep_for(kLook);
    }
}

// Quit with a child held in its exec: a file it closes there is on a file system that stopped
// answering, and its /proc entries (stat, exe) block every reader meanwhile, so a quit that looked
// there would never end. The child is the instance's own from its start: the shell that starts
// the instance leaves a child that holds the file, waits until the test has had it held, then
// becomes the instance (a process keeps its children through an exec).
TEST(QuitWhileHeldTest, QuitWithAChildHeldInItsExecEnds) {
    constexpr std::string_view kHoldingChild = R"py(
import os, sys
held = os.open(sys.argv[1], os.O_RDONLY)  # close-on-exec, as Python opens every file
with open(sys.argv[2], "rb") as go:
    go.read(1)
os.execv("/bin/true", ["true"])
)py";
    testing::HungFile hung;
    if (!hung.unavailable().empty()) {
        GTEST_SKIP() << hung.unavailable();
    }
    testing::TempDir dir;
    const fs::path home = make_home(dir);
    const fs::path child_goes = dir.path() / "child-goes";
    const fs::path instance_starts = dir.path() / "instance-starts";
    for (const auto& fifo : {child_goes, instance_starts}) {
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    }
    Start quitting(environment(home, kReportThenQuit),
                   std::vector<std::string>{
                       "-c",
                       R"(/usr/bin/python3 -c "$2" "$0" "$3" </dev/null >/dev/null 2>&1 &
                          read started < "$4"; exec "$1")",
                       hung.path().string(), TESSALINE_APP_BIN, std::string(kHoldingChild),
                       child_goes.string(), instance_starts.string()});
    // The child has the file open once it opens its FIFO; from then on nothing is answered, and
    // the child is told to go on.
    const UniqueFd go = fifo_writer(child_goes);
    ASSERT_TRUE(go) << "the child never opened its FIFO";
    hung.stop_answering();
    ASSERT_EQ(::write(go.get(), "g", 1), 1);
    ASSERT_TRUE(hung.read_held_within(kGenerous)) << "the child's exec never closed the file";
    const UniqueFd start = fifo_writer(instance_starts);
    ASSERT_TRUE(start) << "the shell never waited to start the instance";
    ASSERT_EQ(::write(start.get(), "s\n", 2), 2);

    EXPECT_EQ(quitting.next_report(), "ready");
    EXPECT_EQ(quitting.finish(), 0) << "the quit did not end beside a child held in its exec";
    EXPECT_EQ(quitting.error_text(), "");
    hung.release(); // the held exec goes on, and the child ends
}

// A start whose temporary folder is on a drive that stopped answering shows its page: what
// earlier runs left there is swept aside, and the sweep held there holds nothing else.
TEST(QuitWhileHeldTest, AStartWhoseTemporaryFolderStoppedAnsweringRuns) {
    testing::HungFile hung;
    if (!hung.unavailable().empty()) {
        GTEST_SKIP() << hung.unavailable();
    }
    hung.stop_answering();
    testing::TempDir dir;
    const fs::path home = make_home(dir);
    std::vector<std::string> env = environment(home, kReportThenQuit);
    env.push_back("TMPDIR=" + hung.folder().string());
    Start start(std::move(env));
    EXPECT_EQ(start.next_report(), "ready") << "the start waited on its temporary folder";
    // The sweep's thread keeps the process until the file system goes; the quit ends the rest.
    EXPECT_TRUE(within_bound([&] {
        const char state = state_of(start.pid());
        return state == 'Z' || state == 0;
    })) << "the quit did not end the main thread; state "
        << state_of(start.pid());
    hung.release();
    EXPECT_EQ(start.finish(), 0);
}

// An earlier instance that is ending while a thread of it is held (its main thread has exited)
// and that still holds the instance lock: a start waits for it a while, then says why it cannot
// run and what to do; once that process has ended, a start runs.
TEST(QuitWhileHeldTest, AStartBesideAnEndingInstanceThatKeepsItsLockSaysWhy) {
    testing::TempDir dir;
    const fs::path home = make_home(dir);
    // The earlier instance: it takes the lock, and its main thread exits while another thread
    // of it stays.
    const pid_t earlier = ::fork();
    ASSERT_GE(earlier, 0);
    if (earlier == 0) {
        const int lock =
            ::open(instance_lock_file(home).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
            ::_exit(1);
        }
        pthread_t held;
        if (::pthread_create(
                &held, nullptr,
                [](void*) -> void* {
                    for (;;) {
                        ::pause();
                    }
                },
                nullptr) != 0) {
            ::_exit(1);
        }
        ::syscall(SYS_exit, 0);
    }
    ASSERT_TRUE(within_bound([&] { return state_of(earlier) == 'Z'; }))
        << "the stand-in's main thread did not end; state " << state_of(earlier);

    Start blocked(environment(home, kReportThenQuit));
    EXPECT_EQ(blocked.finish(), 1);
    EXPECT_EQ(blocked.error_text(),
              fmt::format("Tessaline could not start: an earlier Tessaline (process {}) is still "
                          "ending, held up by a read of a file or network that does not answer; "
                          "start Tessaline again once that process has ended.\n",
                          earlier));

    ASSERT_EQ(::kill(earlier, SIGKILL), 0);
    ASSERT_TRUE(testing::reap_adopted(earlier, std::chrono::minutes(1)).has_value())
        << "the stand-in did not end";
    Start next(environment(home, kReportThenQuit));
    EXPECT_EQ(next.next_report(), "ready") << "the start after the earlier one ended did not run";
    EXPECT_EQ(next.finish(), 0);
}

// An instance that owns the bus name but does not answer, and holds the instance lock: a start
// says why it cannot run and what to do, and runs once that instance has ended.
TEST(QuitWhileHeldTest, AStartBesideAnInstanceThatDoesNotAnswerSaysWhy) {
    constexpr std::string_view kSilentInstance = R"py(
import fcntl, sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
owner = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                      "RequestName", GLib.Variant("(su)", ("app.tessaline.desktop", 4)),
                      GLib.VariantType("(u)"), 0, 10000, None).unpack()[0]
lock = open(sys.argv[1], "w")
fcntl.flock(lock, fcntl.LOCK_EX)
print("ready" if owner == 1 else "not the owner", flush=True)
sys.stdin.read()
)py";
    testing::TempDir dir;
    const fs::path home = make_home(dir);
    SpawnOptions options;
    options.program = "/usr/bin/python3";
    options.args = {"-c", std::string(kSilentInstance), instance_lock_file(home).string()};
    options.env = environment_snapshot();
    options.pipe_stdin = true;
    options.pipe_stdout = true;
    auto silent = spawn_process(options);
    ASSERT_TRUE(silent.has_value()) << silent.error();
    testing::OutputLines said(silent->stdout_fd());
    ASSERT_EQ(said.next(std::chrono::steady_clock::now() + kGenerous), "ready");

    Start blocked(environment(home, kReportThenQuit));
    EXPECT_EQ(blocked.finish(), 1);
    EXPECT_EQ(blocked.error_text(),
              fmt::format("Tessaline could not start: an earlier Tessaline (process {}) does not "
                          "answer; end it with \"kill {}\", then start Tessaline again.\n",
                          silent->pid(), silent->pid()));

    silent->close_stdin();
    ASSERT_TRUE(
        silent->wait_until(std::chrono::steady_clock::now() + kGenerous).value_or(std::nullopt))
        << "the silent instance did not end";
    Start next(environment(home, kReportThenQuit));
    EXPECT_EQ(next.next_report(), "ready") << "the start after the silent one ended did not run";
    EXPECT_EQ(next.finish(), 0);
}

} // namespace
} // namespace tessaline
