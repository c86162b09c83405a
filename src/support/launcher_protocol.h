#pragma once

// What Tessaline and the child launcher (src/child_launcher/) agree on. The launcher is a small
// single-threaded program Tessaline starts before it opens any other tool's file; every child is
// started from it, so that no child ever holds a descriptor of ours (a file of a file system that
// stopped answering, whose close in the child's exec would wait for ever). It starts each child
// with clone(CLONE_PARENT), so the child is Tessaline's own: Tessaline waits for it, reaps it and
// signals it by pid as any child, and the launcher never waits for anything but the next request.

#include <cstddef>
#include <cstdint>

namespace tessaline::launcher_protocol {

// The launcher's argv[1] is the pid of the process it serves (Tessaline's, in decimal); its
// standard streams are /dev/null. Descriptor 3 is its end of a SOCK_SEQPACKET connection: one
// request, one reply, each one message. Descriptor 4, when open, is the child supervisor's program
// (src/child_supervisor/) as a sealed in-memory file.
inline constexpr int kSocketFd = 3;
inline constexpr int kSupervisorImageFd = 4;
// Descriptor 5, when open, is a shared memory file of at least one pid_t: the launcher maps it and
// has the kernel write each child's pid there the moment the child exists (CLONE_PARENT_SETTID),
// before any reply. The launcher's copies (spares) share it. A start whose reply never comes
// (the launcher ended between the child's start and its reply) so still leaves Tessaline the
// pid of a child that is Tessaline's own, to end and reap; Tessaline clears it before each start.
inline constexpr int kStartedPidFd = 5;

// How many children may be in the launcher's memory at once, each until its exec; a start while
// as many wait there (on a file system that stopped answering) is made from a copy of the launcher.
inline constexpr std::size_t kStartsInMemory = 64;

// The name the launcher gives itself (at most 15 characters: /proc/<pid>/comm, what `top` shows).
inline constexpr const char* kProcessName = "child-launcher";

enum class RequestKind : std::uint32_t {
    start = 1, // start a child; the reply carries its pid
    spare = 2, // start another launcher; the reply carries its pid and our end of its connection
};

// Request flags.
inline constexpr std::uint32_t kNewProcessGroup = 1U << 0;
// The child dies with the thread that started the launcher (the program's main thread): under
// the supervisor when kSupervised is set, else the program alone with SIGKILL as its death signal.
inline constexpr std::uint32_t kDieWithParent = 1U << 1;
inline constexpr std::uint32_t kSupervised = 1U << 2;
// A session of its own with the terminal (the stream descriptor) as controlling terminal and as
// standard input, output and error.
inline constexpr std::uint32_t kTerminal = 1U << 3;
// Test builds only: the launcher ends right after the child's start, without a reply.
inline constexpr std::uint32_t kTestEndBeforeReply = 1U << 31;

// A stream whose index is kNullStream is /dev/null.
inline constexpr std::int32_t kNullStream = -1;

// The descriptors of a start come with the request (SCM_RIGHTS): first the report pipe's write
// end (see supervisor_protocol.h; its end tells that the program runs, an int errno that it could
// not), then the streams, in the order `streams` gives their indexes.
inline constexpr std::size_t kMaxFds = 4;

// The request is this header followed by NUL-terminated strings: the program, `argc` arguments
// (argv[1..]), `envc` environment entries and, when `has_cwd`, the working folder.
struct RequestHeader {
    std::uint32_t kind = 0;
    std::uint32_t flags = 0;
    std::uint32_t argc = 0;
    std::uint32_t envc = 0;
    std::uint32_t has_cwd = 0;
    std::int32_t streams[3] = {kNullStream, kNullStream, kNullStream};
};

// The largest request; a start whose program, arguments and environment take more is refused.
inline constexpr std::size_t kMaxRequest = 256 * 1024;

// The reply: the kind of request it answers (a RequestKind; 0 for one that could not be read),
// and the child's (or the spare launcher's) pid, or the errno of what failed. Replies come in the
// order of the requests: a spare may be asked for without waiting, and its reply read among the
// next start's.
struct Reply {
    std::uint32_t kind = 0;
    std::int32_t error = 0;
    std::int32_t pid = -1;
};

// A message of its own, before any reply, from a launcher that runs in a copy of Tessaline
// (see serve): its `error` is why the system would not run the launcher's program.
inline constexpr std::uint32_t kRunsInPlace = 0x100;

// The launcher: serves the connection at kSocketFd for `served` (see above for its descriptors)
// until Tessaline's end closes, then ends the process. Its program (src/child_launcher/) does
// nothing else. Where the system will not run that program from memory (vm.memfd_noexec=2, a
// security module), the copy of Tessaline made to run it serves in its place, its descriptors
// placed as the program's would be and every other one closed, and says so with kRunsInPlace
// and `refused` (the errno). Only system calls: the copy may come from a process with threads.
[[noreturn]] void serve(int served, int refused = 0);

// What a started child writes to its report before it runs the program alone because the system
// refused to run the supervisor; the errno of that refusal follows. No errno is negative.
inline constexpr int kSupervisorRefused = -1;

} // namespace tessaline::launcher_protocol
