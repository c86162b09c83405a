#pragma once

// Small helpers shared by the two ways we start children (support/process.h with pipes,
// support/pty_process.h on a pseudo-terminal). Not for use outside src/support/.

#include "support/process.h"
#include "support/unique_fd.h"

#include <chrono>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace tessaline::process_detail {

// The system's text for an errno value.
std::string errno_text(int error);

// The failure text of a child that could not be started, `why` saying what went wrong.
std::string start_failure_text(const std::string& program, std::string_view why);

// Milliseconds for poll() until `deadline`, rounded up so that a wake-up never comes early and
// spins; -1 (no limit) for the far future, 0 once it has passed.
int poll_timeout(SteadyInstant deadline);

// A descriptor that names exactly this child whatever happens to its pid number, or -1 where the
// kernel or a sandbox refuses pidfd_open.
int open_pidfd(pid_t pid);

// Sends `signal` to a child through its pidfd, which names exactly that child whatever happens to
// its pid number, or by pid where there is no pidfd.
void signal_child(int pidfd, pid_t pid, int signal);

// The signal that ends a child: SIGKILL, or for a supervised one the supervisor's end signal, on
// which it ends the program and everything the program started, reaps them and ends itself.
int end_signal(bool supervised);

// Ends `children` the way every run ends: each supervised one is asked to end its program and
// everything the program started (its end signal) and is given until `give_up` to do so; then
// SIGKILL to each child, and to its process group when it leads one. A supervisor that cannot
// finish by then (stopped, or waiting for a process the kernel holds in uninterruptible sleep)
// is not waited for any longer. The children must be ours and unreaped, so that neither their
// pids nor their group ids can name anyone else.
void end_children(std::span<const RunningChild> children, SteadyInstant give_up);

// Whether our unreaped child `pid` (named by `pidfd` when that is valid) has exited by
// `deadline`; it stays unreaped.
bool exited_by(pid_t pid, int pidfd, SteadyInstant deadline);

// Reaps our child `pid` on a thread of its own whenever it ends, for a child that did not end
// within the time its owner could give it; the owner must not wait for it any more.
void reap_later(pid_t pid);

// Moves a close-on-exec descriptor above the standard streams, so that a child's dup2 onto 0..2
// never lands on it (this process may have been started with a standard stream closed, and a dup2
// onto itself would keep close-on-exec and lose the stream). The error is errno.
std::expected<UniqueFd, int> fd_above_stdio(UniqueFd fd);

// ---- Starting a child: the parent's side ------------------------------------------------------

// A close-on-exec pipe through which a starting child reports why it could not run its program.
struct ExecReport {
    UniqueFd read;
    UniqueFd write; // above 2, so that the child's dup2 onto 0..2 never lands on it
};
std::expected<ExecReport, int> make_exec_report();

// How a start went, as the child reported it.
struct ExecOutcome {
    int error = 0;          // the errno of the step that failed; 0 once the program runs
    bool timed_out = false; // no report by the deadline: neither ran nor failed
    bool supervised = true; // false when the supervisor could not run and the program ran alone
};

// After the start, with the parent's copy of the write end closed: waits until the child runs
// its program (the pipe reaches its end at exec), reports why it could not, or `deadline`
// passes. A child that failed is reaped; one that timed out is left to the caller to end.
ExecOutcome await_exec(ExecReport& report, pid_t pid, SteadyInstant deadline);

// The text of a start that did not report within its limit.
std::string start_timed_out_text(const std::string& program, std::chrono::milliseconds limit);

// The program a child runs, made ready before the child exists (after that only
// async-signal-safe calls may run there). A child that is to die with the thread starting it
// runs the program under the child supervisor (src/child_supervisor/), which takes everything
// the program started with it when we end; where the system offers no supervisor the program
// alone dies with us, as it would without one, and so it does where the system refuses to run
// the supervisor (a seccomp profile, an allow-list of programs). Either fallback is logged, once.
class ChildCommand {
public:
    ChildCommand(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& env, bool die_with_parent);
    ChildCommand(const ChildCommand&) = delete;
    ChildCommand& operator=(const ChildCommand&) = delete;

    bool supervised() const { return supervisor_ >= 0; }

    // In the child, first of all: asks for our death signal once the starting thread ends, and
    // ends the child at once when the starting process has already gone. Nothing for a child
    // that is not to die with us.
    void die_with_parent() const;

    // In the child, last of all: default signal dispositions and an empty mask (every signal
    // stays blocked for the supervisor, which takes them itself), every descriptor above 2 closed
    // but `report` (close-on-exec, so exec closes it; the supervisor gets it as its report
    // descriptor), then the supervisor runs, or the program alone where it cannot. When that
    // fails the child reports why and ends.
    [[noreturn]] void exec_or_report(int report) const;

private:
    [[noreturn]] void exec_program(int report) const;

    // The supervisor's name, our pid, the program, its arguments.
    std::vector<std::string> strings_;
    std::vector<std::string> env_;
    std::vector<char*> argv_; // pointers into strings_, then a null
    std::vector<char*> envp_;
    int supervisor_ = -1;
    pid_t parent_ = 0; // the starting process when the child is to die with it, else 0
};

// Starts a child that runs `run(arg)` in our memory, on a stack of its own, while the calling
// thread waits for it to execute a program or end: no copy of our address space is made, so the
// start costs the same whatever our size. `run` may make async-signal-safe calls only and must
// end in exec or _exit; it starts with every signal blocked. The child's pid, or -1 with errno.
pid_t start_child(int (*run)(void*), void* arg);

// ---- In the child: async-signal-safe calls only ------------------------------------------------

// Reports errno through `report` and ends.
[[noreturn]] void report_and_exit(int report);

// System calls made directly: libc's wrappers of open, close and write are cancellation points,
// which switch the calling thread's cancellation state, and the child shares our thread's memory.
int child_open(const char* path, int flags);
void child_close(int fd);
bool child_write(int fd, const void* data, std::size_t size);
int child_fcntl(int fd, int command, int value);

} // namespace tessaline::process_detail
