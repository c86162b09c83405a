#pragma once

// Small helpers shared by the two ways we start children (support/process.h with pipes,
// support/pty_process.h on a pseudo-terminal). Not for use outside src/support/.

#include "support/process.h"
#include "support/unique_fd.h"

#include <expected>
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

// After the start, with the parent's copy of the write end closed: 0 once the child runs its
// program (the pipe reached its end at exec), else the errno the child reported, the child then
// reaped.
int await_exec(ExecReport& report, pid_t pid);

// The program a child runs, made ready before the child exists (after that only
// async-signal-safe calls may run there). A child that is to die with the thread starting it
// runs the program under the child supervisor (src/child_supervisor/), which takes everything
// the program started with it when we end; where the system offers no supervisor the program
// alone dies with us, as it would without one.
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

    // In the child, last of all: default signal dispositions and mask (the supervisor's two
    // signals stay blocked for it), every descriptor above 2 closed but `report` (close-on-exec,
    // so exec closes it; the supervisor gets it as its report descriptor), then the program or
    // the supervisor runs. When that fails the child reports why and ends.
    [[noreturn]] void exec_or_report(int report) const;

private:
    std::vector<std::string> strings_; // the supervisor's name, the program, its arguments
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

} // namespace tessaline::process_detail
