#pragma once

#include "support/unique_fd.h"

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace tessaline {

// Child processes: the provider tools we run (Codex app-server, Claude Code, the secret lookup
// tool, catalog CLIs). Every child gets an explicit environment, close-on-exec pipes and a
// deadline; the parent never calls waitpid(-1), so other parts of the program (and GLib) can
// keep their own children. The process is expected to ignore SIGPIPE (prepare_process()), so
// a write to a child that went away is an error value, not a signal.

using SteadyInstant = std::chrono::steady_clock::time_point;

// How long a child that is being ended is given to end everything it started (a supervised one)
// and then to be reaped. Past it nobody waits: a supervisor that is stopped, or a process the
// kernel holds in uninterruptible sleep (a hung network or FUSE file), cannot hold a read, a
// registry's lock or the application's exit.
inline constexpr std::chrono::milliseconds kChildEndGrace{2000};

// How long a child may take to start: until its program runs or it reports why it cannot.
inline constexpr std::chrono::milliseconds kChildStartLimit{10'000};

// A started child as a registry of running children keeps it, so that another thread (the
// application's exit) can end it while its owner still holds it unreaped.
struct RunningChild {
    pid_t pid = -1;
    bool supervised = false; // the child is the child supervisor, running the program
    bool own_group = false;  // the child leads a process group of its own
};

// Ends every child of `children` as a run's end does (ChildProcess::kill_group), all within one
// grace. Their owners still reap them.
void end_running_children(std::span<const RunningChild> children,
                          std::chrono::milliseconds grace = kChildEndGrace);

struct SpawnOptions {
    std::filesystem::path program;            // absolute path; no PATH search
    std::vector<std::string> args;            // argv[1..]; argv[0] is the program path
    std::vector<std::string> env;             // the child's exact environment, "KEY=VALUE" entries
    std::optional<std::filesystem::path> cwd; // working folder; the parent's when absent
    bool new_process_group = false;           // child leads a group of its own (group kill)
    // The child is killed when the program ends (a crash, SIGKILL included), and with it everything
    // it started, wherever that went (its group, a session of its own): for tools whose run
    // belongs to the caller's wait and must not outlive us. (Children are started by the child
    // launcher, support/launcher_protocol.h, so the kernel ties their death signal to the thread
    // that started the launcher: the main thread, see prepare_process().) The child is then the
    // child supervisor (support/supervisor_protocol.h), which runs the program in its place (in
    // its group, when it has one of its own), ends what the program left behind when it exits,
    // and passes the program's exit status on as its own.
    bool die_with_parent = false;
    // Until the program runs or the start has failed.
    std::chrono::milliseconds start_limit = kChildStartLimit;
    bool pipe_stdin = false; // a stream that is not piped is /dev/null
    bool pipe_stdout = false;
    bool pipe_stderr = false;
};

// A running or finished child. Move-only; dropping a child that was not reaped kills it (its
// whole group when it has one) and reaps it, so no child outlives its owner or stays a zombie.
class ChildProcess {
public:
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const { return pid_; }
    bool has_own_group() const { return own_group_; }
    bool supervised() const { return supervised_; }
    RunningChild running() const { return {pid_, supervised_, own_group_}; }

    // Parent ends of the pipes, -1 when not piped or already closed/taken. The stdin end is
    // non-blocking; write to it with write_stdin.
    int stdin_fd() const { return stdin_.get(); }
    int stdout_fd() const { return stdout_.get(); }
    int stderr_fd() const { return stderr_.get(); }

    // Hands an output pipe to a reader that outlives this object (or closes it early).
    UniqueFd take_stdout() { return std::move(stdout_); }
    UniqueFd take_stderr() { return std::move(stderr_); }

    // Writes all of `data`, resuming after interruptions and partial writes. False when stdin
    // is not open, the child closed its end (EPIPE), any other write error, or `deadline`
    // passed with the pipe still full (a child that stopped reading cannot hold us past it).
    // After a false return part of `data` may have been written; close stdin.
    bool write_stdin(std::string_view data, SteadyInstant deadline = SteadyInstant::max());
    void close_stdin() { stdin_.reset(); }

    // Waits until the child exits or `deadline` passes. The value is the wait status
    // (WIFEXITED etc.) once reaped, again on later calls, and none when the deadline passed
    // first. The error is a wait that failed, for example a child already reaped by someone
    // else; it is never confused with a time-out.
    std::expected<std::optional<int>, std::string> wait_until(SteadyInstant deadline);

    // Waits until the child exits or `deadline` passes, like wait_until, but leaves the child
    // unreaped: its pid, and so its process group id, stay reserved, so kill_group can still
    // end what the child left in its group. The value is the wait status, none on time-out.
    std::expected<std::optional<int>, std::string> wait_exit_until(SteadyInstant deadline);

    // SIGKILL to the child itself; a child that is to die with us (die_with_parent) ends with
    // everything it started, and is reaped by its supervisor, before it ends itself. No effect
    // once it has been reaped (its pid may be reused).
    void kill();
    // Ends the child and everything it started: a child that is to die with us is asked to end
    // everything it started, as with kill() (and resumed, when someone stopped it), and is given
    // kChildEndGrace to; then SIGKILL to the
    // child and, when it was spawned with one of its own, its whole process group. Returns within
    // the grace whatever the child does; the child stays unreaped. No effect once the child has
    // been reaped: the group id may then name someone else's.
    void kill_group();

    // Ends the child as dropping it does: as kill_group does, its pipes closed, reaped, all within
    // one kChildEndGrace. A child that is not reaped by then (held by the kernel in
    // uninterruptible sleep) is reaped by the one reaper of lost children whenever it ends; this
    // does not wait for it.
    void end() noexcept;

private:
    friend std::expected<ChildProcess, std::string> spawn_process(const SpawnOptions&);
    friend void release_child(ChildProcess child);
    ChildProcess(pid_t pid, UniqueFd pidfd, UniqueFd in, UniqueFd out, UniqueFd err, bool own_group,
                 bool supervised) noexcept;
    bool finished() const { return pid_ <= 0 || status_.has_value() || lost_; }

    pid_t pid_ = -1;
    UniqueFd pidfd_;
    UniqueFd stdin_;
    UniqueFd stdout_;
    UniqueFd stderr_;
    bool own_group_ = false;
    bool supervised_ = false; // the child is the child supervisor, running the program
    std::optional<int> status_;
    bool lost_ = false; // waiting reported that the child is not ours to reap any more
};

// Starts a child. It holds nothing of ours but its streams (it is started by the child launcher,
// which holds nothing else), and it starts with an empty signal mask and default dispositions
// even though this process ignores SIGPIPE. A program that cannot be executed is an error here,
// not a child that exits at once, and so is a start that takes longer than its limit: whatever the
// child waits on as it starts (a file of a file system that stopped answering, a program file
// there), this returns within the limit and kChildEndGrace. While a start of the same program that
// timed out is still held there (the kernel keeps its child), a new one fails at once with the same
// text. The error text names the program and the reason.
std::expected<ChildProcess, std::string> spawn_process(const SpawnOptions& options);

// Whether starts of `program` are held: one timed out and the kernel still keeps its child. A
// start that failed so gave the text that names the program and the drive it may be held on;
// callers that word their own start failures pass that text on instead.
bool start_is_held(const std::filesystem::path& program);

// A start of `program` within `limit`, begun when this is made, as failed_start_text judges it.
struct StartAttempt {
    std::filesystem::path program;
    std::chrono::milliseconds limit;
    SteadyInstant began = std::chrono::steady_clock::now();
};

// The text of a failed start for the user: `error`, the start's own text, which names the program
// and the drive it may be held on, when the start took its whole limit (the program, its folder or
// the child launcher held it) or starts of the program are held; else `own`, the caller's wording,
// which asks for what the user can do.
std::string failed_start_text(const StartAttempt& start, std::string error, std::string_view own);

struct CapturedOutput {
    std::string bytes;       // at most the limit
    bool over_limit = false; // the stream carried more than the limit
};

// Reads a pipe to its end, keeping at most `limit` bytes. Beyond the limit it keeps reading and
// discards, so the writer never blocks on a full pipe and can finish (or be waited for).
std::expected<CapturedOutput, std::string> read_pipe_to_end(int fd, std::size_t limit);

struct RunResult {
    std::optional<int> status; // wait status; none when timed out or when waiting failed
    bool timed_out = false;
    std::expected<CapturedOutput, std::string> out; // standard output, or why reading failed
};

// Runs a child to its end within `time_limit`: standard output is captured (at most
// `output_limit` bytes kept) by one reader thread; `stdin_data`, when given, is written to a
// stdin pipe that is then closed, otherwise stdin is /dev/null; standard error is /dev/null.
// The pipe flags of `options` are not used; the child always dies with the program. On
// time-out the child (its group when it has one) is killed and reaped. Output a killed child's
// leftover descendants write later is not waited for. The error is a child that could not be
// started.
std::expected<RunResult, std::string> run_with_deadline(const SpawnOptions& options,
                                                        std::optional<std::string> stdin_data,
                                                        std::chrono::milliseconds time_limit,
                                                        std::size_t output_limit);

// Lets a child run on without an owner: the one reaper of lost children (no thread of its own)
// reaps it when it ends; our ends of its pipes close now. For programs started for the user (a
// browser, a settings window) that must neither hold the call that started them nor be killed
// with it.
void release_child(ChildProcess child);

// This process's environment as it was at the first call (prepare_process() makes that the
// start of the program). Children's environments are built from it, never with setenv.
const std::vector<std::string>& environment_snapshot();

// Editing a "KEY=VALUE" list. `key` is a plain name without "=". env_set replaces the first
// entry of the key in place and drops any later duplicates, or appends.
void env_set(std::vector<std::string>& env, std::string_view key, std::string_view value);
void env_remove(std::vector<std::string>& env, std::string_view key);
std::optional<std::string> env_get(const std::vector<std::string>& env, std::string_view key);

} // namespace tessaline
