#pragma once

// What the two ways we start children share (support/process.h with pipes, support/pty_process.h
// on a pseudo-terminal). Not for use outside src/support/ and its tests.

#include "support/process.h"
#include "support/unique_fd.h"

#include <array>
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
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

// One line on standard error, once per `once`, saying that children run without their supervisor
// and why: the fallbacks are the system's settings, the same for every start.
void log_unsupervised(std::once_flag& once, std::string_view why, int error);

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

// Reaps our child `pid` whenever it ends, for a child that did not end within the time its owner
// could give it; the owner must not wait for it any more. One thread of its own reaps every such
// child, named by `pidfd` when valid (else by its pid, looked at now and then). `on_reaped`, when
// given, runs on that thread once the child has been reaped.
void reap_later(pid_t pid, UniqueFd pidfd = {}, std::function<void()> on_reaped = {});

// Moves a close-on-exec descriptor to `lowest` or above, so that a child's placement of its
// standard streams (or of the descriptors below `lowest` it is given) never lands on it (this
// process may have been started with a standard stream closed). The error is errno.
std::expected<UniqueFd, int> fd_above_stdio(UniqueFd fd, int lowest = 3);

// Marks every descriptor from `first` up close-on-exec, in a child before its exec: the exec
// closes them, where a close before it could wait on a file system that stopped answering.
void mark_close_on_exec_from(int first);

// ---- Starting a child ---------------------------------------------------------------------------

// What a child is started with. Every child is started by the child launcher
// (support/launcher_protocol.h), a process that holds nothing but what each start hands it, so
// that no child holds a descriptor of ours; the child is our own child all the same.
struct ChildStart {
    std::string program; // absolute
    const std::vector<std::string>* args = nullptr;
    const std::vector<std::string>* env = nullptr;
    std::optional<std::string> cwd;
    bool new_process_group = false;
    // Dies with the program, under the child supervisor where the system offers one; see
    // SpawnOptions::die_with_parent.
    bool die_with_parent = false;
    // A session of its own with `streams[0]`, a terminal, as its controlling terminal and its
    // standard input, output and error.
    bool terminal = false;
    std::array<int, 3> streams{-1, -1, -1}; // the child's ends; -1: /dev/null
    std::chrono::milliseconds start_limit = kChildStartLimit;
};

// A start of `program` with `args`, `env` (both kept by the caller until the start returns), its
// folder and its limit; the rest as a plain child's.
ChildStart child_start(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& env,
                       const std::optional<std::filesystem::path>& cwd,
                       std::chrono::milliseconds start_limit);

// A child that runs its program.
struct StartedChild {
    pid_t pid = -1;
    UniqueFd pidfd;
    bool supervised = false; // the child is the child supervisor, running the program
};

// Starts a child and waits until its program runs, it reports why it cannot, or its start limit
// passes (the launcher's answer included). Whatever the child waits on as it starts (a file system
// that stopped answering), this returns within the limit and kChildEndGrace; a child that timed
// out is ended (a supervisor's tool is killed where the kernel holds it, and the supervisor stays
// until that tool has gone), and while one start of the same program is still held, whoever
// started it, a new start of that program fails at once with the same text. The caller closes its
// copies of the child's ends once this returns. The error is the start's failure text.
std::expected<StartedChild, std::string> start_child(const ChildStart& start);

// The text of a start of `program` that has not started after `held_for` (its limit, or how long
// the start it is refused for is held): it names the program and the drive it may be held on.
std::string start_timed_out_text(const std::string& program, std::chrono::milliseconds held_for);

// ---- The launcher's side (process_launcher.cpp) ------------------------------------------------

// Whether children that are to die with us can run under the child supervisor: its program could
// be made ready. Where it could not, that is logged once.
bool supervisor_available();

// Why the launcher did not start a child.
struct LaunchFailure {
    bool timed_out = false; // no answer by the deadline: the launcher was ended
    std::string why;        // otherwise
};

// Hands `start` to the child launcher, with `report` (the exec report's write end) and the
// child's streams; the child's pid once it exists. Starts are handed one at a time; a launcher that
// does not answer by `deadline`, or has died, is ended and replaced by its spare (or a new one).
std::expected<pid_t, LaunchFailure> launch_child(const ChildStart& start, bool supervised,
                                                 int report, SteadyInstant deadline);

// Starts the child launcher, when this process has none yet (prepare_process()). Call it from the
// thread that lives as long as the program: a child that is to die with us dies with that thread.
void start_child_launcher();

#ifdef TESSALINE_TEST_HOOKS
// The launcher in use ends right after the next start's child has started, before its reply.
void end_launcher_after_next_start_for_testing();
#endif

// The pids of this process's child launchers (the one in use and its spare), for tests.
std::vector<pid_t> child_launcher_pids();

// Ends this process's child launchers (see end_child_launchers in support/process_setup.h).
void end_child_launchers();

} // namespace tessaline::process_detail
