#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace tessaline {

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

} // namespace tessaline
