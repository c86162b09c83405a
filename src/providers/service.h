#pragma once

// The state every command of the built-in providers shares: built once by the application's
// set-up, then used by reference for the whole run.

#include "providers/cooldowns.h"
#include "providers/errors.h"
#include "providers/hooks.h"
#include "providers/keys.h"
#include "providers/result_cache.h"
#include "providers/snapshot.h"
#include "providers/snapshot_store.h"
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
