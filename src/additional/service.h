#pragma once

// The one shared state of all additional-provider work, built once at set-up and used by
// reference for the whole run, and the pieces that the refresh, the connection commands and
// the request engine share: the credential check, the read of a saved credential and the
// freshness test of the result cache.

#include "additional/results.h"
#include "providers/catalog/catalog.h"
#include "providers/cli_discovery.h"
#include "providers/connection_change.h"
#include "providers/cooldowns.h"
#include "providers/fingerprints.h"
#include "providers/keys.h"
#include "providers/pending_changes.h"
#include "providers/provider_list/list_refresh.h"
#include "providers/result_cache.h"
#include "providers/service.h"
#include "providers/tokens/token_store.h"
#include "support/clock.h"
#include "support/http_client.h"
#include "support/page_text.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>

namespace tessaline {

inline constexpr std::string_view kInvalidProviderTokenMessage =
    page_text("Enter a valid provider API key or access token without whitespace.");
inline constexpr std::string_view kUnreadableProviderCredentialMessage =
    page_text("Saved provider credential could not be opened.");
inline constexpr std::string_view kForeignProviderCredentialMessage =
    page_text("Saved credential belongs to another provider.");
inline constexpr std::string_view kProviderCredentialReadIncompleteMessage =
    page_text("The saved provider credential could not be read.");
inline constexpr std::string_view kProviderUnderReviewMessage =
    page_text("This provider's read-only integration is still under review.");

// The catalog source of providers read over HTTP.
inline constexpr std::string_view kApiSource = "api";

// The secret-store account of a catalog provider's credential is this prefix and the id.
inline constexpr std::string_view kExternalConnectionPrefix = "external-";

inline constexpr std::size_t kMaxProviderTokenBytes = 16'384;

// A reading is reused for at most 290 s on the monotonic clock, and only while the data is at
// most 300,000 ms old on the wall clock: the monotonic clock stands still while the machine
// sleeps, so after a sleep the wall-clock age retires the entry.
inline constexpr std::chrono::seconds kAdditionalResultLifetime{290};
inline constexpr std::int64_t kAdditionalResultMaxAgeMs = 300'000;

// How many provider reads may run at once: over HTTP, and from local files or tools.
inline constexpr std::ptrdiff_t kAdditionalRequestPermits = 4;
inline constexpr std::ptrdiff_t kLocalReadPermits = 2;

// The last reading over HTTP of one provider.
struct CachedAdditionalSnapshot {
    AdditionalSnapshot snapshot;
    Clock::Instant expires_at; // stored time + kAdditionalResultLifetime
    Clock::Instant started_at; // just before the read that produced it began
    Fingerprint fingerprint;   // of the credential that read used
};

using AdditionalResultCache = std::map<std::string, CachedAdditionalSnapshot, std::less<>>;

// The reads of one provider not read over HTTP (local files or its tool), numbered from 1 in the
// order they begin (one at a time, under the provider's lock). A refresh that arrives while one
// runs, or before the next begins, takes that read's result instead of reading again; a later
// refresh reads anew, so that a result is never kept for a later caller.
struct LocalReadRecord {
    std::uint64_t begun = 0; // the number of the latest read begun
    bool running = false;    // read `begun` has not ended yet
    std::uint64_t ended = 0; // the number of the read whose result `last` is (0: none)
    std::optional<AdditionalResult> last;
};

// Looks a provider up in the catalog. The service is given the compiled-in catalog's lookup;
// tests give one over their own entries.
using CatalogLookup = std::function<std::expected<ProviderSpec, std::string>(std::string_view)>;

// find_provider_spec, copying the entry.
CatalogLookup built_in_catalog_lookup();

// A permit of a counting semaphore, given back when dropped.
template <std::ptrdiff_t Permits> class [[nodiscard]] ReadPermit {
public:
    explicit ReadPermit(std::counting_semaphore<Permits>& permits) : permits_(permits) {
        permits_.acquire();
    }
    ReadPermit(const ReadPermit&) = delete;
    ReadPermit& operator=(const ReadPermit&) = delete;
    ~ReadPermit() { permits_.release(); }

private:
    std::counting_semaphore<Permits>& permits_;
};

struct AdditionalProviderService {
    AdditionalProviderService(std::unique_ptr<ProviderListState> list, HttpClient http_client,
                              Cooldowns cooldown_store, AccountTokenStore& token_store,
                              CatalogLookup lookup = built_in_catalog_lookup(),
                              const Clock& service_clock = system_clock());
    AdditionalProviderService(const AdditionalProviderService&) = delete;
    AdditionalProviderService& operator=(const AdditionalProviderService&) = delete;

