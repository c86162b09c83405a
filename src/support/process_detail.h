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

} // namespace tessaline::process_detail
