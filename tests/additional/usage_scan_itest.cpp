// The shared scanning of local usage records: folder listings and tree walks within their
// bounds, JSON-lines reading within its budgets, de-duplication and the local-day window.

#include "additional/local/usage_scan.h"
#include "additional/local_test_support.h"
#include "support/hash.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace tessaline {
namespace {

using testing::kDayMs;
using testing::TempDir;
using testing::use_time_zone;
using testing::write_file;
namespace fs = std::filesystem;

// A fixed moment in mid-afternoon keeps the day arithmetic repeatable, and records a second
// earlier still fall on the same UTC day.
constexpr std::int64_t kNow = 1'750'000'000'000; // 2025-06-15T15:06:40Z

// The time zone belongs to the whole process, so it is set to UTC before each test and put back
// afterwards; otherwise a test that picks another zone would shift the days of the next one.
class UsageScanTest : public ::testing::Test {
protected:
    void SetUp() override { use_time_zone("UTC"); }
    void TearDown() override { use_time_zone("UTC"); }
    TempDir dir_;
};

// A line parser over {"id", "t", "n"}; a line with "bad" cannot be read.
std::optional<std::vector<LocalUsageRecord>> simple_parser(const nlohmann::json& value) {
    // No value means the line is unreadable, which marks the totals as partial.
    if (value.contains("bad")) {
        return std::nullopt;
    }
    // An empty list means the line was understood but holds no usage, so the totals stay complete.
    if (!value.contains("id")) {
        return std::vector<LocalUsageRecord>{};
    }
    // In order: the id used to spot repeats, the time in milliseconds and the token count.
    return std::vector<LocalUsageRecord>{{value["id"].get<std::string>(),
                                          value["t"].get<std::int64_t>(),
                                          value["n"].get<std::uint64_t>()}};
}

std::string record_line(std::string_view id, std::int64_t t, std::uint64_t n) {
    return nlohmann::json{{"id", id}, {"t", t}, {"n", n}}.dump() + "\n";
}

// Runs one file through the whole reader. A failed read is reported here and yields empty totals,
// so the caller's own checks still run. The error is streamed only when the expectation fails,
// which matters because error() may not be called on a result that holds a value.
LocalUsageTotals read_text(const fs::path& file, const std::string& text, std::int64_t now = kNow) {
    write_file(file, text);
    auto totals = read_jsonl_usage({file}, simple_parser, now);
    EXPECT_TRUE(totals) << totals.error();
    return totals.value_or(LocalUsageTotals{});
}

TEST_F(UsageScanTest, FlatFolderHoldsAtMostAThousandEntriesOfAnyKind) {
    for (int entries : {1'000, 1'001}) {
        SCOPED_TRACE(entries);
        // A new folder for each round, so that the files of the first don't count in the second.
        TempDir dir;
        write_file(dir.path() / "a.jsonl", "");
        // Starts at 1 because a.jsonl is already the first entry. With 1,001 entries the listing
        // is refused although just one of them is a usage file: the bound is on entries looked at,
        // not on matches.
        for (int i = 1; i < entries; ++i) {
            write_file(dir.path() / ("other" + std::to_string(i) + ".txt"), "");
        }
        auto files = list_usage_files(dir.path(), "jsonl");
        if (entries == 1'000) {
            ASSERT_TRUE(files) << files.error();
            EXPECT_EQ(*files, std::vector<fs::path>{dir.path() / "a.jsonl"});
        } else {
            ASSERT_FALSE(files);
            EXPECT_EQ(files.error(), "There are too many local usage files to read safely.");
        }
    }
}

TEST_F(UsageScanTest, FlatFolderKeepsExactExtensionsOfRegularFilesInPathOrder) {
    const fs::path folder = dir_.path() / "usage";
    // Written out of order to show the sorting. ".jsonl" is left out because a leading dot starts
    // a file name, not an extension; the others fail on case or on a different last extension.
    for (const char* name : {"b.jsonl", "a.jsonl", ".jsonl", "c.JSONL", "d.jsonl.bak"}) {
        write_file(folder / name, "");
    }
    // A folder and a link with the right extension are passed over, even though the link leads to
    // a regular file.
    fs::create_directory(folder / "e.jsonl");
    fs::create_symlink(folder / "a.jsonl", folder / "f.jsonl");
    auto files = list_usage_files(folder, "jsonl");
    ASSERT_TRUE(files) << files.error();
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ(*files, (std::vector<fs::path>{folder / "a.jsonl", folder / "b.jsonl"}));

    const auto missing = list_usage_files(dir_.path() / "missing", "jsonl");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(),
              "No readable local usage directory was found. Open the provider and record some "
              "usage first.");
    // A folder that exists without a matching file gets a different message from a missing folder.
    write_file(dir_.path() / "empty/x.txt", "");
    const auto empty = list_usage_files(dir_.path() / "empty", "jsonl");
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error(),
              "No supported local usage files were found. Open the provider and record some usage "
              "first.");
}

