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

// argv/envp for exec: pointers into `strings`, which must outlive the result, then a null.
std::vector<char*> c_string_list(std::vector<std::string>& strings);

// A descriptor that names exactly this child whatever happens to its pid number, or -1 where the
// kernel or a sandbox refuses pidfd_open.
int open_pidfd(pid_t pid);

// Moves a close-on-exec descriptor above the standard streams, so that a child's dup2 onto 0..2
// never lands on it (this process may have been started with a standard stream closed, and a dup2
// onto itself would keep close-on-exec and lose the stream). The error is errno.
std::expected<UniqueFd, int> fd_above_stdio(UniqueFd fd);

// ---- Starting a child with fork: the parent's side ----------------------------------------------

// A close-on-exec pipe through which a forked child reports why it could not run its program.
struct ExecReport {
    UniqueFd read;
    UniqueFd write; // above 2, so that the child's dup2 onto 0..2 never lands on it
};
std::expected<ExecReport, int> make_exec_report();

// After the fork, with the parent's copy of the write end closed: 0 once the child runs its
// program (the pipe reached its end at exec), else the errno the child reported, the child then
// reaped.
int await_exec(ExecReport& report, pid_t pid);

// ---- In the forked child: async-signal-safe calls only ------------------------------------------

// Asks for SIGKILL once the thread that forked this child ends, and ends the child at once when
// `parent` (the forking process's id, taken before the fork) has already gone before that.
void die_with_parent(pid_t parent);

// Default dispositions for every signal and an empty signal mask.
void reset_signals();

// Reports errno through `report` and ends.
[[noreturn]] void report_and_exit(int report);

// Closes every descriptor above 2 but `report` (close-on-exec, so exec closes it), then runs the
// program; when that fails, reports why and ends.
[[noreturn]] void exec_or_report(int report, const char* program, char* const argv[],
                                 char* const envp[]);

} // namespace tessaline::process_detail
