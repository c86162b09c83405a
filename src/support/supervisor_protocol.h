#pragma once

// What a supervised child's start and the child supervisor (src/child_supervisor/) agree on.
// The supervisor sits between us and a tool that must not outlive us: it runs the tool as its
// own child and, when we end (a crash and a SIGKILL included), ends the tool and everything the
// tool started.

#include <csignal>

namespace tessaline::supervisor_protocol {

// The supervisor's argv[1] is the tool's path and argv[1..] the tool's argv; its environment is
// the tool's. Descriptors 0..2 are the tool's streams.

// Where the supervisor reports, as an int errno, why the tool could not be run. The descriptor
// comes without close-on-exec and reaches its end once the tool runs.
inline constexpr int kReportFd = 3;

// Our death signal for the supervisor (PR_SET_PDEATHSIG), and what it takes as "end everything".
// It arrives blocked, with SIGCHLD, so the supervisor takes both with sigwaitinfo and neither is
// lost before it starts waiting.
inline constexpr int kEndSignal = SIGTERM;

} // namespace tessaline::supervisor_protocol
