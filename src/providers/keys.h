#pragma once

#include "providers/fingerprints.h"
#include "providers/snapshot.h"
#include "support/clock.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>

namespace tessaline {

// ---- Connection keys ----------------------------------------------------------------------

// Keys of the account-token connections.
inline constexpr std::string_view kCodexTokenKey = "token:codex";
inline constexpr std::string_view kCursorTokenKey = "token:cursor";

// "<provider id>:<SHA-256 hex of the folder's canonical path>". The canonical path makes a link
// and its target, or "dir" and "dir/.", one connection; a folder that cannot be resolved is
// keyed by its text as given. Cooldowns and saved snapshots are stored under these keys, so
// the form must stay stable across runs.
std::string build_provider_key(CoreProvider provider, const std::filesystem::path& folder);

// The key of the provider's account-token connection; Claude has none.
std::optional<std::string_view> token_provider_key(CoreProvider provider);

// A path as UTF-8 text, each invalid byte sequence replaced by U+FFFD.
std::string path_text_lossy(const std::filesystem::path& path);

// ---- First-come, first-served locks -------------------------------------------------------

// A lock that serves waiters strictly in the order they arrived, so that two queued changes of
// one connection (a connect queued before a forget, say) never swap places.
class TicketLock {
public:
    void lock();
    void unlock();
    // The holder plus everyone waiting.
    std::size_t contenders() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable turn_;
    std::uint64_t next_ticket_ = 0;
    std::uint64_t now_serving_ = 0;
};

// A ticket lock guarding a value of type T (std::monostate when it guards nothing).
template <typename T> class AsyncLock {
public:
    std::size_t contenders() const { return ticket_.contenders(); }

private:
    template <typename U> friend class AsyncLockOwner;
    TicketLock ticket_;
    T value_{};
};

// Ownership of an AsyncLock; dropping it releases the lock. It keeps a handle on the lock, so a
// held lock is never pruned from its map.
template <typename T> class [[nodiscard]] AsyncLockOwner {
public:
    explicit AsyncLockOwner(std::shared_ptr<AsyncLock<T>> lock) : lock_(std::move(lock)) {
        lock_->ticket_.lock();
    }
    AsyncLockOwner(AsyncLockOwner&& other) noexcept : lock_(std::move(other.lock_)) {}
    AsyncLockOwner& operator=(AsyncLockOwner&& other) noexcept {
        if (this != &other) {
            release();
            lock_ = std::move(other.lock_);
        }
        return *this;
    }
    AsyncLockOwner(const AsyncLockOwner&) = delete;
    AsyncLockOwner& operator=(const AsyncLockOwner&) = delete;
    ~AsyncLockOwner() { release(); }

    T& operator*() const { return lock_->value_; }
    T* operator->() const { return &lock_->value_; }

private:
    void release() {
        if (lock_) {
            lock_->ticket_.unlock();
            lock_.reset();
        }
    }

    std::shared_ptr<AsyncLock<T>> lock_;
};

// Waits, in arrival order, until the caller owns the lock.
template <typename T> AsyncLockOwner<T> await_async_lock(std::shared_ptr<AsyncLock<T>> handle) {
    return AsyncLockOwner<T>(std::move(handle));
}

// When a lock map drops the locks that nobody holds or awaits.
enum class LockPruning {
    // On every lookup: a lock lives as long as somebody uses it, plus until the next lookup.
    EveryLookup,
    // Only when the map already holds kLockMapPruneThreshold entries and the key is new: the
    // Codex slots keep their folders' last outcomes until the map fills up.
    AtCapacity,
};

inline constexpr std::size_t kLockMapPruneThreshold = 16;

// Locks made on demand per key. The map keeps one handle on each lock and every user holds
// another, so a lock whose handle only the map holds is unused; all handles are handed out
// under the map's mutex, which makes that test safe and guarantees that all users of one key
// share one lock.
template <typename T, LockPruning Rule> class LockMap {
public:
    using Lock = AsyncLock<T>;

    std::shared_ptr<Lock> handle(std::string_view key) {
        std::lock_guard guard(mutex_);
        auto found = entries_.find(std::string(key));
        const bool prune =
            Rule == LockPruning::EveryLookup
                ? !entries_.empty()
                : entries_.size() >= kLockMapPruneThreshold && found == entries_.end();
        if (prune) {
            // The key's own entry is kept even when idle: dropping and remaking it would
            // change nothing, and keeping it leaves `found` valid.
            std::erase_if(entries_, [&](const auto& entry) {
                return entry.second.use_count() == 1 && entry.first != key;
            });
        }
        if (found == entries_.end()) {
            found = entries_.emplace(std::string(key), std::make_shared<Lock>()).first;
        }
        return found->second;
    }

    std::size_t size() const {
        std::lock_guard guard(mutex_);
        return entries_.size();
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<Lock>> entries_;
};

// One lock per connection key, serialising the refreshes and connection changes of that
// connection. The built-in providers key it by ProviderKey, the additional ones by catalog id.
using KeyLock = AsyncLock<std::monostate>;
using KeyLocks = LockMap<std::monostate, LockPruning::EveryLookup>;

std::shared_ptr<KeyLock> get_key_lock(KeyLocks& locks, std::string_view key);

// The last Codex CLI lookup of one profile folder. Result is the Codex road's outcome.
template <typename Result> struct CodexSlot {
    Result result;
    Clock::Instant started_at;
    Clock::Instant completed_at;
    std::optional<Fingerprint> fingerprint; // the sign-in's, taken before the lookup
};

// Per Codex folder key, a lock that serialises CLI lookups and guards the folder's last one.
template <typename Result>
using CodexSlots = LockMap<std::optional<CodexSlot<Result>>, LockPruning::AtCapacity>;

template <typename Result>
std::shared_ptr<AsyncLock<std::optional<CodexSlot<Result>>>>
get_codex_slot(CodexSlots<Result>& slots, std::string_view key) {
    return slots.handle(key);
}

// ---- Result caches ------------------------------------------------------------------------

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