TEST_F(UsageScanTest, SessionTreeIsReadDownToEightFoldersBelowTheRoot) {
    for (int depth : {8, 9}) {
        SCOPED_TRACE(depth);
        TempDir dir;
        fs::path folder = dir.path() / "root";
        // Depth 8 builds root/d0/…/d7, the deepest folder still read. One level more fails the
        // whole scan instead of silently leaving files out.
        for (int i = 0; i < depth; ++i) {
            folder /= "d" + std::to_string(i);
        }
        write_file(folder / "s.jsonl", "");
        auto files = list_session_files(dir.path() / "root");
        if (depth == 8) {
            ASSERT_TRUE(files) << files.error();
            EXPECT_EQ(*files, std::vector<fs::path>{folder / "s.jsonl"});
        } else {
            ASSERT_FALSE(files);
            EXPECT_EQ(files.error(), "The local session directory nesting exceeds the scan limit.");
        }
    }
}

TEST_F(UsageScanTest, SessionTreeFollowsNoLinksAndSortsComponentWise) {
    const fs::path root = dir_.path() / "root";
    write_file(root / "a/z.jsonl", "");
    write_file(root / "a.b/y.jsonl", "");
    write_file(root / "top.jsonl", "");
    write_file(dir_.path() / "outside/x.jsonl", "");
    // One link leads to a folder outside the root and the other to a file already in the tree.
    // Following them would read foreign files or list top.jsonl twice.
    fs::create_directory_symlink(dir_.path() / "outside", root / "linked");
    fs::create_symlink(root / "top.jsonl", root / "link.jsonl");
    auto files = list_session_files(root);
    ASSERT_TRUE(files) << files.error();
    // Paths compare by component: "a" sorts before "a.b", so a/z.jsonl comes first. Compared as
    // plain text the order would flip, since '.' sorts before '/'.
    EXPECT_EQ(*files, (std::vector<fs::path>{root / "a/z.jsonl", root / "a.b/y.jsonl",
                                             root / "top.jsonl"}));
    const auto missing = list_session_files(dir_.path() / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "The local session directory could not be read.");
}

