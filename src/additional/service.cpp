/*
 * Decides when an additional provider may be read, with which credential, and whether an earlier
 * reading can be used instead. A saved credential passes through four gates in order: the id's
 * form, the store read, the record's own account name and the token check; the first failure ends
 * the read with its message. Cache entries are written under the mutex of the results map, while
 * the freshness test takes an entry by reference and locks nothing itself.
 */
#include "additional/service.h"

#include "providers/tokens/stored_token.h"
#include "support/text.h"

#include <algorithm>
#include <utility>

namespace tessaline {

namespace {

constexpr std::string_view kBearerPrefix = "Bearer ";

// Taking an unsigned char makes bytes from 0x80 up compare as large values, so UTF-8 text is
// refused along with spaces, control characters and DEL.
bool is_token_byte(unsigned char byte) {
    return byte > 0x20 && byte < 0x7F;
}

} // namespace

CatalogLookup built_in_catalog_lookup() {
    return [](std::string_view id) -> std::expected<ProviderSpec, std::string> {
        auto found = find_provider_spec(id);
        if (!found) {
            return std::unexpected(std::move(found.error()));
        }
        return found->get();
    };
}

// The token store and the clock are kept by reference and by address, so both must outlive the
// service.
AdditionalProviderService::AdditionalProviderService(
    std::unique_ptr<ProviderListState> list, HttpClient http_client, Cooldowns cooldown_store,
    AccountTokenStore& token_store, CatalogLookup lookup, const Clock& service_clock)
    : provider_list(std::move(list)), client(std::move(http_client)),
      cooldowns{.mutex = {}, .value = std::move(cooldown_store)}, results{}, tokens(token_store),
      find_spec(std::move(lookup)), clock(&service_clock) {}

std::expected<ProviderSpec, std::string>
find_ready_provider(const AdditionalProviderService& service, std::string_view provider_id) {
    auto entry = service.find_spec(provider_id);
    // A failed lookup skips this test and is returned below with its own message.
    if (entry && entry->state != "ready") {
        return std::unexpected(std::string(kProviderUnderReviewMessage));
    }
    return entry;
}

std::expected<std::string, std::string> check_provider_token(std::string_view text) {
    std::string_view token = trim_unicode_white_space(text);
    // Trimming comes before this and is not repeated: "Bearer  abc" with two spaces leaves " abc",
    // which the byte test refuses.
    if (token.starts_with(kBearerPrefix)) {
        token.remove_prefix(kBearerPrefix.size());
    }
    if (token.empty() || token.size() > kMaxProviderTokenBytes ||
        !std::ranges::all_of(token, [](char c) { return is_token_byte(c); })) {
        return std::unexpected(std::string(kInvalidProviderTokenMessage));
    }
    return std::string(token);
}

bool is_catalog_id(std::string_view id) {
    return !id.empty() && id.size() <= max_catalog_id_length && std::ranges::all_of(id, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

std::expected<ProviderCredential, std::string>
read_saved_provider_credential(AccountTokenStore& tokens, std::string_view provider_id) {
    // Tested before the id becomes part of an account name, so a malformed id never reaches the
    // secret store.
    if (!is_catalog_id(provider_id)) {
        return std::unexpected(std::string(unknown_additional_provider_message));
    }
    const std::string account = std::string(kExternalConnectionPrefix) + std::string(provider_id);
    auto data = read_saved_account_token(tokens, account);
    if (!data) {
        return std::unexpected(std::move(data.error()));
    }
    auto record = parse_stored_token(*data);
    if (!record) {
        return std::unexpected(std::string(kUnreadableProviderCredentialMessage));
    }
    // The record names its own account: for id "abc" it must say "external-abc".
    if (record->provider != account) {
        return std::unexpected(std::string(kForeignProviderCredentialMessage));
    }
    auto token = check_provider_token(record->credential.access_token);
    if (!token) {
        return std::unexpected(std::move(token.error()));
    }
    return ProviderCredential{.token = std::move(*token)};
}

std::expected<ProviderCredential, std::string>
fetch_saved_provider_credential(AdditionalProviderService& service, std::string_view provider_id) {
    try {
        return read_saved_provider_credential(service.tokens, provider_id);
    } catch (...) {
        return std::unexpected(std::string(kProviderCredentialReadIncompleteMessage));
    }
}

bool cached_snapshot_is_fresh(const CachedAdditionalSnapshot& entry, const Fingerprint& fingerprint,
                              std::optional<Clock::Instant> since, const Clock& clock) {
    // Each clock is read once, so every test below judges the same moment.
    const std::int64_t now_ms = clock.now_ms();
    const Clock::Instant now = clock.now_instant();
    if (entry.fingerprint != fingerprint) {
        return false;
    }
    // Data fetched at 1,000,000 still passes at 1,300,000 and fails one millisecond later; a
    // negative age arises when the wall clock is set back.
    const std::int64_t age_ms = now_ms - entry.snapshot.fetched_at;
    if (age_ms < 0 || age_ms > kAdditionalResultMaxAgeMs) {
        return false;
    }
    if (since && entry.started_at < *since) {
        return false;
    }
    if (!(now < entry.expires_at)) {
        return false;
    }
    // A reset exactly at now counts as past; metrics without a reset time never retire the entry.
    return std::ranges::none_of(entry.snapshot.metrics, [&](const Metric& metric) {
        return metric.reset_at && *metric.reset_at <= now_ms;
    });
}

void store_additional_result(AdditionalProviderService& service, std::string_view provider_id,
                             const AdditionalSnapshot& snapshot, Clock::Instant started_at,
                             const Fingerprint& fingerprint) {
    // Expiry counts from this store, not from the start of the read. Replacing the whole entry
    // keeps snapshot, times and fingerprint from the same read.
    std::lock_guard guard(service.results.mutex);
    service.results.value.insert_or_assign(
        std::string(provider_id),
        CachedAdditionalSnapshot{.snapshot = snapshot,
                                 .expires_at =
                                     service.clock->now_instant() + kAdditionalResultLifetime,
                                 .started_at = started_at,
                                 .fingerprint = fingerprint});
}

} // namespace tessaline
