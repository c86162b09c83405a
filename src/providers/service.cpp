/*
 * Sets up the state that provider commands share: the usage hosts, and the two stores, each paired
 * with its mutex.
 */
#include "providers/service.h"

#include <cstdlib>
#include <utility>

namespace tessaline {

namespace {

#ifdef TESSALINE_TEST_HOOKS
void override_from_env(std::string& host, const char* variable) {
    // An empty variable counts as unset, so the built-in host stays.
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
        host = value;
    }
}
#endif

} // namespace

UsageHosts configured_usage_hosts() {
    UsageHosts hosts{.claude = std::string(kClaudeUsageHost),
                     .cursor = std::string(kCursorUsageHost)};
#ifdef TESSALINE_TEST_HOOKS
    override_from_env(hosts.claude, "TESSALINE_CLAUDE_USAGE_BASE");
    override_from_env(hosts.cursor, "TESSALINE_CURSOR_USAGE_BASE");
#endif
    return hosts;
}

// Only the clock's address is kept, so the clock must outlive the service. Each mutex is built in
// place because a mutex cannot be moved.
ProviderService::ProviderService(HttpClient http_client, ProviderHooks provider_hooks,
                                 Cooldowns cooldown_store, Snapshots snapshot_store,
                                 const Clock& service_clock)
    : client(std::move(http_client)),
      hooks(std::move(provider_hooks)), cooldowns{.mutex = {}, .value = std::move(cooldown_store)},
      snapshots{.mutex = {}, .value = std::move(snapshot_store)}, clock(&service_clock) {}

// No lock is taken here; whoever uses the result must lock the matching mutex first.
ProviderStores ProviderService::stores() {
    return ProviderStores{.cooldowns_mutex = cooldowns.mutex,
                          .cooldowns = cooldowns.value,
                          .snapshots_mutex = snapshots.mutex,
                          .snapshots = snapshots.value};
}

} // namespace tessaline
