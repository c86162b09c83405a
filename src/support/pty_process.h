#pragma once

#include "support/process.h"
#include "support/unique_fd.h"

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace tessaline {

// A child that runs on a pseudo-terminal of its own, for tools that only behave as in a
// terminal (the Claude Code CLI renews its sign-in only when it starts interactively).
//
// The child is the child supervisor (support/supervisor_protocol.h), the leader of a new session
// and of a new process group (group id = its pid) with the terminal as its controlling terminal;
// it runs the tool in that group, with the terminal as its standard input, output and error, and
// passes the tool's exit status on as its own. Killing the group therefore reaches the tool
// itself and everything it started in its group; our end, a crash included, and the tool's own
// exit end everything the tool started, wherever that went.
//
// Exit and collection are separate steps: waiting only observes that the child has exited and
// leaves it unreaped, so its pid, and with it the group id, cannot be reused until `collect`.
// A registry that signals the group can thus collect the child under its own lock and never
// signal a stranger.

struct PtySpawnOptions {
    std::filesystem::path program; // absolute path; no PATH search
    std::vector<std::string> args; // argv[1..]; argv[0] is the program path
    std::vector<std::string> env;  // the child's exact environment, "KEY=VALUE" entries
    std::optional<std::filesystem::path> cwd;
    std::chrono::milliseconds start_limit = kChildStartLimit; // until the program runs
};

class PtyProcess {
public:
    PtyProcess(PtyProcess&& other) noexcept;
    PtyProcess& operator=(PtyProcess&& other) noexcept;
    PtyProcess(const PtyProcess&) = delete;
    PtyProcess& operator=(const PtyProcess&) = delete;
    // Kills the group, closes the terminal and collects the child when that has not happened.
    ~PtyProcess();

    pid_t pid() const { return pid_; }
    bool terminal_open() const { return terminal_.valid(); }
    RunningChild running() const { return {pid_, supervised_, true}; }

    // Types `bytes` into the terminal. False when the terminal is closed or takes nothing now;
    // never blocks.
    bool write_terminal(std::string_view bytes);
    // Closing our side hangs the terminal up: the kernel sends SIGHUP to the session's leader,
    // the supervisor, which passes it on to its group, where the tool runs (as a shell passes it
    // on to its jobs). Where the tool runs without a supervisor it leads the session itself.
    void close_terminal() { terminal_.reset(); }

    // Waits until the child has exited or `deadline` passes, without collecting it; true once it
    // has exited. Whatever the child writes to the terminal meanwhile is read and dropped, so a
    // chatty child never blocks on a full terminal. A past deadline asks without waiting. The
    // error is a wait that failed.
    std::expected<bool, std::string> wait_exit_until(SteadyInstant deadline);

    // Collects the child's wait status, waiting for it to exit if it has not; the same status on
    // later calls. After this the group is no longer signalled.
    std::expected<int, std::string> collect();
    std::optional<int> status() const { return status_; }

    // Ends the child as ChildProcess::kill_group does: the supervisor is asked to end everything
    // the tool started and given kChildEndGrace; then SIGKILL to the child and its whole process
    // group. Returns within the grace whatever the child does. No effect once the child has been
    // collected.
    void kill_group();

    // kill_group, the terminal closed, and the child collected, as when it is dropped; a child
    // not collected within kChildEndGrace (held by the kernel) is collected by a thread of its own
    // whenever it ends, and this does not wait for it.
    void end() noexcept;

private:
    friend std::expected<PtyProcess, std::string> spawn_pty_process(const PtySpawnOptions&);
    PtyProcess(pid_t pid, UniqueFd pidfd, UniqueFd terminal, bool supervised) noexcept;
    bool collected() const { return pid_ <= 0 || status_.has_value() || lost_; }
    void discard_terminal_output();
    std::unexpected<std::string> failed(std::string_view doing, int error);

    pid_t pid_ = -1;
    UniqueFd pidfd_;
    UniqueFd terminal_;       // our side (the master), non-blocking
    bool supervised_ = false; // the child is the child supervisor, running the tool
    bool terminal_hung_up_ = false;
    std::optional<int> status_;
    bool lost_ = false; // collected by someone else: nothing of ours to signal any more
};

// Starts `options.program` on a new pseudo-terminal, as spawn_process starts a child; the child is
// killed when the program ends, with everything it started, as the tool's run belongs to it.
// Both terminal ends are close-on-exec from the moment they exist, so no other child started
// meanwhile can hold the terminal open; the child starts with an empty signal mask and default
// signal dispositions (this process ignores SIGPIPE) and holding nothing of ours but the terminal.
// A program that cannot be executed is an error here, not a child that exits at once. The error
// text names the program and the reason.
std::expected<PtyProcess, std::string> spawn_pty_process(const PtySpawnOptions& options);

} // namespace tessaline
