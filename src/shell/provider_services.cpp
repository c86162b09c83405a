#include "shell/provider_services.h"

#include "providers/hooks.h"
#include "providers/snapshot_store.h"
#include "providers/tokens/token_connection.h"
#include "providers/tokens/token_store.h"
#include "support/atomic_file.h"
#include "support/paths.h"

#include <system_error>
#include <utility>

namespace tessaline::shell {
namespace {

namespace fs = std::filesystem;

// Files an earlier version kept directly under the cache root.
constexpr std::string_view kLegacyFiles[] = {"Tessaline/quota-snapshots-v1.json",
                                             "Tessaline/usage-cooldowns-v1.json"};

// The stores kept in the cache folder.
constexpr std::string_view kStoreFiles[] = {kCoreCooldownsFileName, kSnapshotCacheFileName,
                                            kAdditionalCooldownsFileName,
                                            provider_list_cache_file_name};

std::optional<fs::path> in_cache(const std::optional<fs::path>& cache_dir, std::string_view name) {
    if (!cache_dir) {
        return std::nullopt;
    }
    return *cache_dir / name;
}

// `trust_store`: another client's, so that the root files are read once per run.
std::expected<HttpClient, std::string>
provider_client(std::string_view failure_text,
                std::shared_ptr<const TrustStore> trust_store = nullptr) {
    auto builder = provider_http_client_builder();
    builder.trust_store = std::move(trust_store);
    auto client = build_provider_http_client(std::move(builder));
    if (!client) {
        return std::unexpected(std::string(failure_text) + client.error());
    }
    return std::move(*client);
}

} // namespace

std::optional<fs::path> prepare_cache_folder() {
    const auto root = xdg_cache_home();
    if (!root) {
        return std::nullopt;
    }
    for (const auto legacy : kLegacyFiles) {
        std::error_code ignored;
        fs::remove(*root / legacy, ignored);
    }
    auto cache_dir = app_cache_dir();
    if (cache_dir) {
        remove_stale_temporaries(*cache_dir, kStoreFiles);
    }
    return cache_dir;
}

std::expected<void, std::string> manage_provider_services(ManagedStates& states,
                                                          ProviderServiceOptions options) {
    const Clock& clock = system_clock();
    const auto& cache_dir = options.cache_dir;

    // Built-in providers: client, cooldowns, the last good readings, and the readers, whose
    // token-mode hook reads the saved account tokens.
    auto provider_http = provider_client(kProviderNetworkingFailedText);
    if (!provider_http) {
        return std::unexpected(provider_http.error());
    }
    const auto trust_store = provider_http->trust_store(); // shared with the second client
    auto cooldowns = load_cooldowns(in_cache(cache_dir, kCoreCooldownsFileName), clock);
    auto snapshots = load_snapshots(in_cache(cache_dir, kSnapshotCacheFileName), clock);
    // The hooks and the token commands use the store that is registered, whichever that is.
    states.manage(std::make_shared<AccountTokenStore>(std::move(options.secrets)));
    const auto tokens = states.get<AccountTokenStore>();
    states.manage(std::make_shared<ProviderService>(
        std::move(*provider_http), system_provider_hooks(*tokens, std::move(options.safe_storage)),
        std::move(cooldowns), std::move(snapshots), clock));
    states.manage(std::make_shared<TokenCommandServices>(
        TokenCommandServices{.tokens = *tokens, .pending_changes = pending_connection_changes()}));

    // Additional providers: the first active signed list (the cached one only when it verifies
    // and is not older than the default), their client and their cooldowns.
    auto provider_list = make_provider_list_state(cache_dir);
    auto additional_http = provider_client(kAdditionalNetworkingFailedText, trust_store);
    if (!additional_http) {
        return std::unexpected(additional_http.error());
    }
    auto additional_cooldowns =
        load_cooldowns(in_cache(cache_dir, kAdditionalCooldownsFileName), clock);
    states.manage(std::make_shared<AdditionalProviderService>(
        std::move(provider_list), std::move(*additional_http), std::move(additional_cooldowns),
        *tokens, built_in_catalog_lookup(), clock));
    return {};
}

} // namespace tessaline::shell
