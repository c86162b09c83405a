#include "providers/codex/quota.h"
#include "support/page_text.h"

#include "providers/cli_discovery.h"
#include "providers/codex/token_session.h"
#include "support/paths.h"
#include "support/process.h"

#include <mutex>
#include <system_error>
#include <vector>

namespace tessaline {

namespace {

// The app-server children whose sessions are running, so that the application's exit can
// end them. Each child leads a process group of its own and runs under the child supervisor, and
// is ended as every run ends: everything it started, wherever that went, then its whole group.
// The CLI starts helpers of its own (a signed-out CLI runs git), which would otherwise live on
// without a parent. A child is ended while it is still listed and unreaped, and only then
// unlisted and reaped, so the exit never signals a pid or group id that has been freed (and may
// belong to someone else). A start can take its whole limit (a CLI on a file system that stops
// answering), so it runs without the lock: no other session and not the exit waits for it. A
// child whose start ends after the exit has ended the list is ended at once.
class SessionChildren {
public:
    std::expected<ChildProcess, std::string> spawn(SpawnOptions options) {
        options.new_process_group = true;
        options.die_with_parent = true;
        if (closed()) {
            return exiting();
        }
        auto child = spawn_process(options);
        if (!child) {
            return child;
        }
        {
            std::lock_guard hold(mutex_);
            if (!closed_) {
                running_.push_back(child->running());
                return child;
            }
        }
        child->end();
        return exiting();
    }

    void end(ChildProcess& child) {
        // Ended without the lock: a child that takes the whole grace must hold neither another
        // session's start nor the exit. It stays ours, unreaped, until it is unlisted below.
        child.kill_group();
        {
            std::lock_guard hold(mutex_);
            std::erase_if(running_, [&](const RunningChild& c) { return c.pid == child.pid(); });
        }
        child.end();
    }

    void kill_all() {
        std::lock_guard hold(mutex_);
        closed_ = true;
        end_running_children(running_);
    }

private:
    static std::unexpected<std::string> exiting() {
        return std::unexpected(std::string(page_text("The application is exiting.")));
    }

    bool closed() {
        std::lock_guard hold(mutex_);
        return closed_;
    }

    std::mutex mutex_;
    std::vector<RunningChild> running_;
    bool closed_ = false;
};

SessionChildren& session_children() {
    static SessionChildren children;
    return children;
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

// Starts the CLI as an app-server, runs the session and always kills and reaps the child.
CodexQuotaResult run_session(SpawnOptions options, std::chrono::milliseconds time_limit,
                             const std::optional<AccountToken>& token) {
    options.pipe_stdin = true;
    options.pipe_stdout = true;
    options.pipe_stderr = false; // its diagnostics are not ours to show
    auto child = session_children().spawn(options);
    if (!child) {
        return codex_quota_failed(kCodexStartFailedMessage);
    }
    struct EndChild {
        ChildProcess& child;
        ~EndChild() { session_children().end(child); }
    } end_child{*child};
    return run_codex_app_server(*child, time_limit, token);
}

} // namespace

CodexSessionSettings CodexSessionSettings::of_this_process() {
    return CodexSessionSettings{
        .find_cli = [] { return find_codex_cli(); },
        .environment = environment_snapshot(),
        .temp_folder = private_temp_dir(),
    };
}

CodexQuotaResult read_codex_quota(const std::filesystem::path& profile_folder) {
    return read_codex_quota(profile_folder, CodexSessionSettings::of_this_process());
}

CodexQuotaResult read_codex_quota(const std::filesystem::path& profile_folder,
                                  const CodexSessionSettings& settings) {
    const auto cli = settings.find_cli();
    if (!cli) {
        return codex_quota_failed(kCodexCliMissingMessage);
    }
    // The CLI refuses to start with a Codex home that does not exist. The default one is
    // missing until the user first signs in to the CLI, so that is what to tell them.
    std::error_code error;
    if (!std::filesystem::is_directory(profile_folder, error)) {
        return codex_quota_failed(kCodexSignInNeededMessage);
    }
    return run_session(app_server_options(*cli, profile_folder, settings),
                       settings.profile_time_limit, std::nullopt);
}

CodexQuotaResult read_codex_quota_with_token(const AccountToken& token) {
    return read_codex_quota_with_token(token, CodexSessionSettings::of_this_process());
}

CodexQuotaResult read_codex_quota_with_token(const AccountToken& token,
                                             const CodexSessionSettings& settings) {
    const auto cli = settings.find_cli();
    if (!cli) {
        return codex_quota_failed(kCodexCliMissingForTokenMessage);
    }
    auto folder = create_token_session_folder(settings.temp_folder);
    if (!folder) {
        return codex_quota_failed(folder.error());
    }
    struct RemoveFolder {
        const TokenSessionFolder& folder;
        ~RemoveFolder() { remove_token_session_folder(folder); }
    } remove_folder{*folder};
    SpawnOptions options = app_server_options(*cli, folder->path, settings);
    // The CLI must keep the token in the session's own home, not in a system keyring where it
    // would outlive the session.
    options.args.insert(options.args.end(), {"-c", "cli_auth_credentials_store=\"file\""});
    // Only the supplied token may sign the session in.
    for (std::string_view key : {"OPENAI_API_KEY", "OPENAI_BASE_URL", "CODEX_API_KEY"}) {
        env_remove(options.env, key);
    }
    options.cwd = folder->path;
    return run_session(std::move(options), settings.token_time_limit, token);
}

void kill_codex_session_children() {
    session_children().kill_all();
}

} // namespace tessaline
