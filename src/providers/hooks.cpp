/*
 * Binds each provider hook to the function that does the real reading. Nothing is read while the
 * hooks are built, apart from whatever the two factory calls do themselves; the lambdas run their
 * readers when a refresh calls them.
 */
#include "providers/hooks.h"

#include "providers/claude/renewal.h"
#include "providers/codex/quota.h"
#include "providers/cursor/local_sign_in.h"
#include "providers/tokens/token_connection.h"

#include <utility>

namespace tessaline {

ProviderHooks system_provider_hooks(AccountTokenStore& tokens,
                                    std::shared_ptr<platform::SafeStoragePasswords> safe_storage) {
    ProviderHooks hooks;
    hooks.obtain_claude_credentials = [](const std::filesystem::path& folder,
                                         bool default_profile) {
        return obtain_claude_credentials(folder, default_profile);
    };
    hooks.read_claude_account_id = [](const std::filesystem::path& folder, bool default_profile) {
        return read_claude_account_id(folder, default_profile);
    };
    hooks.read_codex_quota = [](const std::filesystem::path& folder) {
        return read_codex_quota(folder);
    };
    hooks.read_codex_quota_with_token = [](const AccountToken& token) {
        return read_codex_quota_with_token(token);
    };
    hooks.load_checked_account_token = load_checked_account_token_hook(tokens);
    // The secret reader is built once and lives inside the closure, so every call of this hook
    // uses the same one, and the moved safe_storage pointer is not needed here afterwards.
    hooks.read_cursor_local_token = [read_secret = cursor_secret_reader(std::move(safe_storage))](
                                        const std::filesystem::path& folder, bool default_profile) {
        return read_cursor_local_token(folder, default_profile, read_secret);
    };
    return hooks;
}

} // namespace tessaline
