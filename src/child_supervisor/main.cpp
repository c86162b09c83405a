// The child supervisor: runs one tool for Tessaline and, when the tool's run ends, ends
// everything the tool started, wherever it went (its own group, a session of its own, a double
// fork): when Tessaline ends it (or ends itself, a crash and a SIGKILL included), and when the
// tool exits on its own. Tessaline starts it from a sealed in-memory copy of this program
// (support/process.h), with the tool's streams, folder and environment already set up; see
// support/supervisor_protocol.h for the rest of the contract.
//
// It stays out of the way otherwise: a signal someone else sends it is passed on to the tool, as
// to the program it stands for; signals the tool's run sends its group, and the terminal's, reach
// the tool by themselves and do nothing to us; the tool's exit status becomes ours, and a hang-up
// of the terminal it leads reaches the tool as on any terminal. Only libc, no allocation that
// matters, so that it starts in well under a millisecond.

#include "support/supervisor_protocol.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using tessaline::supervisor_protocol::kEndSignal;
using tessaline::supervisor_protocol::kReportFd;
using tessaline::supervisor_protocol::kServedArg;
using tessaline::supervisor_protocol::kToolArg;

// How long the end waits for what it killed to be reaped. A process the kernel holds in
// uninterruptible sleep (a read of a hung network or FUSE file) ends only when the kernel lets it
// go, whatever SIGKILL it has; past this it is left, killed, to whoever adopts it.
constexpr long kReapLimitMs = 5000;

[[noreturn]] void report_and_exit() {
    const int error = errno;
    (void)!::write(kReportFd, &error, sizeof error);
    ::_exit(127);
}

// One process as /proc lists it.
struct Process {
    pid_t pid = 0;
    pid_t parent = 0;
    bool below = false; // below us: ours, or started by something below us
};

// What /proc says of process `pid`; false when it cannot be read (it has gone, or there is no
// /proc).
bool read_process(long pid, Process& process) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char stat[512];
    const ssize_t got = ::read(fd, stat, sizeof stat - 1);
    ::close(fd);
    if (got <= 0) {
        return false;
    }
    stat[got] = '\0';
    // "pid (name) state ppid ...": the name may hold anything, so read after its last ')'.
    const char* after_name = std::strrchr(stat, ')');
    char state = 0;
    int parent = 0;
    if (after_name == nullptr || std::sscanf(after_name + 1, " %c %d", &state, &parent) != 2) {
        return false;
    }
    process = Process{static_cast<pid_t>(pid), static_cast<pid_t>(parent), false};
    return true;
}

// Whether process `pid` runs below us: the tool, or anything it started (orphans of the tool's
// run are ours, as a child subreaper's). False when that cannot be told (no /proc, or the process
// has gone).
bool runs_below_us(pid_t pid) {
    const pid_t self = ::getpid();
    Process process;
    for (int depth = 0; depth < 4096 && pid > 1; ++depth) { // deeper is nobody's process tree
        if (!read_process(pid, process)) {
            return false;
        }
        if (process.parent == self) {
            return true;
        }
        pid = process.parent;
    }
    return false;
}

// Every process /proc lists, read in one pass, with those below us marked. Rows come from malloc:
// libc is all we have.
class ProcessList {
public:
    ProcessList() = default;
    ProcessList(const ProcessList&) = delete;
    ProcessList& operator=(const ProcessList&) = delete;
    ~ProcessList() {
        std::free(rows_);
        std::free(below_);
    }

    // False when /proc lists no process (there is none, or something else is mounted there) or
    // memory runs out.
    bool read(pid_t self) {
        count_ = 0;
        below_count_ = 0;
        DIR* proc = ::opendir("/proc");
        if (proc == nullptr) {
            return false;
        }
        bool complete = true;
        while (const dirent* entry = ::readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            Process process;
            if (pid > 0 && *end == '\0' && read_process(pid, process) &&
                !append(rows_, count_, capacity_, process)) {
                complete = false;
                break;
            }
        }
        ::closedir(proc);
        return complete && count_ > 0 && mark_below(self);
    }

    std::size_t size() const { return count_; }
    const Process& operator[](std::size_t i) const { return rows_[i]; }

