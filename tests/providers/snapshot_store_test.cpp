/*
 * Checks the on-disk snapshot cache by comparing both the loaded entries and the exact bytes of
 * the file, inside a temporary folder and with a clock that starts at kNow. The text helpers nest:
 * window_text feeds claude_text, which feeds entry_text, which feeds file_text, and write_cache
 * puts the result where load reads it. Since the comparisons are byte for byte, the helpers must
 * keep to the writer's member order, spacing and number form. The earlier tests begin with a
 * hand-written file, while the later ones begin with an empty store and change it through
 * remember_snapshot and forget_saved_snapshot, then look at what reached the disk.
 */
#include "providers/snapshot_store.h"

#include "fixtures/fake_clock.h"
#include "fixtures/temp_dir.h"
#include "store_samples.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace tessaline {
namespace {

using testing::claude_reading;
using testing::codex_reading;
using testing::FakeClock;
using testing::file_names_in;
using testing::fingerprint_from;
using testing::kTokenFingerprint;
using testing::kTokenFingerprintDigest;
using testing::read_file;
using testing::TempDir;
using testing::window;

// Times and ages here are in milliseconds, so an hour is 60 * 60 * 1000 = 3'600'000.
constexpr std::int64_t kNow = 1'750'000'000'000;
constexpr std::int64_t kHour = 3'600'000;

// Gives the bytes as a JSON array of decimal numbers without spaces, the form the writer uses. The
// damage cases edit this text by position, so the bracket has to stay at index 0 and the first
// byte at index 1.
std::string byte_list(const std::array<std::uint8_t, 32>& bytes) {
    return fmt::format("[{}]", fmt::join(bytes, ","));
}

// The metrics text goes in unparsed between the brackets, so an empty string gives an empty array
// and a test can pass broken metrics on purpose. Doubled braces in the format string come out as
// single ones. The fixed members must agree with claude_reading, because loaded entries are
// compared with it.
std::string claude_text(std::int64_t fetched_at, std::string_view metrics) {
    return fmt::format(R"({{"id":"claude","name":"Claude","plan":"Max 5x","color":"#515157",)"
                       R"("initials":"C","spendToday":null,"metrics":[{}],"fetchedAt":{}}})",
                       metrics, fetched_at);
}

// The percentage is taken as text so that the caller fixes its spelling: the writer prints 42.0,
// and "42" would break a byte comparison. A missing reset time is written as null, whereas
// periodMinutes is left out altogether, as the writer does when it is absent.
std::string window_text(std::string_view label, std::string_view used,
                        std::optional<std::int64_t> reset_at) {
    return fmt::format(R"({{"label":"{}","usedPercent":{},"resetAt":{}}})", label, used,
                       reset_at ? std::to_string(*reset_at) : "null");
}

// Both values are inserted as raw JSON. A fingerprint text may therefore carry extra members
// behind it, which is how one case below repeats the fingerprint member.
std::string entry_text(std::string_view key, std::string_view fingerprint,
                       std::string_view snapshot) {
    return fmt::format(R"("{}":{{"fingerprint":{},"snapshot":{}}})", key, fingerprint, snapshot);
}

// Entries keep the order given. The writer puts keys in byte order, so a text that is to match
// written output must list them that way.
std::string file_text(const std::vector<std::string>& entries) {
    return fmt::format(R"({{"entries":{{{}}}}})", fmt::join(entries, ","));
}

// One entry that passes every check, fetched a minute ago with a window resetting in an hour.
std::string fresh_entry(std::string_view key) {
    return entry_text(key, byte_list(fingerprint_from(0)),
                      claude_text(kNow - 60'000, window_text("Session", "42.0", kNow + kHour)));
}

class SnapshotStoreTest : public ::testing::Test {
protected:
    std::filesystem::path write_cache(const std::string& text) const {
        return dir.write("cache/" + std::string(kSnapshotCacheFileName), text);
    }
    Snapshots load() const { return load_snapshots(path, clock); }

    TempDir dir;
    FakeClock clock{kNow};
    // Built from dir, so dir has to stay declared before it: members are initialised in
    // declaration order. This sets a name and creates nothing on disk, which the test without a
    // cache folder relies on.
    std::filesystem::path path = dir / ("cache/" + std::string(kSnapshotCacheFileName));
};

TEST_F(SnapshotStoreTest, ReadsAndWritesTheFileByteForByte) {
    const std::string claude = claude_text(
        kNow - 60'000, window_text("Session", "42.0", kNow + kHour) +
                           R"(,{"label":"Weekly","usedPercent":7.25,"resetAt":)" +
                           std::to_string(kNow + 48 * kHour) + R"(,"periodMinutes":10080})");
    // Covers what the Claude entry does not: an account block, a null inside it, booleans, a
    // non-ASCII initial that must stay unescaped, and 0.0, which has to keep its fraction.
    const std::string codex =
        R"({"id":"codex","name":"Codex","plan":"Plus","color":"#85858c","initials":"⌘",)"
        R"("spendToday":null,"metrics":[{"label":"Weekly","usedPercent":0.0,"resetAt":)" +
        std::to_string(kNow + kHour) + R"(}],"fetchedAt":)" + std::to_string(kNow - 1000) +
        R"(,"codexAccount":{"credits":{"hasCredits":true,"unlimited":false,"balance":12.5},)"
        R"("availableResets":null,"includedUsageAllowed":true}})";
    // "claude:0a1b" sorts before "token:codex", so this is also the order in which the writer must
    // put them back.
    const std::string text =
        file_text({entry_text("claude:0a1b", byte_list(fingerprint_from(0)), claude),
                   entry_text("token:codex", byte_list(fingerprint_from(224)), codex)});
    write_cache(text);

    Snapshots store = load();

    ASSERT_EQ(store.entries.size(), 2u);
    Snapshot expected_claude =
        claude_reading(kNow - 60'000, {window("Session", 42.0, kNow + kHour),
                                       window("Weekly", 7.25, kNow + 48 * kHour, 10080)});
    EXPECT_EQ(store.entries.at("claude:0a1b"),
              (Saved{.fingerprint = fingerprint_from(0), .snapshot = expected_claude}));
    Snapshot expected_codex = codex_reading(kNow - 1000, {window("Weekly", 0.0, kNow + kHour)});
    EXPECT_EQ(store.entries.at("token:codex"),
              (Saved{.fingerprint = fingerprint_from(224), .snapshot = expected_codex}));

    // Saving explicitly sends the entries through the writer, so the comparison covers the output
    // format as well as the reading.
    save_snapshots(store);
    EXPECT_EQ(read_file(path), text);
}

// Damage is judged for the file as a whole: a single fault empties the store, even when a good
// entry stands beside the bad one. The file itself is left as found, unlike one with merely
// outdated entries, which is rewritten.
TEST_F(SnapshotStoreTest, DamagedFilesGiveAnEmptyStoreAndStayOnDisk) {
    const std::string good = fresh_entry("claude:a");
    auto with_fingerprint = [](const std::string& list) {
        return file_text({entry_text("claude:a", list,
                                     claude_text(kNow, window_text("Session", "1.0", kNow + 1)))});
    };
    // The parentheses ask for count elements of value 1; braces would be read as a list of two
    // elements.
    auto ones = [](std::size_t count) {
        return fmt::format("[{}]", fmt::join(std::vector<int>(count, 1), ","));
    };
    // The same entry with 32 bytes is fine: the cases below fail for their own fault only.
    write_cache(with_fingerprint(ones(32)));
    ASSERT_EQ(load().entries.size(), 1u);

    // The fingerprint cases that call replace(1, 1, ...) swap the one character after the opening
    // bracket, so they depend on the first byte of fingerprint_from(0) being a single digit. With
    // a longer number, 256 would run into the remaining digits and the case would test another
    // value.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"not JSON", "entries"},
        {"an array", "[]"},
        {"no entries member", "{}"},
        {"entries not an object", R"({"entries":[]})"},
        {"text after the closing brace", file_text({good}) + "x"},
        {"a second value after the object", file_text({good}) + "{}"},
        {"entries twice", R"({"entries":{},"entries":{}})"},
        {"fingerprint twice in an entry",
         file_text({entry_text("claude:a",
                               byte_list(fingerprint_from(0)) + R"(,"fingerprint":)" +
                                   byte_list(fingerprint_from(0)),
                               claude_text(kNow, window_text("S", "1.0", kNow + 1)))})},
        {"label twice in a window",
         file_text({entry_text("claude:a", byte_list(fingerprint_from(0)),
                               claude_text(kNow, R"({"label":"a","label":"b","usedPercent":1.0,)"
                                                 R"("resetAt":null})"))})},
        {"31 fingerprint bytes", with_fingerprint(ones(31))},
        {"33 fingerprint bytes", with_fingerprint(ones(33))},
        {"a fingerprint byte of 256",
         with_fingerprint(byte_list(fingerprint_from(0)).replace(1, 1, "256"))},
        {"a negative fingerprint byte",
         with_fingerprint(byte_list(fingerprint_from(0)).replace(1, 1, "-1"))},
        {"a fractional fingerprint byte",
         with_fingerprint(byte_list(fingerprint_from(0)).replace(1, 1, "1.0"))},
        {"no fingerprint", file_text({R"("claude:a":{"snapshot":)" +
                                      claude_text(kNow, window_text("S", "1.0", kNow + 1)) + "}"})},
        {"no snapshot",
         file_text({R"("claude:a":{"fingerprint":)" + byte_list(fingerprint_from(0)) + "}"})},
        {"a snapshot without fetchedAt",
         file_text({entry_text("claude:a", byte_list(fingerprint_from(0)),
                               R"({"id":"claude","name":"Claude","plan":"Max","color":"#515157",)"
                               R"("initials":"C","metrics":[]})")})},
        {"one bad entry among good ones",
         file_text({good, entry_text("claude:b", "[1]",
                                     claude_text(kNow, window_text("S", "1.0", kNow + 1)))})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_cache(c.text);
        EXPECT_TRUE(load().entries.empty());
        // Reading the file back shows that a failed load did not replace it with an empty store.
        EXPECT_EQ(read_file(path), c.text);
    }
}

TEST_F(SnapshotStoreTest, ReadsAFileOfExactlyTheLimitAndNothingLarger) {
    std::string text = file_text({fresh_entry("claude:a")});
    // The entry text must be shorter than the limit, or resize would cut it instead of padding it.
    // The entry is fresh, so loading has no reason to rewrite the file and the padding is still
    // there afterwards.
    text.resize(kSnapshotCacheMaxBytes, ' '); // white space after the object is allowed
    write_cache(text);
    EXPECT_EQ(load().entries.size(), 1u);
    EXPECT_EQ(read_file(path), text);

    // One byte above the limit is refused although the JSON is still valid, and the file is not
    // touched.
    text.push_back(' ');
    write_cache(text);
    EXPECT_TRUE(load().entries.empty());
    EXPECT_EQ(read_file(path), text);
}

// Repeated keys are tolerated among the entries, where the last one wins, but not for "entries"
// itself or for members inside an entry, where a repeat empties the whole store.
TEST_F(SnapshotStoreTest, ARepeatedKeyKeepsTheLaterEntry) {
    const std::string later =
        entry_text("claude:a", byte_list(fingerprint_from(9)),
                   claude_text(kNow - 5, window_text("Weekly", "3.0", kNow + kHour)));
    write_cache(file_text({fresh_entry("claude:a"), later}));

    Snapshots store = load();

    ASSERT_EQ(store.entries.size(), 1u);
    EXPECT_EQ(store.entries.at("claude:a").fingerprint, fingerprint_from(9));
    EXPECT_EQ(store.entries.at("claude:a").snapshot.metrics.at(0).label, "Weekly");
}

// Two limits are tested at the exact millisecond: 86'400'000 is 24 hours, the greatest age of a
// reading, and 300'000 is five minutes, the greatest age at which a window without a reset time
// still counts. Equal to the limit is kept, one more is dropped.
TEST_F(SnapshotStoreTest, LoadDropsWhatCanNoLongerStandInAndRewritesTheFile) {
    const std::string fingerprint = byte_list(fingerprint_from(0));
    const std::string ahead = window_text("Weekly", "10.0", kNow + kHour);
    const std::string untimed = window_text("Monthly", "20.0", std::nullopt);
    // A reset time equal to the current time already counts as over, so this window goes even from
    // a reading that is young enough.
    const std::string ended = window_text("Ended", "30.0", kNow);
    // The age is subtracted from kNow, so -1 gives a reading fetched one millisecond in the
    // future, which is dropped.
    auto entry = [&](std::string_view key, std::int64_t age, std::string_view metrics) {
        return entry_text(key, fingerprint, claude_text(kNow - age, metrics));
    };
    write_cache(file_text({
        entry("a-day-old", 86'400'000, ahead),
        entry("a-day-and-a-ms-old", 86'400'001, ahead),
        entry("a-ms-ahead", -1, ahead),
        entry("five-minutes-old", 300'000, untimed + "," + ended + "," + ahead),
        entry("five-minutes-and-a-ms-old", 300'001, untimed + "," + ahead),
        entry("only-untimed-windows", 300'001, untimed),
        entry("no-windows", 0, ""),
    }));

    Snapshots store = load();

    // Three of the seven entries remain. The other four are too old, from the future, or left
    // without a window. The order is by key, not by input: "five-minutes-and" precedes
    // "five-minutes-old" because 'a' sorts before 'o'.
    const std::string expected = file_text({
        entry("a-day-old", 86'400'000, ahead),
        entry("five-minutes-and-a-ms-old", 300'001, ahead),
        entry("five-minutes-old", 300'000, untimed + "," + ahead),
    });
    EXPECT_EQ(read_file(path), expected);
    EXPECT_EQ(store.entries.size(), 3u);
}

// Going over the limit does not trim the file to sixteen: with 17 valid entries all are dropped.
// Unlike a damaged file, this one is then rewritten as an empty store.
TEST_F(SnapshotStoreTest, MoreThanSixteenEntriesAreDroppedTogether) {
    for (int count : {16, 17}) {
        SCOPED_TRACE(count);
        std::vector<std::string> entries;
        for (int i = 0; i < count; ++i) {
            entries.push_back(fresh_entry(fmt::format("claude:{:02}", i)));
        }
        // Spaces that our writer never puts there show whether the file was rewritten.
        const std::string text = file_text(entries) + "\n";
        write_cache(text);

        Snapshots store = load();

        if (count == 16) {
            EXPECT_EQ(store.entries.size(), 16u);
            EXPECT_EQ(read_file(path), text);
        } else {
            EXPECT_TRUE(store.entries.empty());
            EXPECT_EQ(read_file(path), R"({"entries":{}})");
        }
    }
}

// The file must hold kTokenFingerprintDigest where the caller passed kTokenFingerprint, so the
// value handed in does not reach the disk. Extra usage is removed from the entry in memory too,
// which keeps the store equal to what a later load returns.
TEST_F(SnapshotStoreTest, RememberKeepsOnlyTheDigestOfTheSignInAndNoExtraUsage) {
    Snapshots store = load();
    Snapshot reading = claude_reading(kNow, {window("Session", 42.0, kNow + kHour, 300)});
    reading.claude_extra_usage = ClaudeExtraUsage{
        .spent = 1.5, .monthly_limit = 20.0, .currency = "EUR", .decimal_places = 2};

    remember_snapshot(store, "claude:0a1b", kTokenFingerprint, reading);

    const std::string file = read_file(path);
    EXPECT_EQ(
        file,
        file_text({entry_text(
            "claude:0a1b", byte_list(kTokenFingerprintDigest),
            claude_text(kNow, R"({"label":"Session","usedPercent":42.0,"resetAt":)" +
                                  std::to_string(kNow + kHour) + R"(,"periodMinutes":300})"))}));
    // Skips the bracket and searches for the first 40 characters of the list, so a partial copy
    // would be found as well. The list has at least 65 characters (32 digits, 31 commas, two
    // brackets), so the slice is full length.
    EXPECT_EQ(file.find(byte_list(kTokenFingerprint).substr(1, 40)), std::string::npos);
    EXPECT_FALSE(store.entries.at("claude:0a1b").snapshot.claude_extra_usage);
    EXPECT_EQ(load().entries, store.entries);
}

TEST_F(SnapshotStoreTest, ASeventeenthKeyEvictsTheOldestReading) {
    Snapshots store = load();
    // Keys 03 and 10 share the oldest time; the first in byte order goes.
    for (int i = 0; i < 16; ++i) {
        // Keys 03 and 10 are 50'000 ms old and the others between 10'000 and 10'015, so the oldest
        // place is a tie of exactly two.
        const std::int64_t age = (i == 3 || i == 10) ? 50'000 : 10'000 + i;
        remember_snapshot(store, fmt::format("claude:{:02}", i), fingerprint_from(1),
                          claude_reading(kNow - age, {window("Session", 1.0, kNow + kHour)}));
    }

    // Replacing a key that is already stored keeps the count at 16 and must not evict anything.
    remember_snapshot(store, "claude:05", fingerprint_from(2),
                      claude_reading(kNow, {window("Session", 2.0, kNow + kHour)}));
    EXPECT_EQ(store.entries.size(), 16u);
    EXPECT_TRUE(store.entries.contains("claude:03"));

    remember_snapshot(store, "claude:new", fingerprint_from(2),
                      claude_reading(kNow, {window("Session", 2.0, kNow + kHour)}));
    EXPECT_EQ(store.entries.size(), 16u);
    EXPECT_FALSE(store.entries.contains("claude:03"));
    EXPECT_TRUE(store.entries.contains("claude:10"));
    EXPECT_TRUE(store.entries.contains("claude:new"));
    EXPECT_EQ(load().entries, store.entries);
}

// Pruning has to come first: it removes 07 and leaves 15 entries, so the new key fits as the
// sixteenth. If eviction ran first, 15 would go, as its reading at kNow - 15 is the oldest.
TEST_F(SnapshotStoreTest, StaleEntriesArePrunedBeforeAnyIsEvicted) {
    Snapshots store = load();
    for (int i = 0; i < 16; ++i) {
        remember_snapshot(store, fmt::format("claude:{:02}", i), fingerprint_from(1),
                          claude_reading(kNow - i, {window("Session", 1.0, kNow + 2 * kHour)}));
    }
    clock.advance(std::chrono::milliseconds(kHour)); // every reading is now older than 5 minutes
    // The clock now stands at kNow + kHour, so a reset half an hour earlier is past and this entry
    // has no usable window. The others reset an hour from now, which keeps them despite their age.
    store.entries.at("claude:07").snapshot.metrics.at(0).reset_at = kNow + kHour / 2;

    remember_snapshot(store, "claude:new", fingerprint_from(2),
                      claude_reading(clock.now_ms(), {window("Session", 2.0, std::nullopt)}));

    EXPECT_EQ(store.entries.size(), 16u);
    EXPECT_FALSE(store.entries.contains("claude:07"));
    EXPECT_TRUE(store.entries.contains("claude:15")); // the oldest reading survives
}

// An empty reading replaces nothing; it removes what was saved under the key, and the file is
// rewritten to match.
TEST_F(SnapshotStoreTest, AReadingWithoutWindowsForgetsTheKey) {
    Snapshots store = load();
    remember_snapshot(store, "claude:a", fingerprint_from(1),
                      claude_reading(kNow, {window("Session", 1.0, kNow + kHour)}));
    remember_snapshot(store, "claude:a", fingerprint_from(1), claude_reading(kNow, {}));
    EXPECT_TRUE(store.entries.empty());
    EXPECT_EQ(read_file(path), R"({"entries":{}})");

    // Nothing to forget: nothing is written.
    std::filesystem::remove(path);
    remember_snapshot(store, "claude:a", fingerprint_from(1), claude_reading(kNow, {}));
    forget_saved_snapshot(store, "claude:b");
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Without a path, remembering and forgetting still work on the entries, and the untouched
// temporary folder shows that no file was made.
TEST_F(SnapshotStoreTest, WithoutACacheFolderEverythingStaysInMemory) {
    Snapshots store = load_snapshots(std::nullopt, clock);
    remember_snapshot(store, "claude:a", fingerprint_from(1),
                      claude_reading(kNow, {window("Session", 1.0, kNow + kHour)}));
    EXPECT_EQ(store.entries.size(), 1u);
    forget_saved_snapshot(store, "claude:a");
    EXPECT_TRUE(store.entries.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(SnapshotStoreTest, AFailedWriteKeepsTheStoreAndLeavesNoTemporaryFile) {
    // A folder in place of the file: the rename over it fails.
    std::filesystem::create_directories(path / "occupied");
    // Loading from a folder gives an empty store instead of failing, so the write is the first
    // step that can go wrong.
    Snapshots store = load();
    remember_snapshot(store, "claude:a", fingerprint_from(1),
                      claude_reading(kNow, {window("Session", 1.0, kNow + kHour)}));
    EXPECT_EQ(store.entries.size(), 1u);
    // The folder lists just the cache name, so the temporary file was removed after the failed
    // rename.
    EXPECT_EQ(file_names_in(path.parent_path()),
              std::vector<std::string>{std::string(kSnapshotCacheFileName)});

    // A file in place of the folder: nothing can be written at all.
    Snapshots blocked = load_snapshots(dir.write("plain", "x") / "quota.json", clock);
    // The parent of this path is a regular file, so not even a temporary file can be created. The
    // reading must still be kept in memory.
    remember_snapshot(blocked, "claude:a", fingerprint_from(1),
                      claude_reading(kNow, {window("Session", 1.0, kNow + kHour)}));
    EXPECT_EQ(blocked.entries.size(), 1u);
    EXPECT_EQ(read_file(dir / "plain"), "x");
}

} // namespace
} // namespace tessaline
