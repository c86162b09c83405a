/*
 * Checks how provider folders become keys and how the structures indexed by such keys forget their
 * entries. Folder keys hash the resolved path, or its lossy text when it cannot be resolved. Key
 * locks and Codex slots are pruned during lookups, and only where nobody uses them, so the tests
 * control which handles and owners are alive at each step. The result cache is pruned by an
 * explicit tidy call, and its functions work on the locked view that cache.lock() returns.
 */
#include "providers/keys.h"
#include "providers/result_cache.h"

#include "fixtures/temp_dir.h"
#include "support/hash.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tessaline {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using namespace std::chrono_literals;

TEST(BuildProviderKey, OneKeyPerFolderHoweverItIsSpelled) {
    TempDir dir;
    fs::create_directory(dir / "real");
    fs::create_symlink(dir / "real", dir / "link");
    // The expected path is made canonical too, because the temporary folder may itself lie behind
    // a symbolic link.
    const auto canonical = fs::canonical(dir / "real");

    const auto key = build_provider_key(CoreProvider::Claude, dir / "real");
    EXPECT_EQ(key, "claude:" + sha256_hex(canonical.string()));
    EXPECT_EQ(build_provider_key(CoreProvider::Claude, dir / "link"), key);
    EXPECT_EQ(build_provider_key(CoreProvider::Claude, dir.path() / "real" / "."), key);
    EXPECT_EQ(build_provider_key(CoreProvider::Claude, (dir / "real").string() + "/"), key);
    EXPECT_EQ(build_provider_key(CoreProvider::Claude, dir.path() / "link" / ".." / "real"), key);
    // The provider's name is part of the key, so two providers using one folder do not share an
    // entry.
    EXPECT_NE(build_provider_key(CoreProvider::Codex, dir / "real"), key);
}

TEST(BuildProviderKey, FolderThatCannotBeResolvedIsKeyedByItsText) {
    // printf '/nonexistent/tessaline-folder' | sha256sum
    EXPECT_EQ(build_provider_key(CoreProvider::Codex, "/nonexistent/tessaline-folder"),
              "codex:3b970d2157882d0ecfba8736c288b3850dba23fec213c14c9e6b894d1ee69966");
    // Not resolved, so not normalised either: the trailing "/." stays part of the text.
    EXPECT_EQ(build_provider_key(CoreProvider::Cursor, "/nonexistent/tessaline-folder/."),
              "cursor:" + sha256_hex("/nonexistent/tessaline-folder/."));
    // Invalid UTF-8 is hashed as its replacement text.
    EXPECT_EQ(build_provider_key(CoreProvider::Codex, "/nonexistent/\xff"),
              "codex:" + sha256_hex("/nonexistent/\xEF\xBF\xBD"));
}

TEST(BuildProviderKey, TokenConnectionsHaveFixedKeys) {
    EXPECT_EQ(token_provider_key(CoreProvider::Codex), "token:codex");
    EXPECT_EQ(token_provider_key(CoreProvider::Cursor), "token:cursor");
    // Claude has no token connection key, so callers must handle an empty result.
    EXPECT_EQ(token_provider_key(CoreProvider::Claude), std::nullopt);
}

