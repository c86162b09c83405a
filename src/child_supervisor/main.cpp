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

#include "support/process_tree_walk.h"
#include "support/shared_memory_start.h"
#include "support/supervisor_protocol.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <initializer_list>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using tessaline::supervisor_protocol::kEndSignal;
using tessaline::supervisor_protocol::kReportFd;
using tessaline::supervisor_protocol::kServedArg;
using tessaline::supervisor_protocol::kToolArg;
namespace process_tree_walk = tessaline::process_tree_walk;
namespace sms = tessaline::shared_memory_start;

// How long the end waits for what it killed to be reaped. A process the kernel holds in
// uninterruptible sleep (a read of a hung network or FUSE file) ends only when the kernel lets it
// go, whatever SIGKILL it has; past this it is left, killed, to whoever adopts it.
constexpr long kReapLimitMs = 5000;

[[noreturn]] void report_and_exit() {
    const int error = errno;
    (void)!::write(kReportFd, &error, sizeof error);
    ::_exit(127);
}

// The kernel's own signal set, as its signal calls take it. glibc keeps two signals of its own
// (32 and 33) out of every set it makes and will not block or wait for them, so that the default
// action of either would end us: here every signal is the kernel's.
using sms::KernelSigset;
using sms::kEverySignal;

KernelSigset just(int signal) {
    return KernelSigset{1} << (signal - 1);
}

void change_blocked(int how, KernelSigset signals) {
    (void)::syscall(SYS_rt_sigprocmask, how, &signals, nullptr, sizeof signals);
}

// The next signal of `awaited`, with what the kernel says of its sender; -1 when interrupted
// or `limit` (if any) passed.
int await_signal(KernelSigset awaited, siginfo_t& info, const timespec* limit) {
    return static_cast<int>(::syscall(SYS_rt_sigtimedwait, &awaited, &info, limit, sizeof awaited));
}

// The pids of processes below us that we reaped lately. A process of the run that signals us and
// ends may be reaped (its SIGCHLD taken) before its signal is: then /proc no longer lists it, and
// this is how we still know it was ours. Pids are not handed out again until the kernel's whole
// range has gone round, so a short memory holds none of a stranger.
class RecentlyReaped {
public:
    void add(pid_t pid) { pids_[next_++ % kKept] = pid; }
    bool holds(pid_t pid) const {
        if (pid <= 0) {
            return false; // no process, or one outside our pid namespace
        }
        for (pid_t kept : pids_) {
            if (kept == pid) {
                return true;
            }
        }
        return false;
    }

private:
    static constexpr std::size_t kKept = 256;
    pid_t pids_[kKept] = {};
    std::size_t next_ = 0;
};

// Whether process `pid` runs or ran below us: the tool, or anything it started (orphans of the
// tool's run are ours, as a child subreaper's), still listed (zombies are, until reaped) or
// reaped by us lately. Only our own subtree is read for it, never the sender's /proc entries:
// a stranger's may block. False where /proc cannot tell.
bool runs_below_us(pid_t pid, const RecentlyReaped& reaped) {
    if (reaped.holds(pid)) {
        return true;
    }
    process_tree_walk::ProcessesBelow below;
    (void)below.read(::getpid());
    return below.holds(pid);
}

long monotonic_ms() {
    timespec now{};
    (void)::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 + now.tv_nsec / 1'000'000;
}

// Waits until a child of ours may have changed (SIGCHLD), at most `limit_ms`.
void await_child_change(long limit_ms) {
    const timespec limit{limit_ms / 1000, (limit_ms % 1000) * 1'000'000};
    siginfo_t info{};
    (void)await_signal(just(SIGCHLD), info, &limit);
}

// Kills everything below us, first the tool by its pid (`tool`, 0 once it has been reaped), and
// reaps what ends, for at most kReapLimitMs: what the kernel holds is left then, killed, and
// nothing below it was spared. Where /proc cannot be read only the tool can be found: it is
// killed and reaped, and what it left is left to Tessaline's group kill.
void end_everything(pid_t tool) {
    if (tool > 0) {
        (void)::kill(tool, SIGKILL);
    }
    const bool listed = process_tree_walk::kill_all_below(::getpid());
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
bool sent_by_a_stranger(const siginfo_t& info, pid_t served, const RecentlyReaped& reaped) {
    const bool by_a_process =
        info.si_code == SI_USER || info.si_code == SI_QUEUE || info.si_code == SI_TKILL;
    return by_a_process && info.si_pid != served && info.si_pid != ::getpid() &&
           !runs_below_us(info.si_pid, reaped);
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
        std::signal(signal, SIG_DFL);             // glibc's own two are left at their default by it
        change_blocked(SIG_UNBLOCK, just(signal));
        (void)::kill(::getpid(), signal);
        ::_exit(128 + signal);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

// In the tool's process, in our memory until its exec (support/shared_memory_start.h): it dies
// with us, and starts with an empty mask, whatever we block. Every signal's action is the default
// already: the launcher set them so before our exec, and we change none before the tool's start.
[[noreturn]] void run_tool(pid_t supervisor, char** argv) {
    sms::name_this_process(sms::program_name(argv[kToolArg]));
    if (sms::call(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL) != 0 ||
        sms::call(SYS_getppid) != supervisor) {
        sms::exit_now(127);
    }
    sms::set_blocked(0);
    const long error = sms::call(SYS_execve, argv[kToolArg], argv + kToolArg, environ);
    sms::report_and_exit(kReportFd, error);
}

struct ToolStart {
    pid_t supervisor;
    char** argv;
};

int run_tool_from(void* start) {
    const auto& tool = *static_cast<const ToolStart*>(start);
    run_tool(tool.supervisor, tool.argv);
}

// The tool's stack until its exec.
alignas(16) char tool_stack[64 * 1024];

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
    // Every signal stays blocked (it came so, but for glibc's own two) and is taken below: none
    // ends us by its default action, and none is lost before we wait.
    change_blocked(SIG_BLOCK, kEverySignal);
    sms::name_this_process(tessaline::supervisor_protocol::kProcessName);
    (void)::fcntl(kReportFd, F_SETFD, FD_CLOEXEC);
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        report_and_exit();
    }

    // The tool starts in our memory where it can, without a copy of it (as fork makes); what
    // it reads there (`start`, our arguments and environment) stays as it is.
    const ToolStart start{::getpid(), argv};
    const pid_t tool = sms::kSharedMemoryStart
                           ? sms::start(run_tool_from, const_cast<ToolStart*>(&start),
                                        tool_stack + sizeof tool_stack, 0)
                           : ::fork();
    if (tool < 0) {
        report_and_exit();
    }
    if (tool == 0) {
        run_tool(start.supervisor, argv);
    }
    // The tool holds the streams and the report now: ours would hide their ends.
    for (int fd : {0, 1, 2, kReportFd}) {
        ::close(fd);
    }

    RecentlyReaped reaped;
    for (;;) {
        siginfo_t info{};
        const int signal = await_signal(kEverySignal, info, nullptr);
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
                reaped.add(ended);
            }
            continue;
        }
        if (signal == SIGHUP && info.si_code == SI_KERNEL) {
            pass_on_hang_up();
            continue;
        }
        if (sent_by_a_stranger(info, static_cast<pid_t>(served), reaped)) {
            (void)::kill(tool, signal); // meant for the program we stand for
        }
    }
}