    bool lists_below(pid_t pid) const {
        for (std::size_t i = 0; i < below_count_; ++i) {
            if (below_[i] == pid) {
                return true;
            }
        }
        return false;
    }

private:
    // A process is below us when its parent is us or below us; a child may be listed before its
    // parent, so marking goes on until a round marks nobody new. False when memory runs out.
    bool mark_below(pid_t self) {
        for (bool marked = true; marked;) {
            marked = false;
            for (std::size_t i = 0; i < count_; ++i) {
                Process& process = rows_[i];
                if (!process.below && (process.parent == self || lists_below(process.parent))) {
                    if (!append(below_, below_count_, below_capacity_, process.pid)) {
                        return false;
                    }
                    process.below = true;
                    marked = true;
                }
            }
        }
        return true;
    }

    template <typename Row>
    static bool append(Row*& rows, std::size_t& count, std::size_t& capacity, const Row& row) {
        if (count == capacity) {
            const std::size_t grown = capacity == 0 ? 256 : capacity * 2;
            void* moved = std::realloc(rows, grown * sizeof(Row));
            if (moved == nullptr) {
                return false;
            }
            rows = static_cast<Row*>(moved);
            capacity = grown;
        }
        rows[count++] = row;
        return true;
    }

    Process* rows_ = nullptr;
    std::size_t count_ = 0;
    std::size_t capacity_ = 0;
    pid_t* below_ = nullptr; // the pids of the rows below us, a few as a rule
    std::size_t below_count_ = 0;
    std::size_t below_capacity_ = 0;
};

// SIGKILL to every process below us, wherever it went, below a process the kernel holds too
// (whose children never come to us while it cannot end). A killed process can start nothing more,
// so the passes end when one finds nobody the pass before did not: by then everything below us
// has its SIGKILL. False when /proc lists no process, so that none could be found.
bool kill_everything_below_us() {
    const pid_t self = ::getpid();
    ProcessList lists[2];
    for (int pass = 0; pass < 1000; ++pass) { // a bound only a broken /proc could reach
        ProcessList& now = lists[pass % 2];
        const ProcessList& before = lists[(pass + 1) % 2];
        if (!now.read(self)) {
            return pass > 0;
        }
        bool found_new = false;
        for (std::size_t i = 0; i < now.size(); ++i) {
            if (now[i].below) {
                (void)::kill(now[i].pid, SIGKILL);
                found_new = found_new || pass == 0 || !before.lists_below(now[i].pid);
            }
        }
        if (!found_new) {
            return true;
        }
    }
    return true;
}

long monotonic_ms() {
    timespec now{};
    (void)::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 + now.tv_nsec / 1'000'000;
}

// Waits until a child of ours may have changed (SIGCHLD), at most `limit_ms`.
void await_child_change(long limit_ms) {
    sigset_t child_changed;
    sigemptyset(&child_changed);
    sigaddset(&child_changed, SIGCHLD);
    const timespec limit{limit_ms / 1000, (limit_ms % 1000) * 1'000'000};
    (void)::sigtimedwait(&child_changed, nullptr, &limit);
}

// Kills everything below us, first the tool by its pid (`tool`, 0 once it has been reaped), and
// reaps what ends, for at most kReapLimitMs: what the kernel holds is left then, killed, and
// nothing below it was spared. Where /proc cannot be read only the tool can be found: it is
// killed and reaped, and what it left is left to Tessaline's group kill.
void end_everything(pid_t tool) {
    if (tool > 0) {
        (void)::kill(tool, SIGKILL);
    }
    const bool listed = kill_everything_below_us();
    const long give_up = monotonic_ms() + kReapLimitMs;
    for (;;) {
        if (!listed && tool <= 0) {
            return; // the tool was all we could find
        }
        pid_t reaped = 0;
        while ((reaped = ::waitpid(listed ? -1 : tool, nullptr, WNOHANG)) > 0) {
            if (reaped == tool) {
                tool = 0;
            }
        }
        if (reaped < 0 && errno == ECHILD) {
            return; // nothing of ours is left
        }
        const long left = give_up - monotonic_ms();
        if (left <= 0) {
            return;
        }
        await_child_change(left);
    }
}

// Whether a signal comes from the process we serve: sent by it (kill, pidfd_send_signal), or our
// death signal, which the kernel sends in its name when the thread that started us ends. Once
// that process has gone (we have another parent now) every end signal counts: nothing else can
// still ask.
bool from_served(const siginfo_t& info, pid_t served) {
    return (info.si_code == SI_USER && info.si_pid == served) || ::getppid() != served;
}

