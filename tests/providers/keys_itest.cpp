/*
 * Puts the per-key locks and the Codex slots under real threads to check arrival order, mutual
 * exclusion, and the dropping of unused locks. Threads get a lock through get_key_lock or
 * get_codex_slot and wait for it with await_async_lock; the returned owner holds it until
 * destroyed. The tests join their threads before reading the results, so the final checks need no
 * further locking.
 */
#include "providers/keys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tessaline {
namespace {

// Waits until the lock has `count` holders and waiters, i.e. the last thread started has taken
// its place in the queue. No deadline: if the queue never forms, the test run's own limit ends it.
void wait_for_contenders(const KeyLock& lock, std::size_t count) {
    while (lock.contenders() < count) {
        std::this_thread::yield();
    }
}

TEST(KeyLockQueue, WaitersAreServedInArrivalOrder) {
    constexpr int kWaiters = 32;
    constexpr const char* kKey = "token:codex";
    KeyLocks locks;
    // A weak pointer watches the lock without counting as a user, so it can show later that the
    // lock was really dropped.
    std::weak_ptr<KeyLock> observed;
    std::vector<int> served;
    std::mutex served_mutex;
    std::vector<std::thread> threads;
    {
        auto handle = get_key_lock(locks, kKey);
        observed = handle;
        // Held through a unique_ptr so that the lock can be released by reset() in the middle of
        // the scope, once all the waiters are queued.
        auto first = std::make_unique<AsyncLockOwner<std::monostate>>(await_async_lock(handle));
        for (int arrival = 0; arrival < kWaiters; ++arrival) {
            threads.emplace_back([&, arrival] {
                // The owner is declared before the guard and so destroyed after it: each waiter
                // records its number while it still holds the key lock, which makes the recorded
                // order the order of service.
                auto owner = await_async_lock(get_key_lock(locks, kKey));
                std::lock_guard guard(served_mutex);
                served.push_back(arrival);
            });
            // The count includes the holder: after the first waiter starts (arrival 0) there must
            // be 2 contenders. Starting the next thread sooner would let two threads race for a
            // place in the queue, and the expected order would no longer be defined.
            wait_for_contenders(*handle, static_cast<std::size_t>(arrival) + 2);
        }
        first.reset();
        for (auto& thread : threads) {
            thread.join();
        }
    }

    std::vector<int> arrival_order(kWaiters);
    std::iota(arrival_order.begin(), arrival_order.end(), 0);
    EXPECT_EQ(served, arrival_order);

    // Nobody holds or awaits the lock now: the next lookup of any key drops it.
    EXPECT_EQ(locks.size(), 1U);
    auto unrelated = get_key_lock(locks, "token:cursor");
    EXPECT_TRUE(observed.expired());
    EXPECT_EQ(locks.size(), 1U);
}

TEST(KeyLockQueue, ManyThreadsOnFewKeysNeverOverlapAndLeaveNothingBehind) {
    constexpr int kThreads = 16;
    constexpr int kRounds = 400;
    constexpr int kKeys = 4;
    KeyLocks locks;
    struct PerKey {
        std::atomic<int> inside{0};
        long long passes = 0; // written only under the key's lock
    };
    // Sized once before the threads start, since they keep references into it and its atomics can
    // be neither copied nor moved by a reallocation.
    std::vector<PerKey> per_key(kKeys);
    std::atomic<int> overlaps{0};

    std::vector<std::thread> threads;
    for (int thread_index = 0; thread_index < kThreads; ++thread_index) {
        threads.emplace_back([&, thread_index] {
            for (int round = 0; round < kRounds; ++round) {
                // Each thread moves on by one key per round, so all of them visit all four keys;
                // thread 5 in round 3 takes key 8 % 4 = 0.
                const int key_index = (thread_index + round) % kKeys;
                auto owner =
                    await_async_lock(get_key_lock(locks, "key:" + std::to_string(key_index)));
                auto& slot = per_key[static_cast<std::size_t>(key_index)];
                // fetch_add returns the earlier value, so anything but 0 means that another thread
                // was inside the same key's section.
                if (slot.inside.fetch_add(1) != 0) {
                    overlaps.fetch_add(1);
                }
                ++slot.passes;
                // Yielding while the lock is held gives other threads a chance to run into the
                // section if the lock fails to keep them out.
                std::this_thread::yield();
                slot.inside.fetch_sub(1);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }

    EXPECT_EQ(overlaps.load(), 0);
    long long total = 0;
    for (const auto& slot : per_key) {
        total += slot.passes;
    }
    // 16 threads times 400 rounds make 6,400 passes. The per-key counters are not atomic, so
    // overlapping increments could be lost and leave the sum short.
    EXPECT_EQ(total, static_cast<long long>(kThreads) * kRounds);

    // Looking up a fresh key drops the four idle locks and adds its own entry, which leaves one.
    get_key_lock(locks, "after");
    EXPECT_EQ(locks.size(), 1U);
}

TEST(CodexSlotQueue, OwnersSeeEachOthersOutcomes) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    CodexSlots<int> slots;
    std::vector<std::thread> threads;
    for (int thread_index = 0; thread_index < kThreads; ++thread_index) {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                // The slot stays owned from the read of the previous result to the write of the
                // next, so no increment is lost: 8 threads times 200 rounds must end at 1,600. An
                // empty slot, as the first owner finds it, counts as 0.
                auto slot = await_async_lock(get_codex_slot(slots, "codex:shared"));
                const int previous = slot->has_value() ? (*slot)->result : 0;
                *slot = CodexSlot<int>{previous + 1, {}, {}, std::nullopt};
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    auto slot = await_async_lock(get_codex_slot(slots, "codex:shared"));
    ASSERT_TRUE(slot->has_value());
    EXPECT_EQ((*slot)->result, kThreads * kRounds);
}

} // namespace
} // namespace tessaline
