#pragma once

// The provider services that the provider commands run on, built once per process and registered
// as managed state: by the application's set-up, and in the same way by the headless command
// driver, so that both serve the commands with the same stores, clients and hooks.

#include "platform/secret_store.h"
#include "providers/cooldowns.h"
#include "providers/keys.h"
#include "providers/provider_list/list_refresh.h"
#include "providers/service.h"
#include "shell/managed_state.h"
#include "support/clock.h"
#include "support/http_client.h"

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline::shell {

inline constexpr std::string_view kProviderNetworkingFailedText =
    "Provider networking could not be initialized: ";
inline constexpr std::string_view kAdditionalNetworkingFailedText =
    "Additional provider networking could not be initialized: ";

// What the additional providers' service is built from: the signed provider list of this run
// (which knows its cache file), their own HTTP client, their cooldowns, and the key locks of
// their connections ("external-<catalog id>" saved connections are checked under them). The
// request engine, its caches and its read limits join these when that subsystem arrives.
struct AdditionalProviderServiceParts {
    AdditionalProviderServiceParts(std::unique_ptr<ProviderListState> list, HttpClient client_,
                                   Cooldowns cooldown_store)
        : provider_list(std::move(list)),
          client(std::move(client_)), cooldowns{.mutex = {}, .value = std::move(cooldown_store)} {}
    AdditionalProviderServiceParts(const AdditionalProviderServiceParts&) = delete;
    AdditionalProviderServiceParts& operator=(const AdditionalProviderServiceParts&) = delete;

    std::unique_ptr<ProviderListState> provider_list; // never null
    HttpClient client;
    WithMutex<Cooldowns> cooldowns;
    KeyLocks key_locks;
};

// The application's cache folder, with the files an earlier version kept under the cache root
// deleted first (every failure ignored). None without a home folder: every store then lives in
// memory only. Creates nothing; the stores' writers make the folder when they first save.
std::optional<std::filesystem::path> prepare_cache_folder();

struct ProviderServiceOptions {
    // Where the stores and the cached provider list live; none: in memory only.
    std::optional<std::filesystem::path> cache_dir;
    // The store of the saved account tokens.
    std::shared_ptr<platform::SecretStore> secrets;
    // Called at the end of every refresh with the calling window's label.
    WakeQuickPanel wake;
};

// Builds and registers, in this order, the account-token store, the ProviderService (its HTTP
// client, the system hooks, the built-in cooldowns and the snapshot cache), the token commands'
// services, and the AdditionalProviderServiceParts (the first active provider list, their HTTP
// client and cooldowns). Unusable store files start empty and an unusable cached list leaves the
// default one, silently. Fails only when an HTTP client cannot be built, with the set-up's text;
// what was registered before stays.
std::expected<void, std::string> manage_provider_services(ManagedStates& states,
                                                          ProviderServiceOptions options);

} // namespace tessaline::shell
