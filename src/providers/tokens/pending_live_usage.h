/*
 * Bundles what provider reads share: the HTTP client, replaceable credential hooks, result caches,
 * key locks and the two stores with their mutexes. A read builds a request from a host and a
 * token, and read_provider_response turns the answer into a snapshot or a message, together with
 * the seconds it may be reused. The service is built once in place and handed around by reference,
 * since it can be neither copied nor moved.
 */
#pragma once

// TEMPORARY. Stands in for providers/service.h and providers/live_usage.h, which the live-usage
// work (branch wt-live) is writing: the same names, fields and meanings, so that the account-token
// commands can be built and tested before it lands. When merging wt-live, delete this header and
// pending_live_usage.cpp and include "providers/service.h" and "providers/live_usage.h" instead.

#include "providers/cooldowns.h"
#include "providers/errors.h"
#include "providers/keys.h"
#include "providers/snapshot.h"
#include "providers/snapshot_store.h"
#include "support/clock.h"
#include "support/http_client.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline {

// Declarations are enough here because the hooks only name these types in function signatures.
// Code that sets or calls a hook needs the full definitions.
struct ClaudeCredential;
struct CodexQuotaResult;
struct AccountToken;

// An empty std::function throws std::bad_function_call when called, so a hook must be set before
// the path that uses it runs.
struct ProviderHooks {
    std::function<std::expected<ClaudeCredential, std::string>(const std::filesystem::path&,
                                                               bool default_profile)>
        obtain_claude_credentials;
    std::function<std::optional<std::string>(const std::filesystem::path&, bool default_profile)>
        read_claude_account_id;
    std::function<CodexQuotaResult(const std::filesystem::path&)> read_codex_quota;
    std::function<CodexQuotaResult(const AccountToken&)> read_codex_quota_with_token;
    std::function<std::expected<AccountToken, std::string>(CoreProvider)>
        load_checked_account_token;
    std::function<std::expected<std::string, std::string>(const std::filesystem::path&,
                                                          bool default_profile)>
        read_cursor_local_token;
};

struct UsageHosts {
    std::string claude;
    std::string cursor;
};

inline constexpr std::string_view kClaudeUsageHost = "https://api.anthropic.com";
inline constexpr std::string_view kCursorUsageHost = "https://api2.cursor.sh";

UsageHosts configured_usage_hosts();

using RefreshResult = std::expected<Snapshot, ProviderError>;

// The value is public and nothing enforces the lock, so users have to take the mutex themselves
// before touching it. The mutex also makes the type impossible to copy or move.
template <typename T> struct Guarded {
    std::mutex mutex;
    T value;
};

using WakeQuickPanel = std::function<void(std::string_view window_label)>;

struct ProviderService {
    ProviderService(HttpClient http_client, ProviderHooks provider_hooks, Cooldowns cooldown_store,
                    Snapshots snapshot_store, const Clock& service_clock = system_clock(),
                    WakeQuickPanel wake = {});
    // Deleting the copies also rules out moves, so the addresses behind stores() stay the same for
    // the service's whole life.
    ProviderService(const ProviderService&) = delete;
    ProviderService& operator=(const ProviderService&) = delete;

    HttpClient client;
    ProviderHooks hooks;
    ResultCache token_results;
    ResultCache live_results;
    KeyLocks key_locks;
    CodexSlots<RefreshResult> codex_slots;
    Guarded<Cooldowns> cooldowns;
    Guarded<Snapshots> snapshots;

    // Worked out anew for each service built; later changes to the environment do not reach an
    // existing one.
    UsageHosts usage_hosts = configured_usage_hosts();
    // Not owned.
    const Clock* clock;
    WakeQuickPanel wake_quick_panel;

    ProviderStores stores();
};

inline constexpr std::string_view kCursorUsagePath =
    "/aiserver.v1.DashboardService/GetCurrentPeriodUsage";
inline constexpr std::size_t kProviderResponseLimit = 1'048'576;
// Opens the message for status 429, which continues with the number of seconds to wait.
inline constexpr std::string_view kProviderLimitingPrefix = "The provider is limiting requests.";

HttpRequest build_cursor_usage_request(std::string_view base, std::string_view access_token);

struct ProviderResponse {
    std::expected<Snapshot, std::string> outcome;
    // Applies to failures as well as to readings, so a failing provider is not asked again at
    // once.
    std::uint64_t reuse_seconds = 0;
};

ProviderResponse read_provider_response(const HttpClient& client, const HttpRequest& request,
                                        CoreProvider provider, const Clock& clock);

} // namespace tessaline
