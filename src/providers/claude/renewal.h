#pragma once

// Renewal of an expired Claude Code sign-in through the user's own native Claude Code CLI: the
// CLI runs for a few seconds on a pseudo-terminal, in an empty private working folder, with fixed
// arguments and a cleaned environment, and renews the sign-in in its own store; meanwhile the
// sign-in is read again until it is valid, then the CLI is stopped. Attempts per profile folder
// are spaced by a growing back-off, and every running CLI's process group is listed so that the
// application can kill it when it quits.

#include "providers/claude/credentials.h"
#include "providers/cli_discovery.h"
#include "providers/failure_text.h"
#include "support/clock.h"
#include "support/held_place.h"
#include "support/page_text.h"
#include "support/paths.h"
#include "support/pty_process.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace tessaline {

inline const FailureText kClaudeRenewalUnavailable{
    page_text("Claude renewal is unavailable. Restart Tessaline."), FailureKind::Other};
inline const FailureText kClaudeRenewalNotYet{
    page_text("Claude Code could not renew usage access yet. Tessaline will retry automatically."),
    FailureKind::Other};
inline const FailureText kClaudeRenewalCliMissing{
    page_text("Install the official native Claude Code CLI to renew usage access automatically."),
    FailureKind::CliMissing};
inline const FailureText kClaudeRenewalCannotStart{
    page_text(
        "Claude Code could not start automatic renewal. Update the official Claude Code CLI."),
    FailureKind::Other};

// The running CLI: its terminal (our side is its input), its process id, which is also its
// process group id, and, once collected, its exit status.
using RenewalChild = PtyProcess;

// Renewal attempts per profile folder (folders compared component by component), so that a CLI
// that cannot renew is not started on every refresh: after the 1st, 2nd, 3rd, 4th failed attempt
// the next one waits 1, 2, 5, 15 minutes, and from then on 60 minutes. A read that finds a valid
// sign-in on the renewal path forgets the folder. Thread-safe.
class RenewalAttempts {
public:
    enum class Decision {
        start,       // recorded as a new attempt; it counts whatever follows
        wait,        // the folder's back-off has not passed yet
        unavailable, // the registry broke earlier in this run
    };

    // Decides whether a renewal of `folder` may start at the monotonic instant `now` and records
    // the attempt when it may.
    Decision begin_attempt(const std::filesystem::path& folder, Clock::Instant now);
    void forget(const std::filesystem::path& folder);

private:
    struct Entry {
        std::filesystem::path folder;
        Clock::Instant started;
        std::uint32_t attempts = 0;
    };

    std::mutex mutex_;
    bool broken_ = false; // a holder failed half-way; the entries cannot be trusted any more
    std::vector<Entry> entries_;
};

// The process groups of running renewal CLIs. A group is listed from before anyone can see its
// child until the child has been collected, so the exit kill reaches every renewal that still
// runs and never a reused group id. Thread-safe.
class ChildProcessGroups {
public:
    using Spawn = std::function<std::expected<PtyProcess, std::string>()>;

    // Runs `spawn` without holding the registry lock (a start may take its whole limit), then
    // lists the new child's group. A child whose start ended after the exit kill (or after the
    // registry broke) is ended at once and never listed. The error is kClaudeRenewalUnavailable
    // when the registry is broken or has been killed for the exit, else the spawn's own error.
    std::expected<PtyProcess, std::string> start(const Spawn& spawn);
    // Unlists `child`'s group, then ends and collects the child (PtyProcess::end).
    void release(PtyProcess& child);
    // Ends every listed child and its group as a run's end does (end_running_children, within
    // one grace), which leaves the list empty, and refuses every later start; nothing is ended
    // when the registry is broken. The shell calls this when the application exits.
    void kill_all();
    std::size_t size() const;

private:
    bool refusing() const;

    mutable std::mutex mutex_;
    bool broken_ = false;
    bool closed_ = false; // killed for the exit
    std::vector<RunningChild> groups_;
};

// The process-wide registries.
RenewalAttempts& renewal_attempts();
ChildProcessGroups& child_process_groups();

// Kills every running renewal CLI; for the application's exit.
void kill_child_process_groups();

