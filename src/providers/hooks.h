#pragma once

#include "platform/safe_storage.h"
#include "providers/claude/credentials.h"
#include "providers/codex/app_server.h"
#include "providers/snapshot.h"
#include "providers/tokens/account_token.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tessaline {

// The sign-in and quota readers of the built-in providers. They block (files, the secret store,
// child processes), so callers run them on a worker thread and never on the main thread. A hook
// left empty counts as a reader that failed.
struct ProviderHooks {
    // The Claude Code sign-in of a profile folder, renewed through the CLI when it has expired.
    // The flag says that the refresh named no folder and uses the default one.
    std::function<std::expected<ClaudeCredential, std::string>(const std::filesystem::path&,
                                                               bool default_profile)>
        obtain_claude_credentials;
    // The Claude account id kept beside that sign-in, when known.
    std::function<std::optional<std::string>(const std::filesystem::path&, bool default_profile)>
        read_claude_account_id;
    // One Codex app-server session with the profile folder as the Codex home.
    std::function<CodexQuotaResult(const std::filesystem::path&)> read_codex_quota;
    // One Codex app-server session signed in with a supplied account token.
    std::function<CodexQuotaResult(const AccountToken&)> read_codex_quota_with_token;
    // The saved and checked account token of Codex or Cursor, or why there is none.
    std::function<std::expected<AccountToken, std::string>(CoreProvider)>
        load_checked_account_token;
    // Cursor's local sign-in token of a profile folder, or why there is none.
    std::function<std::expected<std::string, std::string>(const std::filesystem::path&,
                                                          bool default_profile)>
        read_cursor_local_token;
};

class AccountTokenStore;

// The real readers: Claude Code's files and CLI, the Codex CLI, Cursor's state database and the
// secret store (with Electron's safe-storage password from `safe_storage`), and the saved
// account tokens of `tokens`, which must outlive the hooks.
ProviderHooks system_provider_hooks(AccountTokenStore& tokens,
                                    std::shared_ptr<platform::SafeStoragePasswords> safe_storage);

} // namespace tessaline
