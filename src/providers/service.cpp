#include "providers/service.h"

#include "providers/claude/renewal.h"
#include "providers/codex/quota.h"
#include "providers/cursor/local_sign_in.h"
#include "providers/tokens/token_connection.h"

#include <cstdlib>
#include <exception>
#include <utility>

namespace tessaline {

namespace {

#ifdef TESSALINE_TEST_HOOKS
void override_from_env(std::string& host, const char* variable) {
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
        host = value;
    }
}
#endif

} // namespace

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
    hooks.read_cursor_local_token = [read_secret = cursor_secret_reader(std::move(safe_storage))](
                                        const std::filesystem::path& folder, bool default_profile) {
        return read_cursor_local_token(folder, default_profile, read_secret);
    };
    return hooks;
}

UsageHosts configured_usage_hosts() {
    UsageHosts hosts{.claude = std::string(kClaudeUsageHost),
                     .cursor = std::string(kCursorUsageHost)};
#ifdef TESSALINE_TEST_HOOKS
    override_from_env(hosts.claude, "TESSALINE_CLAUDE_USAGE_BASE");
    override_from_env(hosts.cursor, "TESSALINE_CURSOR_USAGE_BASE");
#endif
    return hosts;
}

ProviderService::ProviderService(HttpClient http_client, ProviderHooks provider_hooks,
                                 Cooldowns cooldown_store, Snapshots snapshot_store,
                                 const Clock& service_clock)
    : client(std::move(http_client)),
      hooks(std::move(provider_hooks)), cooldowns{.mutex = {}, .value = std::move(cooldown_store)},
      snapshots{.mutex = {}, .value = std::move(snapshot_store)}, clock(&service_clock) {}

ProviderStores ProviderService::stores() {
    return ProviderStores{.cooldowns_mutex = cooldowns.mutex,
                          .cooldowns = cooldowns.value,
                          .snapshots_mutex = snapshots.mutex,
                          .snapshots = snapshots.value};
}

} // namespace tessaline
