#include "providers/claude/renewal.h"
#include "support/page_text.h"

#include "providers/cli_discovery.h"
#include "providers/keys.h"
#include "support/abandoned_temporaries.h"
#include "support/held_place.h"
#include "support/paths.h"
#include "support/process.h"

#include <algorithm>
#include <csignal>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tessaline {

namespace {

const FailureText kNoWorkspace{
    page_text("A private Claude renewal workspace could not be created."), FailureKind::Other};

constexpr std::string_view kWorkspacePrefix = "tessaline-claude-renew-";

// The CLI starts with nothing that could act on the user's behalf (no tools, no MCP servers, no
// hooks, no project or user settings) and keeps its session records for the user's own cleanup.
constexpr std::array<std::string_view, 10> kRenewalArgs{
    "--safe-mode",
    "--tools",
    "",
    "--strict-mcp-config",
    "--mcp-config",
    R"({"mcpServers":{}})",
    "--setting-sources",
    "",
    "--settings",
    R"({"cleanupPeriodDays":1000000,"disableAllHooks":true})"};

// Variables that would make the CLI use another credential or another service than the
// subscription sign-in it is meant to renew.
constexpr std::array<std::string_view, 7> kRemovedVariables{
    "ANTHROPIC_API_KEY",       "ANTHROPIC_AUTH_TOKEN",    "ANTHROPIC_BASE_URL",
    "CLAUDE_CODE_OAUTH_TOKEN", "CLAUDE_CODE_USE_BEDROCK", "CLAUDE_CODE_USE_VERTEX",
    "CLAUDE_CODE_USE_FOUNDRY"};

constexpr std::string_view kEscape = "\x1b";

// Minutes to wait after the n-th failed attempt (n = 1..4, then 60 for every later one).
constexpr std::array<int, 5> kBackoffMinutes{1, 2, 5, 15, 60};

std::chrono::seconds backoff_after(std::uint32_t attempts) {
    const std::size_t index = std::min<std::size_t>(std::max<std::uint32_t>(attempts, 1) - 1, 4);
    return std::chrono::minutes(kBackoffMinutes[index]);
}

std::vector<std::string> renewal_environment(std::vector<std::string> env,
                                             const std::filesystem::path& folder) {
    env_set(env, "DISABLE_AUTOUPDATER", "1");
    env_set(env, "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1");
    for (auto name : kRemovedVariables) {
        env_remove(env, name);
    }
    // The CLI finds ~/.claude by itself; any other folder is named explicitly.
    auto home = home_dir();
    if (home && same_path_components(folder, *home / ".claude")) {
        env_remove(env, "CLAUDE_CONFIG_DIR");
    } else {
        env_set(env, "CLAUDE_CONFIG_DIR", folder.native());
    }
    return env;
}

bool is_expiry(const std::expected<ClaudeCredential, std::string>& read) {
    return !read && read.error() == kClaudeSignInExpired;
}

} // namespace

RenewalAttempts::Decision RenewalAttempts::begin_attempt(const std::filesystem::path& folder,
                                                         Clock::Instant now) {
    std::lock_guard lock(mutex_);
    if (broken_) {
        return Decision::unavailable;
    }
    try {
        auto entry = std::ranges::find_if(
            entries_, [&](const Entry& e) { return same_path_components(e.folder, folder); });
        if (entry == entries_.end()) {
            entries_.push_back(Entry{folder, now, 1});
            return Decision::start;
        }
        const auto waited = std::chrono::floor<std::chrono::seconds>(now - entry->started);
        if (waited < backoff_after(entry->attempts)) {
            return Decision::wait;
        }
        entry->started = now;
        if (entry->attempts < UINT32_MAX) {
            ++entry->attempts;
        }
        return Decision::start;
    } catch (...) {
        broken_ = true;
        return Decision::unavailable;
    }
}

void RenewalAttempts::forget(const std::filesystem::path& folder) {
    std::lock_guard lock(mutex_);
    if (broken_) {
        return;
    }
    std::erase_if(entries_, [&](const Entry& e) { return same_path_components(e.folder, folder); });
}

