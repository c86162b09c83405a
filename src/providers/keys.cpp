#include "providers/keys.h"

#include "support/hash.h"
#include "support/paths.h"
#include "support/text.h"
#include "support/time.h"

#include <fmt/core.h>

#include <algorithm>

namespace tessaline {

std::string path_text_lossy(const std::filesystem::path& path) {
    // Each maximal ill-formed subsequence becomes one U+FFFD; the keys of earlier runs were made
    // the same way.
    return to_valid_utf8(path.native());
}

std::string build_provider_key(CoreProvider provider, const std::filesystem::path& folder) {
    const auto canonical = canonical_path(folder);
    const auto text = path_text_lossy(canonical ? *canonical : folder);
    return fmt::format("{}:{}", core_provider_id(provider), sha256_hex(text));
}

std::optional<std::string_view> token_provider_key(CoreProvider provider) {
    switch (provider) {
    case CoreProvider::Codex:
        return kCodexTokenKey;
    case CoreProvider::Cursor:
        return kCursorTokenKey;
    case CoreProvider::Claude:
        break;
    }
    return std::nullopt;
}

void TicketLock::lock() {
    std::unique_lock guard(mutex_);
    const std::uint64_t ticket = next_ticket_++;
    turn_.wait(guard, [&] { return now_serving_ == ticket; });
}

void TicketLock::unlock() {
    {
        std::lock_guard guard(mutex_);
        ++now_serving_;
    }
    // Every waiter checks whether its ticket came up; the queues here are a handful long.
    turn_.notify_all();
}

std::size_t TicketLock::contenders() const {
    std::lock_guard guard(mutex_);
    return static_cast<std::size_t>(next_ticket_ - now_serving_);
}

std::shared_ptr<KeyLock> get_key_lock(KeyLocks& locks, std::string_view key) {
    return locks.handle(key);
}

const CachedResult* ResultCache::Locked::find(std::string_view key) const {
    const auto found = entries_->find(std::string(key));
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
    return !reset_passed && saturating_sub_ms(now_ms, reading.fetched_at) < reuse.count();
}

void tidy_live_results(ResultCache::Locked& cache, Clock::Instant now) {
    auto& entries = *cache.entries_;
    std::erase_if(entries, [&](const auto& entry) { return entry.second.expires_at <= now; });
    if (entries.size() >= kLiveResultsTidyLimit) {
        entries.clear();
    }
}

} // namespace tessaline