    std::unique_ptr<ProviderListState> provider_list; // never null
    HttpClient client;
    WithMutex<Cooldowns> cooldowns; // "additional-cooldowns-v1.json", keyed by catalog id
    WithMutex<AdditionalResultCache> results;
    // When the provider read over HTTP that is running now began, by catalog id: a forced
    // refresh that arrives meanwhile takes that read's result rather than asking again.
    WithMutex<std::map<std::string, Clock::Instant, std::less<>>> running_reads;
    // The reads from local files or tools, by catalog id: what a refresh that waits may join.
    WithMutex<std::map<std::string, LocalReadRecord, std::less<>>> local_reads;
    KeyLocks key_locks; // keyed by catalog id
    std::counting_semaphore<kAdditionalRequestPermits> request_permits{kAdditionalRequestPermits};
    std::counting_semaphore<kLocalReadPermits> local_permits{kLocalReadPermits};

    AccountTokenStore& tokens;
    // Where a refresh looks for a provider's command-line tool and what it runs it with: this
    // process's environment and folders when unset.
    std::optional<CliSearchContext> cli_tools;
    PendingConnectionChanges* pending_changes = &pending_connection_changes();
    std::chrono::milliseconds confirmation_wait = kConnectionChangeWait;
    CatalogLookup find_spec;
    const Clock* clock;
};

// The catalog entry of a provider that may be read: its lookup's message when there is none,
// kProviderUnderReviewMessage when it is not "ready".
std::expected<ProviderSpec, std::string>
find_ready_provider(const AdditionalProviderService& service, std::string_view provider_id);

// A saved credential as a read uses it: the cleaned token (a plain key, or the JSON text of a
// token with its project or account id).
struct ProviderCredential {
    std::string token;
};

// Trims Unicode white space, drops one leading "Bearer " (that case, one space), then accepts
// 1 to kMaxProviderTokenBytes bytes of printable ASCII without spaces. The error is
// kInvalidProviderTokenMessage.
std::expected<std::string, std::string> check_provider_token(std::string_view text);

// Whether `id` could be a catalog id: 1 to 48 bytes of a-z, 0-9 and "-".
bool is_catalog_id(std::string_view id);

// The credential saved for the provider, read without any prompt (blocks on the secret store).
std::expected<ProviderCredential, std::string>
read_saved_provider_credential(AccountTokenStore& tokens, std::string_view provider_id);

// read_saved_provider_credential, with an unexpected failure of the read as
// kProviderCredentialReadIncompleteMessage.
std::expected<ProviderCredential, std::string>
fetch_saved_provider_credential(AdditionalProviderService& service, std::string_view provider_id);

// Whether a cached reading may stand in for a new read with the credential of `fingerprint`:
// same credential, data at most 300,000 ms old and not from the future, read begun at or after
// `since` when given, not expired on the monotonic clock, and no window past its reset.
bool cached_snapshot_is_fresh(const CachedAdditionalSnapshot& entry, const Fingerprint& fingerprint,
                              std::optional<Clock::Instant> since, const Clock& clock);

// Inserts or replaces the provider's cache entry, expiring kAdditionalResultLifetime from now.
void store_additional_result(AdditionalProviderService& service, std::string_view provider_id,
                             const AdditionalSnapshot& snapshot, Clock::Instant started_at,
                             const Fingerprint& fingerprint);

} // namespace tessaline
