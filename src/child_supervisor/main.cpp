// The child supervisor: runs one tool for Tessaline and, when Tessaline ends before the tool
// does, ends the tool and everything the tool started, wherever it went (its own group, a
// session of its own, a double fork). Tessaline starts it from a sealed in-memory copy of this
// program (support/process.h), with the tool's streams, folder and environment already set up;
// see support/supervisor_protocol.h for the rest of the contract.
//
// It stays out of the way otherwise: the terminal's and the group's signals are the tool's
// business, the tool's exit status becomes ours, and once the tool has ended we end too, leaving
// what the tool left behind to Tessaline's group kill as before. Only libc, no allocation that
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
void kill_children() {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return;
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
}

// Kills and reaps until no child is left. Every child seen is killed before we wait, so each
// wait ends; a child that arrives meanwhile (an orphan of one just killed) is seen next round.
void end_everything() {
    for (;;) {
        kill_children();
        if (::waitpid(-1, nullptr, 0) < 0 && errno == ECHILD) {
            return;
        }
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
    if (argc < 2) {
        return 127;
    }
    sigset_t awaited;
    sigemptyset(&awaited);
    sigaddset(&awaited, SIGCHLD);
    sigaddset(&awaited, kEndSignal);
    (void)::sigprocmask(SIG_BLOCK, &awaited, nullptr);
    // Signals from the terminal or meant for the tool's group reach the tool itself; we wait
    // for it to end either way.
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) {
        std::signal(signal, SIG_IGN);
    }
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
        ::execve(argv[1], argv + 1, environ);
        report_and_exit();
    }
    // The tool holds the streams and the report now: ours would hide their ends.
    for (int fd : {0, 1, 2, kReportFd}) {
        ::close(fd);
    }

    for (;;) {
        const int signal = ::sigwaitinfo(&awaited, nullptr);
        if (signal == kEndSignal) {
            end_everything();
            end_like(SIGKILL); // a wait status: killed by SIGKILL, like the tool
        }
        if (signal != SIGCHLD) {
            continue; // interrupted
        }
        // Orphans we adopted end here too; only the tool's end is ours.
        int status = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(-1, &status, WNOHANG)) > 0) {
            if (ended == tool) {
                // Asked to end everything just as the tool ended by itself: end the rest still.
                sigset_t pending;
                if (::sigpending(&pending) == 0 && sigismember(&pending, kEndSignal) == 1) {
                    end_everything();
                }
                end_like(status);
            }
        }
    }
}
