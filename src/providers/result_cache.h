#pragma once

#include "providers/fingerprints.h"
#include "providers/snapshot.h"
#include "support/clock.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tessaline {

// A recent outcome of one connection: a snapshot or the failure message.
struct CachedResult {
    std::expected<Snapshot, std::string> outcome;
    Clock::Instant started_at; // when the read that produced it began
    Clock::Instant expires_at; // reusable strictly before this instant
    Fingerprint fingerprint;   // the credential the read used
};

// Recent outcomes by ProviderKey. Its lock is held for one lookup, removal or insertion only,
// never across a read; the operations below take the held lock to make that explicit.
class ResultCache {
public:
    class Locked {
    public:
        const CachedResult* find(std::string_view key) const;
        std::size_t size() const { return entries_->size(); }

    private:
        friend class ResultCache;
        friend std::optional<CachedResult> take_cached_result(Locked&, std::string_view);
        friend void store_cached_result(Locked&, std::string_view, CachedResult);
        friend void tidy_live_results(Locked&, Clock::Instant);
        explicit Locked(ResultCache& cache) : hold_(cache.mutex_), entries_(&cache.entries_) {}

        std::unique_lock<std::mutex> hold_;
        std::unordered_map<std::string, CachedResult>* entries_;
    };

    [[nodiscard]] Locked lock() { return Locked(*this); }

private:
    std::mutex mutex_;
    std::unordered_map<std::string, CachedResult> entries_;
};

// The key's entry, removed from the cache, or none.
std::optional<CachedResult> take_cached_result(ResultCache::Locked& cache, std::string_view key);

// Inserts the entry, replacing any entry of the same key.
void store_cached_result(ResultCache::Locked& cache, std::string_view key, CachedResult entry);

// Whether a kept reading may still stand for a new one at `now_ms` (UTC): none of its windows
// has reached its reset time, and by its own `fetched_at` it was read less than `reuse` ago.
// Every road that reuses readings checks this besides its monotonic reuse time: the monotonic
// clock stands still while the machine sleeps, so after a resume a reading from before the sleep
// would still look recent. Only its own time tells how old it is.
bool reading_still_current(const Snapshot& reading, std::int64_t now_ms,
                           std::chrono::milliseconds reuse);

// The live reads' cache has no other bound, and its keys are folders the page may keep adding.
inline constexpr std::size_t kLiveResultsTidyLimit = 16;

// The live reads' tidy before each store: entries expired at `now` go, and when
// kLiveResultsTidyLimit or more remain, all go.
void tidy_live_results(ResultCache::Locked& cache, Clock::Instant now);

} // namespace tessaline
