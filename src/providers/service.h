#pragma once

// The state every command of the built-in providers shares: built once by the application's
// set-up, then used by reference for the whole run.

#include "platform/safe_storage.h"
#include "providers/claude/credentials.h"
#include "providers/codex/app_server.h"
#include "providers/cooldowns.h"
#include "providers/errors.h"
#include "providers/keys.h"
#include "providers/result_cache.h"
#include "providers/snapshot.h"
#include "providers/snapshot_store.h"
#include "providers/tokens/account_token.h"
#include "support/clock.h"
#include "support/http_client.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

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

// Where the live usage reads go. Release builds only ever use the built-in hosts; a test build
// may point them at a loopback server (see configured_usage_hosts).
struct UsageHosts {
    std::string claude; // base URL, no trailing slash
    std::string cursor;
};

inline constexpr std::string_view kClaudeUsageHost = "https://api.anthropic.com";
inline constexpr std::string_view kCursorUsageHost = "https://api2.cursor.sh";

// The built-in hosts; in a test build TESSALINE_CLAUDE_USAGE_BASE and
// TESSALINE_CURSOR_USAGE_BASE replace them when set and not empty.
UsageHosts configured_usage_hosts();

// A refresh's outcome: the reading, or the failure record the page receives.
using RefreshResult = std::expected<Snapshot, ProviderError>;

// A store and the mutex that guards it. Whoever touches `value` holds `mutex`, for one call at a
// time and never across a read. (Not a Guarded: the failure reply takes the two apart.)
template <typename T> struct WithMutex {
    std::mutex mutex;
    T value;
};

struct ProviderService {
    ProviderService(HttpClient http_client, ProviderHooks provider_hooks, Cooldowns cooldown_store,
                    Snapshots snapshot_store, const Clock& service_clock = system_clock());
    ProviderService(const ProviderService&) = delete;
    ProviderService& operator=(const ProviderService&) = delete;

    HttpClient client;
    ProviderHooks hooks;
    ResultCache token_results; // account-token reads, keyed "token:codex" and "token:cursor"
    ResultCache live_results;  // live Claude and Cursor reads, keyed by folder connection key
    KeyLocks key_locks;
    CodexSlots<RefreshResult> codex_slots;
    WithMutex<Cooldowns> cooldowns;
    WithMutex<Snapshots> snapshots;

    UsageHosts usage_hosts = configured_usage_hosts();
    // Decides reuse times and reads "now" for replies. The stores keep their own clock pointer;
    // give them the same one.
    const Clock* clock;

    // The two stores as the failure reply reads them.
    ProviderStores stores();
};

} // namespace tessaline