// Whether a signal was sent by someone outside the run: a process (not the kernel: a terminal's
// signals reach the tool by themselves), not the process we serve (what it sends is for us), not
// we ourselves, and not the tool or anything it started (what the run sends its group reaches the
// tool by itself). Where /proc cannot tell who runs below us, the sender counts as outside.
bool sent_by_a_stranger(const siginfo_t& info, pid_t served) {
    const bool by_a_process =
        info.si_code == SI_USER || info.si_code == SI_QUEUE || info.si_code == SI_TKILL;
    return by_a_process && info.si_pid != served && info.si_pid != ::getpid() &&
           !runs_below_us(info.si_pid);
}

// The kernel hangs up the terminal we lead by signalling its session leader alone; a shell passes
// the hang-up on to its jobs, and so do we, to our group (where the tool runs).
void pass_on_hang_up() {
    if (::getsid(0) == ::getpid()) {
        (void)::kill(0, SIGHUP);
        (void)::kill(0, SIGCONT);
    }
}

// Ends this process the way the tool ended, so our parent reads the tool's status as ours.
[[noreturn]] void end_like(int status) {
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const rlimit no_core{0, 0};
        (void)::setrlimit(RLIMIT_CORE, &no_core); // the tool dumped its own core, if any
        std::signal(signal, SIG_DFL);
        sigset_t just_that;
        sigemptyset(&just_that);
        sigaddset(&just_that, signal);
        (void)::sigprocmask(SIG_UNBLOCK, &just_that, nullptr);
        (void)::kill(::getpid(), signal);
        ::_exit(128 + signal);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

// In the tool's process, before its program runs: it dies with us, and starts with default
// signals and an empty mask, whatever we ignore or block.
void prepare_tool(pid_t supervisor) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != supervisor) {
        ::_exit(127);
    }
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        (void)::sigaction(signal, &default_action, nullptr);
    }
    sigset_t empty;
    sigemptyset(&empty);
    (void)::sigprocmask(SIG_SETMASK, &empty, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    if (argc <= kToolArg) {
        return 127;
    }
    char* end = nullptr;
    const long served = std::strtol(argv[kServedArg], &end, 10);
    if (served <= 0 || *end != '\0') {
        return 127;
    }
    // Every signal stays blocked (it came so) and is taken below: none ends us by its default
    // action, and none is lost before we wait.
    sigset_t awaited;
    sigfillset(&awaited);
    (void)::sigprocmask(SIG_BLOCK, &awaited, nullptr);
    (void)::fcntl(kReportFd, F_SETFD, FD_CLOEXEC);
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        report_and_exit();
    }

    const pid_t self = ::getpid();
    const pid_t tool = ::fork();
    if (tool < 0) {
        report_and_exit();
    }
    if (tool == 0) {
        prepare_tool(self);
        ::execve(argv[kToolArg], argv + kToolArg, environ);
        report_and_exit();
    }
    // The tool holds the streams and the report now: ours would hide their ends.
    for (int fd : {0, 1, 2, kReportFd}) {
        ::close(fd);
    }

    for (;;) {
        siginfo_t info{};
        const int signal = ::sigwaitinfo(&awaited, &info);
        if (signal < 0) {
            continue; // interrupted
        }
        if (signal == kEndSignal && from_served(info, static_cast<pid_t>(served))) {
            end_everything(tool);
            end_like(SIGKILL); // a wait status: killed by SIGKILL, like the tool
        }
        if (signal == SIGCHLD) {
            // Orphans we adopted end here too; only the tool's end is ours, and it ends the run.
            int status = 0;
            pid_t ended = 0;
            while ((ended = ::waitpid(-1, &status, WNOHANG)) > 0) {
                if (ended == tool) {
                    end_everything(0);
                    end_like(status);
                }
            }
            continue;
        }
        if (signal == SIGHUP && info.si_code == SI_KERNEL) {
            pass_on_hang_up();
            continue;
        }
        if (sent_by_a_stranger(info, static_cast<pid_t>(served))) {
            (void)::kill(tool, signal); // meant for the program we stand for
        }
    }
}
