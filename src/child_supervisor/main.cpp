// The child supervisor: runs one tool for Tessaline and, when the tool's run ends, ends
// everything the tool started, wherever it went (its own group, a session of its own, a double
// fork): when Tessaline ends it (or ends itself, a crash and a SIGKILL included), and when the
// tool exits on its own. Tessaline starts it from a sealed in-memory copy of this program
// (support/process.h), with the tool's streams, folder and environment already set up; see
// support/supervisor_protocol.h for the rest of the contract.
//
// It stays out of the way otherwise: signals that are not Tessaline's (the terminal's, the
// group's, the tool's own) do nothing to it, the tool's exit status becomes ours, and a hang-up
// of the terminal it leads reaches the tool as on any terminal. Only libc, no allocation that
// matters, so that it starts in well under a millisecond.

#include "support/supervisor_protocol.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

[[noreturn]] void report_and_exit() {
    const int error = errno;
    (void)!::write(kReportFd, &error, sizeof error);
    ::_exit(127);
}

// The parent's id of process `pid`, or 0.
pid_t parent_of(long pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    char stat[512];
    const ssize_t got = ::read(fd, stat, sizeof stat - 1);
    ::close(fd);
    if (got <= 0) {
        return 0;
    }
    stat[got] = '\0';
    // "pid (name) state ppid ...": the name may hold anything, so read after its last ')'.
    const char* after_name = std::strrchr(stat, ')');
    char state = 0;
    int parent = 0;
    if (after_name == nullptr || std::sscanf(after_name + 1, " %c %d", &state, &parent) != 2) {
        return 0;
    }
    return static_cast<pid_t>(parent);
}

// SIGKILL to every child of ours. As a child subreaper we are the parent of every orphan the
// tool's run leaves, so repeating this while children remain ends the whole tree.
// False when /proc cannot be listed, so no child could be found.
bool kill_children() {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return false;
    }
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid > 0 && *end == '\0' && parent_of(pid) == self) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }
    ::closedir(proc);
    return true;
}

// Kills and reaps until no child is left: first the tool by its pid (`tool`, 0 once it has been
// reaped), then everything found below us. Every child seen is killed before we wait, so each
// wait ends; a child that arrives meanwhile (an orphan of one just killed) is seen next round.
// Where /proc cannot be read only the tool can be found: it is reaped, and what it left is left
// to Tessaline's group kill.
void end_everything(pid_t tool) {
    if (tool > 0) {
        (void)::kill(tool, SIGKILL);
    }
    for (;;) {
        if (!kill_children()) {
            while (tool > 0 && ::waitpid(tool, nullptr, 0) < 0 && errno == EINTR) {
            }
            return;
        }
        const pid_t reaped = ::waitpid(-1, nullptr, 0);
        if (reaped < 0 && errno == ECHILD) {
            return;
        }
        if (reaped == tool) {
            tool = 0;
        }
    }
}

// Whether a signal comes from the process we serve: sent by it (kill, pidfd_send_signal), or our
// death signal, which the kernel sends in its name when the thread that started us ends. Once
// that process has gone (we have another parent now) every end signal counts: nothing else can
// still ask.
bool from_served(const siginfo_t& info, pid_t served) {
    return (info.si_code == SI_USER && info.si_pid == served) || ::getppid() != served;
}

// The kernel hangs up the terminal we lead by signalling its session leader alone; a shell passes
// the hang-up on to its jobs, and so do we, to our group (where the tool runs). The copy we get
// ourselves is the user's, not the kernel's, and is not passed on again.
void pass_on_hang_up(const siginfo_t& info) {
    if (info.si_code == SI_KERNEL && ::getsid(0) == ::getpid()) {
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
        if (signal == kEndSignal && from_served(info, static_cast<pid_t>(served))) {
            end_everything(tool);
            end_like(SIGKILL); // a wait status: killed by SIGKILL, like the tool
        }
        if (signal == SIGHUP) {
            pass_on_hang_up(info);
            continue;
        }
        if (signal != SIGCHLD) {
            continue; // interrupted, or a signal for the tool's group: the tool's business
        }
        // Orphans we adopted end here too; only the tool's end is ours, and it ends the run.
        int status = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(-1, &status, WNOHANG)) > 0) {
            if (ended == tool) {
                end_everything(0);
                end_like(status);
            }
        }
    }
}
