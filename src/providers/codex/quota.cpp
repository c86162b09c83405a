#include "providers/codex/quota.h"
#include "support/page_text.h"

#include "providers/cli_discovery.h"
#include "providers/codex/session_children.h"
#include "providers/codex/token_session.h"
#include "support/held_place.h"
#include "support/paths.h"
#include "support/process.h"

#include <algorithm>
#include <system_error>

namespace tessaline {

namespace {

// What is left of a read's time at its deadline, never negative.
std::chrono::milliseconds time_left(SteadyInstant deadline) {
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now()),
                    std::chrono::milliseconds(0));
}

// The CLI's app-server speaking over its standard input and output, with `codex_home` as its
// home and the inherited environment otherwise.
SpawnOptions app_server_options(const std::filesystem::path& cli,
                                const std::filesystem::path& codex_home,
                                const CodexSessionSettings& settings) {
    SpawnOptions options;
    options.program = cli;
    options.args = {"app-server", "--listen", "stdio://"};
    options.env = settings.environment;
    env_set(options.env, "CODEX_HOME", codex_home.string());
    return options;
}

// Starts the CLI as an app-server, runs the session within what is left of the read's time
// and always kills and reaps the child.
CodexQuotaResult run_session(SpawnOptions options, SteadyInstant deadline,
                             const std::optional<AccountToken>& token) {
    options.pipe_stdin = true;
    options.pipe_stdout = true;
    options.pipe_stderr = false; // its diagnostics are not ours to show
    options.new_process_group = true;
    options.die_with_parent = true;
    options.start_limit = std::min(options.start_limit, time_left(deadline));
    if (options.start_limit <= std::chrono::milliseconds(0)) {
        return codex_quota_failed(kCodexTimedOutMessage);
    }
    auto& children = codex_session_children();
    const StartAttempt attempt{options.program, options.start_limit};
    auto child = children.start([&] { return spawn_process(options); });
    if (!child) {
        return codex_quota_failed(
            failed_start_text(attempt, std::move(child.error()), kCodexStartFailedMessage));
    }
    struct EndChild {
        CodexSessionChildren& children;
        ChildProcess& child;
        ~EndChild() { children.end(child); }
    } end_child{children, *child};
    return run_codex_app_server(*child, time_left(deadline), token);
}

} // namespace

CodexSessionSettings CodexSessionSettings::of_this_process() {
    return CodexSessionSettings{
        .find_cli =
            [](SteadyInstant deadline) {
                return find_codex_cli(CliSearchContext::of_this_process(), deadline);
            },
        .environment = environment_snapshot(),
        .temp_folder = private_temp_dir(),
    };
}

CodexQuotaResult read_codex_quota(const std::filesystem::path& profile_folder) {
    return read_codex_quota(profile_folder, CodexSessionSettings::of_this_process());
}

CodexQuotaResult read_codex_quota(const std::filesystem::path& profile_folder,
                                  const CodexSessionSettings& settings) {
    const SteadyInstant deadline = std::chrono::steady_clock::now() + settings.profile_time_limit;
    const auto cli = settings.find_cli(deadline);
    if (!cli) {
        return codex_quota_failed(cli.error());
    }
    if (!*cli) {
        return codex_quota_failed(kCodexCliMissingMessage);
    }
    // The CLI refuses to start with a Codex home that does not exist. The default one is
    // missing until the user first signs in to the CLI, so that is what to tell them.
    const auto is_folder = held_places().run(profile_folder, deadline, [profile_folder] {
        std::error_code error;
        return std::filesystem::is_directory(profile_folder, error);
    });
    if (!is_folder) {
        return codex_quota_failed(is_folder.error());
    }
    if (!*is_folder) {
        return codex_quota_failed(kCodexSignInNeededMessage);
    }
    return run_session(app_server_options(**cli, profile_folder, settings), deadline, std::nullopt);
}

CodexQuotaResult read_codex_quota_with_token(const AccountToken& token) {
    return read_codex_quota_with_token(token, CodexSessionSettings::of_this_process());
}

CodexQuotaResult read_codex_quota_with_token(const AccountToken& token,
                                             const CodexSessionSettings& settings) {
    const SteadyInstant deadline = std::chrono::steady_clock::now() + settings.token_time_limit;
    const auto cli = settings.find_cli(deadline);
    if (!cli) {
        return codex_quota_failed(cli.error());
    }
    if (!*cli) {
        return codex_quota_failed(kCodexCliMissingForTokenMessage);
    }
    // The temporary folder may sit on a file system that stopped answering too.
    auto created = held_places().run(settings.temp_folder, deadline, [temp = settings.temp_folder] {
        return create_token_session_folder(temp);
    });
    if (!created) {
        return codex_quota_failed(created.error());
    }
    auto& folder = *created;
    if (!folder) {
        return codex_quota_failed(folder.error());
    }
    struct RemoveFolder {
        const TokenSessionFolder& folder;
        ~RemoveFolder() { remove_token_session_folder(folder); }
    } remove_folder{*folder};
    SpawnOptions options = app_server_options(**cli, folder->path, settings);
    // The CLI must keep the token in the session's own home, not in a system keyring where it
    // would outlive the session.
    options.args.insert(options.args.end(), {"-c", "cli_auth_credentials_store=\"file\""});
    // Only the supplied token may sign the session in.
    for (std::string_view key : {"OPENAI_API_KEY", "OPENAI_BASE_URL", "CODEX_API_KEY"}) {
        env_remove(options.env, key);
    }
    options.cwd = folder->path;
    return run_session(std::move(options), deadline, token);
}

void kill_codex_session_children() {
    codex_session_children().kill_all();
}

} // namespace tessaline