TEST_F(UsageScanTest, SessionTreeCollectsAtMostAThousandFiles) {
    for (int count : {1'000, 1'001}) {
        SCOPED_TRACE(count);
        TempDir dir;
        for (int i = 0; i < count; ++i) {
            write_file(dir.path() / ("s" + std::to_string(i) + ".jsonl"), "");
        }
        auto files = list_session_files(dir.path());
        if (count == 1'000) {
            // value() throws if the listing failed, so an error at exactly 1,000 files still fails
            // the test.
            EXPECT_EQ(files.value().size(), 1'000u);
        } else {
            ASSERT_FALSE(files);
            EXPECT_EQ(files.error(), "Too many local session files to scan safely.");
        }
    }
}

TEST_F(UsageScanTest, LinesOfUpToOneMebibyteAreRead) {
    const std::string head = record_line("a", kNow - 1'000, 7);
    // Padding inside the JSON line brings it, newline included, to exactly the limit.
    std::string exact = head.substr(0, head.size() - 1);
    // The spaces go right after the opening brace, where JSON ignores them. The object is 34 bytes
    // without its newline, so limit - 35 spaces bring it to limit - 1, and the newline is the last
    // byte allowed.
    exact.insert(1, std::string(kMaxUsageLineBytes - exact.size() - 1, ' '));
    exact += "\n";
    ASSERT_EQ(exact.size(), kMaxUsageLineBytes);
    // One leading space puts the line a single byte over the limit while it stays valid JSON.
    const std::string longer = " " + exact;

    auto fine = read_text(dir_.path() / "exact.jsonl", exact + record_line("b", kNow - 1'000, 1));
    EXPECT_FALSE(fine.partial);
    EXPECT_EQ(fine.total, 8u);

    auto over = read_text(dir_.path() / "over.jsonl", longer + record_line("b", kNow - 1'000, 1));
    EXPECT_TRUE(over.partial);
    EXPECT_EQ(over.total, 1u) << "the overlong line is skipped, the next one read";
}

TEST_F(UsageScanTest, BlankLinesAreSkippedQuietlyAndBadLinesMarkPartial) {
    struct Case {
        std::string text;
        bool partial;
        std::uint64_t total;
    };
    // Tells quiet lines from bad ones: blank lines and objects without usage leave the result
    // complete, while broken JSON and lines the parser refuses mark it partial. The good record
    // next to a bad line is still counted.
    const std::vector<Case> cases{
        {" \t\r\n\n" + record_line("a", kNow - 1, 5), false, 5},
        {"not json\n" + record_line("a", kNow - 1, 5), true, 5},
        {R"({"bad":1})"
         "\n" +
             record_line("a", kNow - 1, 5),
         true, 5},
        {R"({"other":1})"
         "\n",
         false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        auto totals = read_text(dir_.path() / "f.jsonl", c.text);
        EXPECT_EQ(totals.partial, c.partial);
        EXPECT_EQ(totals.total, c.total);
    }
}

TEST_F(UsageScanTest, RepeatedRecordsAddOnlyTheirIncrease) {
    const std::int64_t t = kNow - 1'000;
    // The first record adds 100, the second adds the 50 it grew by, and the third is lower than
    // the highest seen and adds nothing, giving 150. A repeat at the same time is normal, so
    // nothing is marked partial.
    auto grown =
        read_text(dir_.path() / "a.jsonl",
                  record_line("x", t, 100) + record_line("x", t, 150) + record_line("x", t, 80));
    EXPECT_EQ(grown.total, 150u);
    EXPECT_FALSE(grown.partial);

    // The same id at another time is a contradiction: its higher count is not added, and the
    // totals are marked partial.
    auto moved =
        read_text(dir_.path() / "b.jsonl", record_line("x", t, 100) + record_line("x", t - 1, 150));
    EXPECT_EQ(moved.total, 100u);
    EXPECT_TRUE(moved.partial);
}

TEST_F(UsageScanTest, WindowHoldsThirtyLocalDaysAndRefusesTheFuture) {
    const LocalDate today = local_date_of(kNow);
    // The window is today and the 29 days before it, here from 2025-05-17. Noon keeps both records
    // well away from midnight, so one falls on the first day inside and the other on the last day
    // outside.
    const std::int64_t first_day_noon = local_midnight_ms(add_days(today, -29)) + kDayMs / 2;
    const std::int64_t day_before_noon = first_day_noon - kDayMs;
    auto totals =
        read_text(dir_.path() / "w.jsonl",
                  record_line("in", first_day_noon, 10) + record_line("out", day_before_noon, 20) +
                      record_line("future", kNow + 1, 40) + record_line("now", kNow, 1));
    // Only 10 + 1 adds up to 11: the older day is outside the window, and a record one millisecond
    // ahead of now is refused while one at exactly now is taken. Three of the four still count as
    // records.
    EXPECT_EQ(totals.total, 11u);
    EXPECT_EQ(totals.records, 3u);
    EXPECT_TRUE(totals.partial);
    EXPECT_EQ(totals.days.at(add_days(today, -29)), 10u);
}

TEST_F(UsageScanTest, SumsStayBelowTwoToThe53) {
    LocalUsageTotals totals;
    // The sum may reach kMaxExactTokens - 1 but not the limit itself. Below 2^53 a double holds
    // every whole number exactly, and the amounts are handed out as floating-point values.
    EXPECT_TRUE(add_usage_to_day(totals, kNow, kMaxExactTokens - 1, kNow));
    const auto over = add_usage_to_day(totals, kNow, 1, kNow);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), AddUsageFailure::count_overflow);
    // A refused addition must leave the totals as they were, with neither the sum nor the record
    // count changed.
    EXPECT_EQ(totals.total, kMaxExactTokens - 1);
    EXPECT_EQ(totals.records, 1u);
}

TEST_F(UsageScanTest, LocalDayUsesTheOffsetInForceAtTheRecord) {
    use_time_zone("Europe/Berlin");
    // 2025-03-30: clocks go from 02:00 CET to 03:00 CEST. Now is noon CEST (UTC+2).
    const std::int64_t now = 1'743'328'800'000; // 2025-03-30T10:00:00Z
    // 2025-03-29T23:30Z is 00:30 CET on the 30th (today); read with today's offset (+2) it
    // would also be the 30th, so add one an hour earlier: 22:30Z is 23:30 CET on the 29th,
    // which the current offset would wrongly place at 00:30 on the 30th.
    const std::int64_t just_after_midnight = 1'743'291'000'000;  // 2025-03-29T23:30:00Z
    const std::int64_t just_before_midnight = 1'743'287'400'000; // 2025-03-29T22:30:00Z
    auto totals = read_text(
        dir_.path() / "dst.jsonl",
        record_line("a", just_after_midnight, 5) + record_line("b", just_before_midnight, 7), now);
    // The amounts come in a fixed order, and the 30-day one includes the two days before it: 5 + 7
    // = 12. The same now is passed to reading and labelling, so both agree on which day is today.
    const auto amounts = local_usage_amounts(totals, now);
    ASSERT_EQ(amounts.size(), 3u);
    EXPECT_EQ(amounts[0].label, "Today");
    EXPECT_EQ(amounts[0].value, 5.0);
    EXPECT_EQ(amounts[1].label, "Yesterday");
    EXPECT_EQ(amounts[1].value, 7.0);
    EXPECT_EQ(amounts[2].label, "Last 30 days");
    EXPECT_EQ(amounts[2].value, 12.0);
    EXPECT_EQ(amounts[2].unit, "tokens");
    EXPECT_FALSE(amounts[2].currency);
}

TEST_F(UsageScanTest, NoReadableFileFails) {
    // With no file readable at all the result is an error, not empty totals that would look like
    // zero usage.
    const auto none = read_jsonl_usage({dir_.path() / "gone.jsonl"}, simple_parser, kNow);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "No local usage files could be read.");
}

} // namespace
} // namespace tessaline
