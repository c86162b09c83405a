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

// The name the supervisor gives itself (at most 15 characters: /proc/<pid>/comm, what `ps` and
// `top` show); its tool is named after its program until its exec.
inline constexpr const char* kProcessName = "tool-supervisor";

// Where the supervisor reports, as an int errno, why the tool could not be run. The descriptor
// comes without close-on-exec and reaches its end once the tool runs.
inline constexpr int kReportFd = 3;

// What the supervisor takes as "end everything": this signal sent by the process it serves, and
// our death signal for it (PR_SET_PDEATHSIG), which the kernel sends in our name. The same signal
// from anyone else is not ours: what the tool's run sends its own group, and the terminal's
// signals, reach the tool by themselves; what a stranger sends the supervisor (SIGTERM, SIGINT,
// SIGUSR1, any signal it can take, glibc's own 32 and 33 among them) it passes on to the tool,
// as to the program it stands for.
// Nothing the process it serves sends is passed on. Every signal arrives blocked, so the
// supervisor takes them with sigwaitinfo and none is lost before it starts waiting.
//
// Asked to end, the supervisor sends SIGKILL to everything below it and ends once that is reaped,
// or after a few seconds all the same: a process the kernel holds (uninterruptible sleep on a hung
// file) is not waited for. A stopped supervisor (SIGSTOP from anyone, the tool included) acts on
// the end signal once resumed: the process it serves sends SIGCONT with the end signal. One that
// has not ended within the grace (a helper that keeps stopping it) has what is below it killed by
// the process it serves, walking down from it (support/process_tree_walk.h), and then is killed.
inline constexpr int kEndSignal = SIGTERM;

} // namespace tessaline::supervisor_protocol
