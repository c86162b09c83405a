#pragma once

#include "providers/cli_discovery.h"
#include "providers/codex/app_server.h"
#include "providers/failure_text.h"
#include "providers/tokens/account_token.h"
#include "support/page_text.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline {

// The two Codex quota readers of the provider service: one with the user's own Codex sign-in
// (a profile folder as the Codex home), one with an account token the user supplied (a fresh
// private Codex home, signed in with the token over the session itself, so the token never
// appears in the CLI's arguments or environment). Each read keeps one time limit for all of it
// (the CLI search, the look at the Codex home, the CLI's start and the session), and answers
// within it and kChildEndGrace whatever a folder or the CLI is held on; callers run them off the
// main thread.

inline const FailureText kCodexCliMissingMessage{
    page_text("Install the official Codex CLI and sign in there to read quotas. Local history "
              "still works."),
    FailureKind::CliMissing};
inline const FailureText kCodexCliMissingForTokenMessage{
    page_text(
        "Install the official Codex CLI to use a supplied account token. No CLI sign-in or local "
        "history is required."),
    FailureKind::CliMissing};
inline const FailureText kCodexStartFailedMessage{
    page_text("The official Codex app-server could not be started."), FailureKind::Other};

inline constexpr std::chrono::milliseconds kCodexProfileTimeLimit{20'000};
inline constexpr std::chrono::milliseconds kCodexTokenTimeLimit{30'000};

// What a session takes from its surroundings. The defaults are this process's; tests point
// them at a fake CLI, a temporary folder and shorter limits.
struct CodexSessionSettings {
    // The CLI executable, searched for within the read's deadline; none when no Codex CLI is
    // installed, the error when a folder of the search did not answer.
    std::function<CliSearch(SteadyInstant deadline)> find_cli;
    // The environment the child inherits before our changes, "KEY=VALUE".
    std::vector<std::string> environment;
    // Where token sessions make their private Codex home.
    std::filesystem::path temp_folder;
    std::chrono::milliseconds profile_time_limit = kCodexProfileTimeLimit;
    std::chrono::milliseconds token_time_limit = kCodexTokenTimeLimit;

    static CodexSessionSettings of_this_process();
};

// A session with `profile_folder` as the Codex home. A folder that is missing (the CLI was
// never signed in) gives the sign-in text without starting the CLI; one that does not answer in
// time (support/held_place.h) gives the text naming it.
CodexQuotaResult read_codex_quota(const std::filesystem::path& profile_folder);
CodexQuotaResult read_codex_quota(const std::filesystem::path& profile_folder,
                                  const CodexSessionSettings& settings);

// A session in a new private Codex home, signed in with `token`; the home is removed after.
CodexQuotaResult read_codex_quota_with_token(const AccountToken& token);
CodexQuotaResult read_codex_quota_with_token(const AccountToken& token,
                                             const CodexSessionSettings& settings);

// Kills every app-server child whose session is still running, and refuses to start new ones.
// The desktop shell calls it when the application exits, so that no CLI outlives us.
void kill_codex_session_children();

} // namespace tessaline
