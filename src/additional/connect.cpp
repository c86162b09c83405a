/*
 * Links a catalog provider to the user's connections and unlinks it again. Linking splits on the
 * entry's source: an entry not read over HTTP needs just a usage read and the page's confirmation,
 * while an HTTP entry also has its credential checked, saved and its first reading stored in the
 * service. Unlinking clears the same state: saved credential, cached result, cooldown. Saving and
 * deleting build the account name with one helper, so they reach the same item.
 */
#include "additional/connect.h"

#include "additional/local/local_reads.h"
#include "additional/request_engine.h"
#include "providers/tokens/stored_token.h"
#include "providers/tokens/token_store.h"

#include <utility>

namespace tessaline {

namespace {

// The prefix keeps these items apart from other accounts in the token store; an id of "abc"
// becomes "external-abc".
std::string external_account(std::string_view provider_id) {
    return std::string(kExternalConnectionPrefix) + std::string(provider_id);
}

// The saved item of a provider credential (`token` already cleaned). An item larger than the
// refresh accepts when it reads it back is refused, so it is never stored.
std::expected<std::string, std::string>
provider_credential_item(std::string_view provider_id, std::string token,
                         const std::optional<std::string>& generation) {
    const StoredToken record{
        .provider = external_account(provider_id),
        .credential = AccountToken{.access_token = std::move(token), .account_id = std::nullopt},
        .generation = generation,
    };
    // The limit applies to the serialized record, so the account name and generation tag count
    // along with the token. A record of exactly kMaxSavedTokenBytes still passes, and a failed
    // serialization gives the same message.
    auto data = serialize_stored_token(record);
    if (!data || data->size() > kMaxSavedTokenBytes) {
        return std::unexpected(std::string(kProviderCredentialSecureMessage));
    }
    return std::move(*data);
}

} // namespace

std::expected<void, std::string>
confirm_additional_connection_change(AdditionalProviderService& service,
                                     std::optional<platform::CallbackChannel>& ready,
                                     const AdditionalSnapshot& snapshot) {
    // With no channel there is no page to ask, and the change counts as confirmed.
    if (!ready) {
        return {};
    }
    return confirm_connection_change(ready, *service.pending_changes, service.confirmation_wait,
                                     additional_snapshot_to_value(snapshot));
}

std::expected<void, std::string>
store_provider_credential(AccountTokenStore& tokens, std::string_view provider_id,
                          std::string_view token, const std::optional<std::string>& generation) {
    // The id is checked before an account name is built from it, so an unknown id never reaches
    // the token store.
    if (!is_catalog_id(provider_id)) {
        return std::unexpected(std::string(unknown_additional_provider_message));
    }
    // The connect path passes a token that was already cleaned, so cleaning must accept its own
    // output unchanged.
    auto cleaned = check_provider_token(token);
    if (!cleaned) {
        return std::unexpected(std::move(cleaned.error()));
    }
    const auto data = provider_credential_item(provider_id, std::move(*cleaned), generation);
    if (!data) {
        return std::unexpected(data.error());
    }
    return save_keychain_token(tokens, external_account(provider_id), *data);
}

std::expected<void, std::string> delete_provider_credential(AccountTokenStore& tokens,
                                                            std::string_view provider_id) {
    if (!is_catalog_id(provider_id)) {
        return std::unexpected(std::string(unknown_additional_provider_message));
    }
    return remove_keychain_token(tokens, external_account(provider_id));
}

AdditionalResult connect_additional_provider(AdditionalProviderService& service,
                                             std::string_view provider_id, std::string_view token,
                                             const std::optional<std::string>& generation,
                                             std::optional<platform::CallbackChannel>& ready) {
    auto entry = find_ready_provider(service, provider_id);
    if (!entry) {
        return additional_failure(std::move(entry.error()));
    }
    // Held until the function returns. The key is the catalog entry's own id, the same one that
    // forgetting locks.
    auto provider = await_async_lock(get_key_lock(service.key_locks, entry->id));

    // Nothing is written to the token store here; the token and the generation tag go unused.
    if (entry->source != kApiSource) {
        auto snapshot = read_local_or_cli_usage(service, *entry);
        if (!snapshot) {
            return snapshot;
        }
        if (auto confirmed = confirm_additional_connection_change(service, ready, *snapshot);
            !confirmed) {
            return additional_failure(std::move(confirmed.error()));
        }
        return snapshot;
    }

    auto cleaned = check_provider_token(token);
    if (!cleaned) {
        return additional_failure(std::move(cleaned.error()));
    }
    // Refused before the provider is asked and the page records the connection.
    if (auto item = provider_credential_item(entry->id, *cleaned, generation); !item) {
        return additional_failure(std::move(item.error()));
    }
    const ProviderSpec spec = refresh_provider_list(*service.provider_list, service.client, *entry);
    // Taken before the request, so the time stored with the result marks the start of the read and
    // leaves out the wait for the page.
    const Clock::Instant started_at = service.clock->now_instant();
    auto snapshot = fetch_api_usage(service, spec, *cleaned);
    if (!snapshot) {
        return snapshot;
    }
    // A refusal or a timeout ends here with nothing saved.
    if (auto confirmed = confirm_additional_connection_change(service, ready, *snapshot);
        !confirmed) {
        return additional_failure(std::move(confirmed.error()));
    }
    std::expected<void, std::string> stored;
    // The page has already recorded the connection by now, so an exception is turned into an error
    // the page can show instead of leaving the command.
    try {
        stored = store_provider_credential(service.tokens, entry->id, *cleaned, generation);
    } catch (...) {
        return additional_failure(std::string(kProviderCredentialSaveIncompleteMessage));
    }
    if (!stored) {
        return additional_failure(std::move(stored.error()));
    }
    // Reached after the credential is saved, so a failed save leaves no cached reading behind. The
    // fingerprint comes from the cleaned token, the same text that was saved.
    store_additional_result(service, entry->id, *snapshot, started_at,
                            fingerprint_credential(*cleaned, std::nullopt));
    return snapshot;
}

std::expected<void, std::string>
forget_additional_provider(AdditionalProviderService& service, std::string_view provider_id,
                           std::optional<platform::CallbackChannel>& ready) {
    auto entry = service.find_spec(provider_id);
    if (!entry) {
        return std::unexpected(std::move(entry.error()));
    }
    auto provider = await_async_lock(get_key_lock(service.key_locks, entry->id));
    // Confirmation comes before any deletion: if the page does not confirm, the credential, the
    // cached result and the cooldown all stay.
    if (auto confirmed =
            confirm_connection_change(ready, *service.pending_changes, service.confirmation_wait);
        !confirmed) {
        return confirmed;
    }
    if (entry->source == kApiSource) {
        std::expected<void, std::string> removed;
        try {
            removed = delete_provider_credential(service.tokens, entry->id);
        } catch (...) {
            return std::unexpected(std::string(kProviderCredentialRemovalIncompleteMessage));
        }
        // A failed removal returns before the cached state is cleared, so the provider keeps its
        // reading and cooldown while its credential may still exist.
        if (!removed) {
            return removed;
        }
    }
    {
        // Each map is changed under its own mutex in its own scope, so the two mutexes are not
        // held together here and no lock order arises between them.
        std::lock_guard guard(service.results.mutex);
        service.results.value.erase(entry->id);
    }
    {
        std::lock_guard guard(service.cooldowns.mutex);
        forget_cooldown(service.cooldowns.value, entry->id);
    }
    return {};
}

} // namespace tessaline
