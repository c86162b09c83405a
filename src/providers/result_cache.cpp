/*
 * Keeps recent read outcomes by key. The functions take a `Locked` handle, so the mutex is already
 * held when they touch the map.
 */
#include "providers/result_cache.h"

#include "support/time.h"

#include <algorithm>

namespace tessaline {

const CachedResult* ResultCache::Locked::find(std::string_view key) const {
    const auto found = entries_->find(std::string(key));
    // This points into the map, so use it only while the lock is held and before the entry is
    // removed or replaced.
    return found == entries_->end() ? nullptr : &found->second;
}

std::optional<CachedResult> take_cached_result(ResultCache::Locked& cache, std::string_view key) {
    auto& entries = *cache.entries_;
    auto node = entries.extract(std::string(key));
    if (node.empty()) {
        return std::nullopt;
    }
    return std::move(node.mapped());
}

void store_cached_result(ResultCache::Locked& cache, std::string_view key, CachedResult entry) {
    cache.entries_->insert_or_assign(std::string(key), std::move(entry));
}

bool reading_still_current(const Snapshot& reading, std::int64_t now_ms,
                           std::chrono::milliseconds reuse) {
    const bool reset_passed = std::ranges::any_of(reading.metrics, [&](const Metric& metric) {
        return metric.reset_at && *metric.reset_at <= now_ms;
    });
    // With a reuse of 60000 ms, an age of 59999 passes and 60000 does not.
    return !reset_passed && saturating_sub_ms(now_ms, reading.fetched_at) < reuse.count();
}

void tidy_live_results(ResultCache::Locked& cache, Clock::Instant now) {
    auto& entries = *cache.entries_;
    // Expired entries go first so they don't count: 20 with 5 expired leaves 15, which stay.
    std::erase_if(entries, [&](const auto& entry) { return entry.second.expires_at <= now; });
    if (entries.size() >= kLiveResultsTidyLimit) {
        entries.clear();
    }
}

} // namespace tessaline
