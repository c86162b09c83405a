#pragma once

// Small helpers shared by the two ways we start children (support/process.h with pipes,
// support/pty_process.h on a pseudo-terminal). Not for use outside src/support/.

#include "support/process.h"
#include "support/unique_fd.h"

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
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
// everything the program started (its end signal, and SIGCONT, so that a supervisor someone
// stopped can do so) and is given until `give_up`; then SIGKILL to each child, and to its process
// group when it leads one. A supervisor that cannot finish by then (waiting for a process the
// kernel holds in uninterruptible sleep) is not waited for any longer. The children must be ours
// and unreaped, so that neither their pids nor their group ids can name anyone else.
void end_children(std::span<const RunningChild> children, SteadyInstant give_up);

// What check_exit saw.
struct ExitCheck {
    std::optional<int> status; // the wait status once the child has exited
    bool also_ready = false;   // `also` became readable first
};

// The one way we ask whether our child `pid` (named by `pidfd` when that is valid) has exited:
// waits until it has, `deadline` passes (a past deadline asks without waiting) or `also`, when
// valid, is readable, and leaves the child unreaped, so that its pid and group id stay reserved.
// The error is the errno of a wait that failed (ECHILD: not ours to wait for).
std::expected<ExitCheck, int> check_exit(pid_t pid, int pidfd, SteadyInstant deadline,
                                         int also = -1);

// Reaps our child `pid` on a thread of its own whenever it ends, for a child that did not end
// within the time its owner could give it; the owner must not wait for it any more. `keep` (what
// the child may still use of our memory) is dropped once it has been reaped.
void reap_later(pid_t pid, std::shared_ptr<void> keep = nullptr);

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

// A child from start_child, until its start is settled.
struct StartedChild {
    pid_t pid = -1;
    UniqueFd pidfd;
    // What the child may use of our memory (its stack, what its entry reads) until it runs its
    // program or ends.
    std::shared_ptr<void> memory;
};

// Starts a child that runs `run(arg)` in our memory, on a stack of its own: no copy of our address
// space is made, so the start costs the same whatever our size. The calling thread does not wait
// for the child: whatever the child's steps wait on (a file system that stopped answering, a
// program file on one), the caller's start limit applies (await_exec). `run` may only make the
// calls of the section below and must end in exec or exit; it starts with every signal blocked.
// `arg` stays alive as part of the child's memory. The error is errno.
std::expected<StartedChild, int> start_child(int (*run)(void*), std::shared_ptr<void> arg);

// How a start went, as the child reported it.
struct ExecOutcome {
    int error = 0;          // the errno of the step that failed; 0 once the program runs
    bool timed_out = false; // no report by the deadline: neither ran nor failed
    bool supervised = true; // false when the supervisor could not run and the program ran alone
};

// After the start, with the parent's copy of the write end closed: waits until the child runs
// its program (the pipe reaches its end at exec), reports why it could not, or `deadline` passes.
// A child that failed is reaped, or ended and reaped later when it does not end within
// kChildEndGrace (the kernel may hold it); one that timed out is left to end_timed_out_start.
ExecOutcome await_exec(ExecReport& report, StartedChild& child, SteadyInstant deadline);

// Ends a child whose start timed out as a run ends (end_children), within one kChildEndGrace,
// and reaps it then or, when the kernel holds it, later; its memory goes once it is reaped.
void end_timed_out_start(StartedChild child, const RunningChild& running);

// The text of a start that did not report within its limit.
std::string start_timed_out_text(const std::string& program, std::chrono::milliseconds limit);

// The program a child runs, made ready before the child exists. A child that is to die with the
// thread starting it runs the program under the child supervisor (src/child_supervisor/), which
// takes everything the program started with it when we end; where the system offers no
// supervisor the program alone dies with us, as it would without one, and so it does where the
// system refuses to run the supervisor (a seccomp profile, an allow-list of programs). Either
// fallback is logged, once.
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
    // stays blocked for the supervisor, which takes them itself), every descriptor above 2
    // marked close-on-exec but `report` (the supervisor gets it as its report descriptor), then
    // the supervisor runs, or the program alone where it cannot. Nothing here waits on a file:
    // descriptors are closed by the exec, not before. When that fails the child reports why and
    // ends.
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

// ---- In the child: system calls only -----------------------------------------------------------

// A system call made without libc. The child shares our memory, this thread's errno included,
// while the starting thread runs on, so nothing there may write to errno (or, as libc's wrappers
// of cancellation points do, to the thread's cancellation state). The call's result, or -errno.
long child_call(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0);

// Reports the error of `failed` (a child_call's negative result) through `report` and ends.
[[noreturn]] void report_and_exit(int report, long failed);

int child_open(const char* path, int flags);

// Marks every descriptor from `first` up close-on-exec: the exec closes them once the starting
// thread no longer waits for anything, where a close before it could wait on a file system that
// stopped answering (a FUSE or network file's close waits for its server).
void mark_close_on_exec_from(int first);

} // namespace tessaline::process_detail
