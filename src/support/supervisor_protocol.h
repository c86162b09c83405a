#pragma once

// What a supervised child's start and the child supervisor (src/child_supervisor/) agree on.
// The supervisor sits between us and a tool that must not outlive us: it runs the tool as its
// own child and, when the tool's run ends (the tool exits, or we end it, quit, crash or are
// killed), ends everything the tool started.

#include <csignal>

namespace tessaline::supervisor_protocol {

// The supervisor's argv[1] is the pid of the process it serves (ours, in decimal), argv[2] the
// tool's path and argv[2..] the tool's argv; its environment is the tool's. Descriptors 0..2 are
// the tool's streams.
inline constexpr int kServedArg = 1;
inline constexpr int kToolArg = 2;

// Where the supervisor reports, as an int errno, why the tool could not be run. The descriptor
// comes without close-on-exec and reaches its end once the tool runs.
inline constexpr int kReportFd = 3;

// What the supervisor takes as "end everything": this signal sent by the process it serves, and
// our death signal for it (PR_SET_PDEATHSIG), which the kernel sends in our name. The same signal
// from anyone else (the tool signalling its own group, a session's end) is not ours and is left
// to the tool. Every signal arrives blocked, so the supervisor takes them with sigwaitinfo and
// none is lost before it starts waiting.
inline constexpr int kEndSignal = SIGTERM;

} // namespace tessaline::supervisor_protocol
