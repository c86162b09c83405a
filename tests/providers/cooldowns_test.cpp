#include "providers/cooldowns.h"

#include "fixtures/fake_clock.h"
#include "fixtures/temp_dir.h"
#include "store_samples.h"
#include "support/time.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace tessaline {
namespace {

using testing::FakeClock;
using testing::file_names_in;
using testing::fingerprint_from;
using testing::kTokenFingerprint;
using testing::kTokenFingerprintDigestHex;
using testing::kTokenFingerprintHex;
using testing::read_file;
using testing::TempDir;

constexpr std::int64_t kNow = 1'750'000'000'000; // a whole second
constexpr std::int64_t kSixHours = 21'600'000;

std::string entry_text(std::string_view key, std::int64_t until, std::string_view credential) {
    return fmt::format(R"("{}":{{"until":{},"credential":"{}"}})", key, until, credential);
}

std::string file_text(const std::vector<std::string>& entries) {
    return fmt::format(R"({{"entries":{{{}}}}})", fmt::join(entries, ","));
}

const std::string kCredential(64, 'a');

TEST(RetryAfterSeconds, TakesCountsAndDatesWithinTheirBounds) {
    const struct {
        std::optional<std::string> value;
        std::uint64_t seconds;
    } cases[] = {
        {std::nullopt, 300},
        {"120", 120},
        {"0", 30},
        {"29", 30},
        {"30", 30},
        {"31", 31},
        {"21599", 21'599},
        {"21600", 21'600},
        {"21601", 21'600},
        {"100000", 21'600},
        {"18446744073709551615", 21'600},
        {"+60", 60},
        {"+0", 30},
        {" 90 ", 90},
        {"\t90\r\n", 90},
        {"\u00a090\u3000", 90},
        {"-5", 300},
        {"abc", 300},
        {"", 300},
        {"   ", 300},
        {"18446744073709551616", 21'600},
        {"99999999999999999999999999999999999999", 21'600},
        {"++5", 300},
        {"+", 300},
        {"5s", 300},
        {"1.5", 300},
        {"1e3", 300},
        // Dates: whole seconds of the wait, plus one.
        {format_http_date(kNow + 10'000), 30},
        {format_http_date(kNow + 28'000), 30},
        {format_http_date(kNow + 29'000), 30},
        {format_http_date(kNow + 30'000), 31},
        {format_http_date(kNow + 3'600'000), 3'601},
        {format_http_date(kNow + 21'599'000), 21'600},
        {format_http_date(kNow + 21'600'000), 21'600},
        {format_http_date(kNow + 2 * 86'400'000), 21'600},
        {format_http_date(kNow), 30},
        {format_http_date(kNow - 86'400'000), 30},
        {" " + format_http_date(kNow + 120'000) + " ", 121},
        // The two obsolete HTTP date forms are not RFC 2822 dates.
        {"Sunday, 06-Nov-94 08:49:37 GMT", 300},
        {"Sun Nov  6 08:49:37 1994", 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("(none)"));
        EXPECT_EQ(retry_after_seconds(c.value, kNow), c.seconds);
    }
}

TEST(RetryAfterSeconds, AFarDateDoesNotOverflow) {
    EXPECT_EQ(retry_after_seconds("Fri, 31 Dec 9999 23:59:59 GMT",
                                  std::numeric_limits<std::int64_t>::min()),
              21'600u);
}

class CooldownsTest : public ::testing::Test {
protected:
    std::filesystem::path write_store(const std::string& text) const {
        return dir.write("cache/" + std::string(kCoreCooldownsFileName), text);
    }
    Cooldowns load() const { return load_cooldowns(path, clock); }

    TempDir dir;
    FakeClock clock{kNow};
    std::filesystem::path path = dir / ("cache/" + std::string(kCoreCooldownsFileName));
};

TEST_F(CooldownsTest, TheFileHoldsOnlyTheDigestOfTheSignIn) {
    Cooldowns store = load();
    record_cooldown(store, "token:codex", kTokenFingerprint, 120);

    const std::string file = read_file(path);
    EXPECT_EQ(file,
              file_text({entry_text("token:codex", kNow + 120'000, kTokenFingerprintDigestHex)}));
    EXPECT_EQ(file.find(kTokenFingerprintHex), std::string::npos);
    const std::string raw(reinterpret_cast<const char*>(kTokenFingerprint.data()),
                          kTokenFingerprint.size());
    EXPECT_EQ(file.find(raw.substr(0, 8)), std::string::npos);
}

TEST_F(CooldownsTest, ReadsAndWritesTheFileByteForByte) {
    const std::string text = file_text({
        entry_text("codex:0a1b", kNow + 1, kCredential),
        entry_text("token:codex", kNow + 3'600'000, kTokenFingerprintDigestHex),
        entry_text("token:cursor", kNow + kSixHours, std::string(64, '0')),
    });
    write_store(text);

    Cooldowns store = load();

    ASSERT_EQ(store.entries.size(), 3u);
    EXPECT_EQ(store.entries.at("token:codex"),
              (Cooldowns::Entry{.until = kNow + 3'600'000,
                                .credential = std::string(kTokenFingerprintDigestHex)}));
    EXPECT_EQ(read_file(path), text); // nothing to prune: not rewritten
    save_cooldowns(store);
    EXPECT_EQ(read_file(path), text);
}

TEST_F(CooldownsTest, LoadDropsMalformedAndEndedEntriesAndCapsFarOnes) {
    const std::string key80(80, 'k');
    const std::string key81(81, 'k');
    write_store(file_text({
        entry_text(key80, kNow + 1000, kCredential),
        entry_text(key81, kNow + 1000, kCredential),
        entry_text("short-credential", kNow + 1000, std::string(63, 'a')),
        entry_text("long-credential", kNow + 1000, std::string(65, 'a')),
        entry_text("ends-now", kNow, kCredential),
        entry_text("ended-before-1970", -5, kCredential),
        entry_text("ten-hours-ahead", kNow + 36'000'000, kCredential),
        R"("extra-members":{"note":[1,{"x":2}],"until":)" + std::to_string(kNow + 2000) +
            R"(,"credential":")" + kCredential + R"("})",
    }));

    Cooldowns store = load();

    EXPECT_EQ(read_file(path), file_text({
                                   entry_text("extra-members", kNow + 2000, kCredential),
                                   entry_text(key80, kNow + 1000, kCredential),
                                   entry_text("ten-hours-ahead", kNow + kSixHours, kCredential),
                               }));
    EXPECT_EQ(store.entries.size(), 3u);
}

TEST_F(CooldownsTest, DamagedFilesGiveAnEmptyStoreAndStayOnDisk) {
    const std::string good = entry_text("token:codex", kNow + 1000, kCredential);
    auto with_until = [](std::string_view until) {
        return fmt::format(R"({{"entries":{{"k":{{"until":{},"credential":"{}"}}}}}})", until,
                           std::string(64, 'a'));
    };
    write_store(with_until("9223372036854775807"));
    ASSERT_EQ(load().entries.size(), 1u); // the largest signed 64-bit value is fine (and capped)

    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"not JSON", "until"},
        {"an array", "[]"},
        {"no entries member", R"({"other":{}})"},
        {"entries twice", R"({"entries":{},"entries":{}})"},
        {"entries not an object", R"({"entries":[]})"},
        {"text after the closing brace", file_text({good}) + "}"},
        {"until with a fraction", with_until("1750000001000.0")},
        {"until with an exponent", with_until("1.750000001e12")},
        {"until above the signed range", with_until("9223372036854775808")},
        {"until as text", with_until(R"("1750000001000")")},
        {"until twice",
         R"({"entries":{"k":{"until":1750000001000,"until":1750000001000,"credential":")" +
             kCredential + R"("}}})"},
        {"no until", R"({"entries":{"k":{"credential":")" + kCredential + R"("}}})"},
        {"no credential", R"({"entries":{"k":{"until":1750000001000}}})"},
        {"credential not text", R"({"entries":{"k":{"until":1750000001000,"credential":5}}})"},
        {"an entry that is not an object", R"({"entries":{"k":5}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_store(c.text);
        EXPECT_TRUE(load().entries.empty());
        EXPECT_EQ(read_file(path), c.text);
    }
}

TEST_F(CooldownsTest, ARepeatedKeyKeepsTheLaterEntry) {
    write_store(file_text({entry_text("k", kNow + 1000, kCredential),
                           entry_text("k", kNow + 2000, std::string(64, 'b'))}));
    Cooldowns store = load();
    EXPECT_EQ(store.entries.at("k"),
              (Cooldowns::Entry{.until = kNow + 2000, .credential = std::string(64, 'b')}));
}

TEST_F(CooldownsTest, ReadsAFileOfExactlyTheLimitAndNothingLarger) {
    std::string text = file_text({entry_text("token:codex", kNow + 1000, kCredential)});
    text.resize(kCooldownsMaxBytes, '\n');
    write_store(text);
    EXPECT_EQ(load().entries.size(), 1u);
    EXPECT_EQ(read_file(path), text);

    text.push_back('\n');
    write_store(text);
    EXPECT_TRUE(load().entries.empty());
    EXPECT_EQ(read_file(path), text);
}

TEST_F(CooldownsTest, MoreThanSixtyFourEntriesAreDroppedTogether) {
    for (int count : {64, 65}) {
        SCOPED_TRACE(count);
        std::vector<std::string> entries;
        for (int i = 0; i < count; ++i) {
            entries.push_back(entry_text(fmt::format("k{:02}", i), kNow + 1000, kCredential));
        }
        const std::string text = file_text(entries) + " ";
        write_store(text);

        Cooldowns store = load();

        if (count == 64) {
            EXPECT_EQ(store.entries.size(), 64u);
            EXPECT_EQ(read_file(path), text);
        } else {
            EXPECT_TRUE(store.entries.empty());
            EXPECT_EQ(read_file(path), R"({"entries":{}})");
        }
    }
}

TEST_F(CooldownsTest, RecordKeepsTheLengthWithinSixHours) {
    Cooldowns store = load();
    const auto fingerprint = fingerprint_from(1);
    const struct {
        const char* key;
        std::uint64_t seconds;
        std::int64_t until;
    } cases[] = {
        {"seven", 7, kNow + 7'000},
        {"six-hours", 21'600, kNow + kSixHours},
        {"beyond", 100'000, kNow + kSixHours},
        {"largest", std::numeric_limits<std::uint64_t>::max(), kNow + kSixHours},
        {"zero", 0, kNow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        record_cooldown(store, c.key, fingerprint, c.seconds);
        EXPECT_EQ(store.entries.at(c.key).until, c.until);
    }
    // A cooldown of no length is over at once, and the next record prunes it.
    EXPECT_FALSE(active_cooldown_until(store, "zero", fingerprint));
    record_cooldown(store, "seven", fingerprint, 7);
    EXPECT_FALSE(store.entries.contains("zero"));
}

TEST_F(CooldownsTest, ACooldownHoldsOnlyForItsOwnSignInAndUntilItEnds) {
    Cooldowns store = load();
    const auto first = fingerprint_from(1);
    const auto second = fingerprint_from(2);

    record_cooldown(store, "k", first, 600);
    record_cooldown(store, "k", first, 60); // the same sign-in keeps the later end
    EXPECT_EQ(active_cooldown_until(store, "k", first), kNow + 600'000);
    EXPECT_FALSE(active_cooldown_until(store, "k", second));
    EXPECT_FALSE(active_cooldown_until(store, "other", first));

    clock.advance(std::chrono::milliseconds(599'999));
    EXPECT_EQ(active_cooldown_until(store, "k", first), kNow + 600'000);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(active_cooldown_until(store, "k", first));

    clock.set_ms(kNow);
    record_cooldown(store, "k", first, 600);
    record_cooldown(store, "k", second, 60); // another sign-in replaces it
    EXPECT_EQ(active_cooldown_until(store, "k", second), kNow + 60'000);
    EXPECT_FALSE(active_cooldown_until(store, "k", first));
}

TEST_F(CooldownsTest, AFullStoreRecordsNoNewKey) {
    Cooldowns store = load();
    for (int i = 0; i < 64; ++i) {
        record_cooldown(store, fmt::format("k{:02}", i), fingerprint_from(1), 600);
    }
    std::filesystem::remove(path);

    record_cooldown(store, "new", fingerprint_from(1), 600);
    EXPECT_FALSE(store.entries.contains("new"));
    EXPECT_FALSE(std::filesystem::exists(path)); // nothing written

    record_cooldown(store, "k07", fingerprint_from(1), 900);
    EXPECT_EQ(store.entries.at("k07").until, kNow + 900'000);
    EXPECT_EQ(load().entries, store.entries);
}

TEST_F(CooldownsTest, ForgetWritesOnlyWhenItRemovedSomething) {
    Cooldowns store = load();
    record_cooldown(store, "token:codex", fingerprint_from(1), 600);
    record_cooldown(store, "token:cursor", fingerprint_from(1), 600);

    forget_cooldown(store, "token:codex");
    EXPECT_EQ(read_file(path),
              file_text({entry_text("token:cursor", kNow + 600'000,
                                    store.entries.at("token:cursor").credential)}));

    std::filesystem::remove(path);
    forget_cooldown(store, "token:codex");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(CooldownsTest, TheTwoStoresKeepTheirOwnFiles) {
    const auto additional_path = dir / ("cache/" + std::string(kAdditionalCooldownsFileName));
    Cooldowns core = load();
    Cooldowns additional = load_cooldowns(additional_path, clock);

    record_cooldown(core, "token:codex", kTokenFingerprint, 60);
    record_cooldown(additional, "openrouter", kTokenFingerprint, 90);

    EXPECT_EQ(read_file(path),
              file_text({entry_text("token:codex", kNow + 60'000, kTokenFingerprintDigestHex)}));
    EXPECT_EQ(read_file(additional_path),
              file_text({entry_text("openrouter", kNow + 90'000, kTokenFingerprintDigestHex)}));
}

TEST_F(CooldownsTest, WithoutACacheFolderEverythingStaysInMemory) {
    Cooldowns store = load_cooldowns(std::nullopt, clock);
    record_cooldown(store, "k", fingerprint_from(1), 60);
    EXPECT_EQ(active_cooldown_until(store, "k", fingerprint_from(1)), kNow + 60'000);
    forget_cooldown(store, "k");
    EXPECT_TRUE(store.entries.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(CooldownsTest, AFailedWriteKeepsTheStoreAndLeavesNoTemporaryFile) {
    std::filesystem::create_directories(path / "occupied");
    Cooldowns store = load();
    record_cooldown(store, "k", fingerprint_from(1), 60);
    EXPECT_EQ(active_cooldown_until(store, "k", fingerprint_from(1)), kNow + 60'000);
    EXPECT_EQ(file_names_in(path.parent_path()),
              std::vector<std::string>{std::string(kCoreCooldownsFileName)});
}

} // namespace
} // namespace tessaline