// Deadlines of one renewal.
struct ClaudeRenewalTiming {
    std::chrono::milliseconds wait_limit{25'000}; // for the CLI to renew the sign-in
    std::chrono::milliseconds poll_interval{250}; // between reads of the sign-in
    std::chrono::milliseconds stop_grace{1'000};  // for the CLI to quit after ESC
    // Shared by every secret-store lookup of one read, the ones while the CLI runs included.
    std::chrono::milliseconds keyring_limit = keychain_read_time_limit;
    // For the search of the CLI, folder by folder through the held places.
    std::chrono::milliseconds cli_search_limit = kFolderLookLimit;
    // For the CLI's start.
    std::chrono::milliseconds start_limit = kChildStartLimit;
};

// What a renewal works with. The system context has the real secret store and clocks, the CLI
// search, the application's environment and the process-wide registries; tests build their own.
struct ClaudeRenewalContext {
    ClaudeCredentialSources credentials;
    std::function<CliSearch(SteadyInstant deadline)> find_cli;
    const Clock* clock = nullptr; // monotonic instants of the back-off
    RenewalAttempts* attempts = nullptr;
    ChildProcessGroups* groups = nullptr;
    std::vector<std::string> environment; // the CLI's environment is derived from this
    ClaudeRenewalTiming timing;
};

const ClaudeRenewalContext& system_claude_renewal_context();

// The provider hook: the sign-in of `folder`, renewed through the CLI when it has expired.
// Blocking: the secret-store lookups of the whole read share one limit (keyring_limit), the
// folders are looked at through the held places, and a renewal holds the calling thread for up
// to about 26 seconds more. Never throws.
std::expected<ClaudeCredential, std::string>
obtain_claude_credentials(const std::filesystem::path& folder, bool default_profile);
std::expected<ClaudeCredential, std::string>
obtain_claude_credentials(const std::filesystem::path& folder, bool default_profile,
                          const ClaudeRenewalContext& context);

// The renewal branch of obtain_claude_credentials.
std::expected<ClaudeCredential, std::string>
renew_claude_access(const std::filesystem::path& folder, bool default_profile,
                    const ClaudeRenewalContext& context, SteadyInstant keyring_deadline);

void forget_renewal_attempt(RenewalAttempts& attempts, const std::filesystem::path& folder);

// An empty private folder (mode 0700) in the temporary folder, the CLI's working folder for one
// attempt; removed with its contents when dropped.
using RenewalWorkspace = OwnedFolder;

// "tessaline-claude-renew-<pid>-<nanoseconds since the epoch>", created new, never reused.
std::expected<RenewalWorkspace, std::string> create_renewal_workspace();

// Removes the working folders that an earlier run left in `temp_folder` when it was killed during
// an attempt: real folders of this user named exactly like create_renewal_workspace's, whose
// process has ended (temporary_owner_has_ended), with what the CLI left in them; links inside
// are removed, not followed. The desktop shell calls it once at start. Never fails.
void sweep_abandoned_renewal_workspaces(const std::filesystem::path& temp_folder);

// Starts the CLI on a pseudo-terminal in `workspace`, as the leader of a new process group that is
// listed in `groups` before the child can be seen by anyone else. `environment` is the base the
// CLI's environment is derived from. A start that took its limit or is refused while starts of
// the CLI are held (support/process.h: failed_start_text) gives the start's text, which names the
// CLI and the drive it may be held on, rather than asking for an update of a CLI that may be fine;
// any other failed start kClaudeRenewalCannotStart.
std::expected<RenewalChild, std::string>
spawn_claude_renewal(const std::filesystem::path& cli, const std::filesystem::path& folder,
                     const std::filesystem::path& workspace,
                     const std::vector<std::string>& environment, ChildProcessGroups& groups,
                     std::chrono::milliseconds start_limit = kChildStartLimit);

// Reads the sign-in every poll interval until it is valid, another refusal than expiry comes, the
// CLI exits or the wait limit passes; then reads once more. The secret-store lookups keep
// `keyring_deadline`.
std::expected<ClaudeCredential, std::string>
await_renewed_credential(const std::filesystem::path& folder, bool default_profile,
                         RenewalChild& child, const ClaudeCredentialSources& sources,
                         const ClaudeRenewalTiming& timing, SteadyInstant keyring_deadline);

// Asks the CLI to quit (ESC), gives it the grace period, kills its whole group, collects it and
// unlists the group. Never fails.
void stop_claude_renewal(RenewalChild& child, ChildProcessGroups& groups,
                         const ClaudeRenewalTiming& timing);

// Appends ten texts, in order, as arguments of a child-process command line.
void append_command_args(std::vector<std::string>& args,
                         const std::array<std::string_view, 10>& texts);

} // namespace tessaline