TEST(PathTextLossy, ReplacesEachMaximalIllFormedSequence) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    // One replacement stands for the longest prefix that could still have become a valid
    // character: E2 82 is such a prefix and gives one, while in ED A0 80 the A0 may not follow ED,
    // so each of the three bytes gives its own. Some literals are split because a hex escape takes
    // every hex digit after it: "\x80b" would be read as one escape.
    const Case cases[] = {
        {"valid text kept", "/h\xC3\xA9/\xE2\x82\xAC/\xF0\x9F\x98\x80",
         "/h\xC3\xA9/\xE2\x82\xAC/\xF0\x9F\x98\x80"},
        {"stray continuation byte",
         "a\x80"
         "b",
         "a" + fffd + "b"},
        {"invalid lead byte", "\xFF", fffd},
        {"truncated three-byte sequence", "\xE2\x82", fffd},
        {"truncated four-byte sequence then ASCII",
         "\xF0\x9F\x98"
         "a",
         fffd + "a"},
        {"overlong two-byte form", "\xC0\xAF", fffd + fffd},
        {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
        {"above U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"broken sequence resumes at the breaking byte", "\xE2\x82\xC3\xA9", fffd + "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(path_text_lossy(fs::path(c.bytes)), c.text) << c.name;
    }
}

TEST(KeyLocks, AnUnusedLockIsDroppedByTheNextLookup) {
    KeyLocks locks;
    // Watches the lock without keeping it alive, so its expiry proves that the table has let go of
    // it too.
    std::weak_ptr<KeyLock> first;
    {
        auto handle = get_key_lock(locks, "claude:a");
        first = handle;
        auto owner = await_async_lock(handle);
        // Everyone asking for the key meanwhile shares the one lock.
        EXPECT_EQ(get_key_lock(locks, "claude:a"), handle);
        // A held lock survives lookups of other keys.
        get_key_lock(locks, "claude:b");
        EXPECT_FALSE(first.expired());
        // The handle for "claude:b" was discarded at once, but its entry stays until another
        // lookup prunes it.
        EXPECT_EQ(locks.size(), 2U);
    }
    EXPECT_EQ(locks.size(), 2U); // nothing is removed until somebody looks up a key
    // Owner and handle ended with the block, so this lookup drops both "claude:a" and "claude:b"
    // before its own entry is counted.
    auto other = get_key_lock(locks, "cursor:c");
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(locks.size(), 1U);
}

TEST(KeyLocks, AWaiterKeepsItsLock) {
    KeyLocks locks;
    auto waiter_handle = get_key_lock(locks, "token:codex");
    // This lookup prunes unused locks, and "token:codex" must survive it on the strength of the
    // handle alone. If it were dropped, the next caller would get a different lock, and two
    // callers could hold the same key at once.
    get_key_lock(locks, "token:cursor");
    // A caller that has its handle but has not yet locked still counts as a user.
    EXPECT_EQ(get_key_lock(locks, "token:codex"), waiter_handle);
}

using TestSlots = CodexSlots<std::string>;

void remember(TestSlots& slots, const std::string& key) {
    // The owner ends when this function returns, so the slot keeps its outcome but counts as
    // unused and may be pruned by a later lookup.
    auto slot = await_async_lock(get_codex_slot(slots, key));
    *slot = CodexSlot<std::string>{"outcome of " + key, {}, {}, std::nullopt};
}

std::optional<std::string> remembered(TestSlots& slots, const std::string& key) {
    // Asking is a lookup like any other: an unknown key gets an empty slot, and adding that slot
    // can prune the others.
    auto slot = await_async_lock(get_codex_slot(slots, key));
    if (!slot->has_value()) {
        return std::nullopt;
    }
    return (*slot)->result;
}

TEST(CodexSlots, KeepOutcomesUntilSixteenFoldersAreKnown) {
    TestSlots slots;
    for (int index = 0; index < 16; ++index) {
        remember(slots, "codex:" + std::to_string(index));
    }
    EXPECT_EQ(slots.size(), 16U);

    // A folder already known removes nothing.
    EXPECT_EQ(remembered(slots, "codex:3"), "outcome of codex:3");
    EXPECT_EQ(slots.size(), 16U);
    EXPECT_EQ(remembered(slots, "codex:0"), "outcome of codex:0");

    // A 17th folder clears every unused slot, and with it their outcomes.
    EXPECT_EQ(remembered(slots, "codex:16"), std::nullopt);
    EXPECT_EQ(slots.size(), 1U);
    // With one slot left the lookup prunes nothing; "codex:3" is empty because its outcome went
    // with the slot cleared before.
    EXPECT_EQ(remembered(slots, "codex:3"), std::nullopt);
}

TEST(CodexSlots, FewerThanSixteenOrHeldSlotsAreKept) {
    TestSlots slots;
    for (int index = 0; index < 15; ++index) {
        remember(slots, "codex:" + std::to_string(index));
    }
    remember(slots, "codex:15"); // the 16th entry: nothing pruned on the way
    EXPECT_EQ(slots.size(), 16U);
    EXPECT_EQ(remembered(slots, "codex:0"), "outcome of codex:0");

    // Owning "codex:7" protects it from the pruning that the next new key sets off: the 15 other
    // slots go, this one stays, and its outcome remains readable through the owner.
    auto held = await_async_lock(get_codex_slot(slots, "codex:7"));
    remember(slots, "codex:new");
    EXPECT_EQ(slots.size(), 2U); // the held slot and the new one
    ASSERT_TRUE(held->has_value());
    EXPECT_EQ((*held)->result, "outcome of codex:7");
}

CachedResult entry(std::string plan_or_failure, Clock::Instant expires_at, bool failure = false) {
    // The outcome starts as a successful Snapshot, which is what lets the branch below write the
    // plan through it; a failure replaces the whole outcome with the error text.
    CachedResult result{Snapshot{}, Clock::Instant{}, expires_at, fingerprint_token("t")};
    if (failure) {
        result.outcome = std::unexpected(std::move(plan_or_failure));
    } else {
        result.outcome->plan = std::move(plan_or_failure);
    }
    return result;
}

TEST(ResultCache, TakeRemovesAndStoreReplaces) {
    ResultCache cache;
    const auto later = Clock::Instant{} + 1h;
    auto locked = cache.lock();
    EXPECT_EQ(take_cached_result(locked, "token:codex"), std::nullopt);

    store_cached_result(locked, "token:codex", entry("first", later));
    // Storing under a key already present replaces the entry, even a success by a failure, so the
    // size stays 1.
    store_cached_result(locked, "token:codex", entry("The provider is busy.", later, true));
    EXPECT_EQ(locked.size(), 1U);
    ASSERT_NE(locked.find("token:codex"), nullptr);

    const auto taken = take_cached_result(locked, "token:codex");
    ASSERT_TRUE(taken.has_value());
    // Stops the test if the outcome is a success, since error() may only be read from a failed
    // one.
    ASSERT_FALSE(taken->outcome.has_value());
    EXPECT_EQ(taken->outcome.error(), "The provider is busy.");
    EXPECT_EQ(locked.find("token:codex"), nullptr);
    EXPECT_EQ(take_cached_result(locked, "token:codex"), std::nullopt);
}

TEST(ResultCache, TidyDropsExpiredEntriesAndEmptiesAFullCache) {
    const auto now = Clock::Instant{} + 10min;
    ResultCache cache;
    auto locked = cache.lock();
    store_cached_result(locked, "expired", entry("a", now - 1ms));
    // Expiry includes the moment itself: an entry whose time equals now is dropped, and one a
    // millisecond later is kept.
    store_cached_result(locked, "expiring now", entry("b", now));
    for (int index = 0; index < 15; ++index) {
        store_cached_result(locked, "live:" + std::to_string(index), entry("c", now + 1ms));
    }
    // Expired entries go before the cache is judged full: 17 entries shrink to 15, which is under
    // the limit, so the live ones stay.
    tidy_live_results(locked, now);
    EXPECT_EQ(locked.size(), 15U);
    EXPECT_EQ(locked.find("expired"), nullptr);
    EXPECT_EQ(locked.find("expiring now"), nullptr);

    // This makes 16 live entries, and the next tidy empties the whole cache, although none of them
    // has expired.
    store_cached_result(locked, "live:15", entry("d", now + 1ms));
    tidy_live_results(locked, now);
    EXPECT_EQ(locked.size(), 0U);
}

} // namespace
} // namespace tessaline
