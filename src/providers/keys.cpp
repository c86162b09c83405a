#include "providers/keys.h"

#include "support/hash.h"
#include "support/paths.h"
#include "support/time.h"

#include <fmt/core.h>

#include <algorithm>

namespace tessaline {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

bool in_range(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

} // namespace

std::string path_text_lossy(const std::filesystem::path& path) {
    // Each maximal ill-formed subsequence becomes one U+FFFD, the common practice that other
    // UTF-8 decoders follow; the keys of earlier runs were made the same way.
    const std::string& bytes = path.native();
    std::string text;
    text.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        if (lead < 0x80) {
            text.push_back(static_cast<char>(lead));
            ++at;
            continue;
        }
        std::size_t continuations = 0;
        unsigned char second_low = 0x80;
        unsigned char second_high = 0xBF;
        if (in_range(lead, 0xC2, 0xDF)) {
            continuations = 1;
        } else if (in_range(lead, 0xE0, 0xEF)) {
            continuations = 2;
            if (lead == 0xE0) {
                second_low = 0xA0; // no overlong forms
            } else if (lead == 0xED) {
                second_high = 0x9F; // no surrogates
            }
        } else if (in_range(lead, 0xF0, 0xF4)) {
            continuations = 3;
            if (lead == 0xF0) {
                second_low = 0x90;
            } else if (lead == 0xF4) {
                second_high = 0x8F; // nothing above U+10FFFF
            }
        } else {
            text.append(kReplacementCharacter);
            ++at;
            continue;
        }
        std::size_t end = at + 1;
        bool complete = true;
        for (std::size_t index = 0; index < continuations; ++index, ++end) {
            const unsigned char low = index == 0 ? second_low : 0x80;
            const unsigned char high = index == 0 ? second_high : 0xBF;
            if (end >= bytes.size() ||
                !in_range(static_cast<unsigned char>(bytes[end]), low, high)) {
                complete = false;
                break;
            }
        }
        if (complete) {
            text.append(bytes, at, end - at);
        } else {
            text.append(kReplacementCharacter);
        }
        at = end;
    }
    return text;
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