std::expected<PtyProcess, std::string> ChildProcessGroups::start(const Spawn& spawn) {
    if (refusing()) {
        return std::unexpected(std::string(kClaudeRenewalUnavailable));
    }
    // Started without the lock: a start can take its whole limit (a CLI on a file system that
    // stops answering), and neither another renewal nor the exit kill may wait for it.
    auto child = [&]() -> std::expected<PtyProcess, std::string> {
        try {
            return spawn();
        } catch (...) {
            // A child started before the failure is killed and collected as it is dropped.
            std::lock_guard lock(mutex_);
            broken_ = true;
            return std::unexpected(std::string(kClaudeRenewalUnavailable));
        }
    }();
    if (!child) {
        return child;
    }
    {
        std::lock_guard lock(mutex_);
        if (!broken_ && !closed_) {
            try {
                groups_.push_back(child->running());
                return child;
            } catch (...) {
                broken_ = true;
            }
        }
    }
    // The exit kill ran while it started, or the registry broke: it ends now, as the kill would
    // have ended it, before anyone else can see it.
    child->end();
    return std::unexpected(std::string(kClaudeRenewalUnavailable));
}

bool ChildProcessGroups::refusing() const {
    std::lock_guard lock(mutex_);
    return broken_ || closed_;
}

void ChildProcessGroups::release(PtyProcess& child) {
    {
        std::lock_guard lock(mutex_);
        if (!broken_) {
            std::erase_if(groups_, [&](const RunningChild& c) { return c.pid == child.pid(); });
        }
    }
    // Collected only once unlisted: until then its id must stay reserved, which only an
    // uncollected leader guarantees. Not under the lock: a child the kernel holds must not hold
    // the exit or another renewal's start.
    child.end();
}

void ChildProcessGroups::kill_all() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    if (broken_) {
        return;
    }
    // Ended under the lock, so no renewal can collect its leader in between and free the group
    // id for someone else; the wait is bounded by the grace.
    end_running_children(groups_);
    groups_.clear();
}

std::size_t ChildProcessGroups::size() const {
    std::lock_guard lock(mutex_);
    return groups_.size();
}

RenewalAttempts& renewal_attempts() {
    static RenewalAttempts attempts;
    return attempts;
}

ChildProcessGroups& child_process_groups() {
    static ChildProcessGroups groups;
    return groups;
}

void kill_child_process_groups() {
    child_process_groups().kill_all();
}

const ClaudeRenewalContext& system_claude_renewal_context() {
    static const ClaudeRenewalContext context{
        .credentials = system_claude_credential_sources(),
        .find_cli =
            [](SteadyInstant deadline) {
                return find_claude_cli(CliSearchContext::of_this_process(), deadline);
            },
        .clock = &system_clock(),
        .attempts = &renewal_attempts(),
        .groups = &child_process_groups(),
        .environment = environment_snapshot(),
        .timing = {},
    };
    return context;
}

std::expected<ClaudeCredential, std::string>
obtain_claude_credentials(const std::filesystem::path& folder, bool default_profile) {
    return obtain_claude_credentials(folder, default_profile, system_claude_renewal_context());
}

std::expected<ClaudeCredential, std::string>
obtain_claude_credentials(const std::filesystem::path& folder, bool default_profile,
                          const ClaudeRenewalContext& context) {
    try {
        const SteadyInstant keyring_deadline =
            std::chrono::steady_clock::now() + context.timing.keyring_limit;
        auto read =
            read_claude_credential(folder, default_profile, context.credentials, keyring_deadline);
        if (!is_expiry(read)) {
            return read;
        }
        return renew_claude_access(folder, default_profile, context, keyring_deadline);
    } catch (...) {
        return std::unexpected(std::string(kLocalSignInUnreadableMessage));
    }
}

std::expected<ClaudeCredential, std::string>
renew_claude_access(const std::filesystem::path& folder, bool default_profile,
                    const ClaudeRenewalContext& context, SteadyInstant keyring_deadline) {
    // Another process (Claude Code itself, often) may have renewed it meanwhile.
    auto read =
        read_claude_credential(folder, default_profile, context.credentials, keyring_deadline);
    if (read) {
        forget_renewal_attempt(*context.attempts, folder);
        return read;
    }
    if (!is_expiry(read)) {
        return read;
    }
    auto cli = context.find_cli(std::chrono::steady_clock::now() + context.timing.cli_search_limit);
    if (!cli) {
        return std::unexpected(std::move(cli.error()));
    }
    if (!*cli) {
        return std::unexpected(std::string(kClaudeRenewalCliMissing));
    }
    switch (context.attempts->begin_attempt(folder, context.clock->now_instant())) {
    case RenewalAttempts::Decision::start:
        break;
    case RenewalAttempts::Decision::wait:
        return std::unexpected(std::string(kClaudeRenewalNotYet));
    case RenewalAttempts::Decision::unavailable:
        return std::unexpected(std::string(kClaudeRenewalUnavailable));
    }

    // The temporary folder may sit on a file system that stopped answering too.
    auto created = look_at_folder(private_temp_dir(), [] { return create_renewal_workspace(); });
    if (!created) {
        return std::unexpected(std::move(created.error()));
    }
    auto& workspace = *created;
    if (!workspace) {
        return std::unexpected(workspace.error());
    }
    auto child = spawn_claude_renewal(**cli, folder, workspace->path(), context.environment,
                                      *context.groups, context.timing.start_limit);
    if (!child) {
        return std::unexpected(child.error());
    }
    std::expected<ClaudeCredential, std::string> renewed;
    try {
        renewed = await_renewed_credential(folder, default_profile, *child, context.credentials,
                                           context.timing, keyring_deadline);
    } catch (...) {
        stop_claude_renewal(*child, *context.groups, context.timing);
        throw;
    }
    if (renewed) {
        forget_renewal_attempt(*context.attempts, folder);
    }
    stop_claude_renewal(*child, *context.groups, context.timing);
    return renewed;
}

