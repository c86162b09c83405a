#pragma once

#include "app/application.h"
#include "providers/cooldowns.h"
#include "providers/snapshot_store.h"
#include "support/http_client.h"

#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline::app {

inline constexpr std::string_view kProviderNetworkingFailedText =
    "Provider networking could not be initialized: ";
inline constexpr std::string_view kAdditionalNetworkingFailedText =
    "Additional provider networking could not be initialized: ";

// What the set-up builds for the built-in providers: their HTTP client and their two persisted
// stores, each behind its own mutex. Registered as managed state until the ProviderService
// itself (its hooks, result caches and key locks) is assembled from these parts.
struct ProviderServiceParts {
    ProviderServiceParts(HttpClient client_, Cooldowns cooldowns_, Snapshots snapshots_)
        : client(std::move(client_)), cooldowns(std::move(cooldowns_)),
          snapshots(std::move(snapshots_)) {}

    HttpClient client;
    std::mutex cooldowns_mutex;
    Cooldowns cooldowns;
    std::mutex snapshots_mutex;
    Snapshots snapshots;
};

// The same for the additional providers: the cached signed list's path, their client and their
// cooldowns. Registered until the AdditionalProviderService (the active list under its lock,
// caches and read limits) is assembled from these parts.
struct AdditionalProviderServiceParts {
    AdditionalProviderServiceParts(std::optional<std::filesystem::path> list_path,
                                   HttpClient client_, Cooldowns cooldowns_)
        : provider_list_path(std::move(list_path)), client(std::move(client_)),
          cooldowns(std::move(cooldowns_)) {}

    std::optional<std::filesystem::path> provider_list_path;
    HttpClient client;
    std::mutex cooldowns_mutex;
    Cooldowns cooldowns;
};

// Prepares everything the commands, the status item and the panel need, once, on the main
// thread, when the event loop is ready: the provider services with their persisted stores, then
// the panel window with its page. An error ends the application.
std::expected<void, std::string> setup_app(Application& app, bool updater_enabled);

} // namespace tessaline::app