void forget_renewal_attempt(RenewalAttempts& attempts, const std::filesystem::path& folder) {
    attempts.forget(folder);
}

std::expected<RenewalWorkspace, std::string> create_renewal_workspace() {
    const auto path = private_temp_dir() / new_temporary_name(kWorkspacePrefix);
    // mkdir fails on an existing name, so the folder is surely ours and empty; no parents are
    // made, so a missing temporary folder is an error rather than a folder of our making.
    if (::mkdir(path.c_str(), 0700) != 0) {
        return std::unexpected(std::string(kNoWorkspace));
    }
    return RenewalWorkspace(path);
}

void sweep_abandoned_renewal_workspaces(const std::filesystem::path& temp_folder) {
    remove_abandoned_temporaries(temp_folder,
                                 {.prefix = kWorkspacePrefix, .kind = TemporaryKind::folder});
}

std::expected<RenewalChild, std::string>
spawn_claude_renewal(const std::filesystem::path& cli, const std::filesystem::path& folder,
                     const std::filesystem::path& workspace,
                     const std::vector<std::string>& environment, ChildProcessGroups& groups,
                     std::chrono::milliseconds start_limit) {
    PtySpawnOptions options;
    options.program = cli;
    append_command_args(options.args, kRenewalArgs);
    options.cwd = workspace;
    options.env = renewal_environment(environment, folder);
    options.start_limit = start_limit;
    return groups.start([&]() -> std::expected<PtyProcess, std::string> {
        const StartAttempt attempt{cli, start_limit};
        auto child = spawn_pty_process(options);
        if (!child) {
            return std::unexpected(
                failed_start_text(attempt, std::move(child.error()), kClaudeRenewalCannotStart));
        }
        return child;
    });
}

std::expected<ClaudeCredential, std::string>
await_renewed_credential(const std::filesystem::path& folder, bool default_profile,
                         RenewalChild& child, const ClaudeCredentialSources& sources,
                         const ClaudeRenewalTiming& timing, SteadyInstant keyring_deadline) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (std::chrono::steady_clock::now() - start >= timing.wait_limit) {
            break;
        }
        // A CLI that has exited will not renew anything any more.
        auto exited = child.wait_exit_until(SteadyInstant::min());
        if (!exited || *exited) {
            break;
        }
        auto read = read_claude_credential(folder, default_profile, sources, keyring_deadline);
        if (!is_expiry(read)) {
            return read;
        }
        // Sleeps the interval while taking in the CLI's terminal output; an exit ends it early.
        (void)child.wait_exit_until(std::chrono::steady_clock::now() + timing.poll_interval);
    }
    auto last = read_claude_credential(folder, default_profile, sources, keyring_deadline);
    if (last) {
        return last;
    }
    return std::unexpected(std::string(kClaudeRenewalNotYet));
}

void stop_claude_renewal(RenewalChild& child, ChildProcessGroups& groups,
                         const ClaudeRenewalTiming& timing) {
    // The terminal stays open through the grace period: hanging it up now would throw the ESC
    // away before the CLI reads it.
    if (child.terminal_open()) {
        (void)child.write_terminal(kEscape);
    }
    (void)child.wait_exit_until(std::chrono::steady_clock::now() + timing.stop_grace);
    // Everything the CLI started, and the whole group: the CLI when it is still running, and
    // whatever it left behind when it has quit. Its leader is not collected yet, so the group id
    // is still its own.
    child.kill_group();
    child.close_terminal();
    groups.release(child);
}

void append_command_args(std::vector<std::string>& args,
                         const std::array<std::string_view, 10>& texts) {
    args.insert(args.end(), texts.begin(), texts.end());
}

} // namespace tessaline
