/*
 * Runs whole history scans over log trees built in a temporary folder and checks the reply: which
 * files are found, which records count, how duplicates merge and what is marked partial. A test
 * writes logs with chosen write times, scans with a fixed clock and looks at the days and models
 * that come back. The cache lives on between the scans of a test, so replacing it is how a test
 * plays a newly started program, with or without the extract files on disk. The last tests call
 * the folder walk and the trimming of the extract folder directly.
 */
#include "history/scan.h"

#include "fixtures/fake_clock.h"
#include "fixtures/temp_dir.h"
#include "history/extract_folder.h"
#include "history/log_walk.h"
#include "history/usage_history.h"
#include "history_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace tessaline {
namespace {

using testing::claude_line;
using testing::ClaudeUsage;
using testing::codex_tokens_line;
using testing::codex_turn_line;
using testing::kDayMs;
using testing::kHourMs;
using testing::kNowMs;

// Holds one temporary tree with the log roots of both tools and the extract folder beside them;
// the log roots come into being only when a test writes to them, so a test can also scan without
// any.
class Scan : public testing::UtcTest {
protected:
    void SetUp() override {
        testing::UtcTest::SetUp();
        std::filesystem::create_directories(extracts());
    }

    std::filesystem::path projects() const { return temp_.path() / "claude" / "projects"; }
    std::filesystem::path sessions() const { return temp_.path() / "codex" / "sessions"; }
    std::filesystem::path archived() const { return temp_.path() / "codex" / "archived_sessions"; }
    std::filesystem::path extracts() const { return temp_.path() / "extracts"; }

    // The write time is set after the content, since writing would move it to the present. It
    // matters because logs are taken newest first and a scan leaves out those last written before
    // its window.
    std::filesystem::path log(const std::filesystem::path& path, const std::string& content,
                              std::int64_t mtime_ms = kNowMs - kHourMs) {
        testing::write_file(path, content);
        testing::set_mtime(path, mtime_ms);
        return path;
    }

    // Each call goes through the same `cache_`, so a second scan can be answered from memory. A
    // test that needs the logs or the extract files read again has to put in a new cache first.
    UsageHistory scan(CoreProvider provider, std::uint32_t days = 30, unsigned threads = 1,
                      std::uint64_t read_budget = ScanOptions{}.read_budget) {
        const std::vector<std::filesystem::path> roots = provider == CoreProvider::Claude
                                                             ? std::vector{projects()}
                                                             : std::vector{sessions(), archived()};
        ScanOptions options;
        options.extract_threads = threads;
        options.read_budget = read_budget;
        return scan_history_logs(provider, roots, local_date_of(clock_.now_ms()), days, cache_,
                                 clock_, options);
    }

    // The row is a reference into `history`, so with a temporary reply it may be used only within
    // the same expression. A missing day throws, which keeps a wrong window from passing as a day
    // of zeros.
    static const HistoryDay& day(const UsageHistory& history, std::int64_t ms) {
        const std::string date = testing::date_text(ms);
        for (const auto& row : history.days) {
            if (row.date == date) {
                return row;
            }
        }
        throw std::runtime_error("no day " + date);
    }

    // Keeps the order of the reply, which the tests of the sorting rely on.
    static std::vector<std::string> model_names(const UsageHistory& history) {
        std::vector<std::string> names;
        for (const auto& model : history.models) {
            names.push_back(model.name);
        }
        return names;
    }

    // Must be declared before `cache_`, whose initialiser already asks this folder for the path of
    // the extracts.
    testing::TempDir temp_;
    testing::FakeClock clock_{kNowMs};
    std::shared_ptr<ExtractCache> cache_ = std::make_shared<ExtractCache>(extracts());
};

TEST_F(Scan, WithoutLogFoldersNothingIsAvailable) {
    const auto history = scan(CoreProvider::Codex, 90);
    EXPECT_FALSE(history.available);
    EXPECT_FALSE(history.partial);
    // The window is filled with empty days even when there is nothing to read: 14 days of March,
    // 30 of April, 31 of May and 15 of June make the 90.
    EXPECT_EQ(history.days.size(), 90U);
    EXPECT_EQ(history.days.back().date, "2026-06-15");
    EXPECT_EQ(history.days.front().date, "2026-03-18");
    EXPECT_EQ(history.coverage_start, std::nullopt);
    EXPECT_EQ(history.rate_table_date, "2026-11-30");
    EXPECT_EQ(history.today, "2026-06-15");
    EXPECT_EQ(history.scanned_at, kNowMs);
}

TEST_F(Scan, ArchivedCodexSessionsAloneAreRead) {
    log(archived() / "rollout-a.jsonl",
        codex_turn_line("gpt-5") + codex_tokens_line(kNowMs - kHourMs, 100, 0, 10));
    const auto history = scan(CoreProvider::Codex);
    EXPECT_TRUE(history.available);
    EXPECT_EQ(history.record_count, 1U);
    // The 100 input and 10 output tokens; the missing sessions folder beside the archive does no
    // harm.
    EXPECT_EQ(history.days.back().total_tokens, 110U);
}

// The newer file is read first, so the shared report counts under gpt-5 and its copy in the older
// file is dropped together with gpt-5.1.
TEST_F(Scan, ACodexReportInTwoFilesCountsOnceFromTheNewerFile) {
    const auto report = codex_tokens_line(kNowMs - 2 * kHourMs, 100, 0, 10);
    log(sessions() / "2026/06/15/older.jsonl", codex_turn_line("gpt-5.1") + report,
        kNowMs - 2 * kHourMs);
    log(sessions() / "2026/06/15/newer.jsonl",
        codex_turn_line("gpt-5") + report + codex_tokens_line(kNowMs - kHourMs, 150, 0, 20));
    const auto history = scan(CoreProvider::Codex);
    EXPECT_EQ(history.record_count, 2U);
    EXPECT_EQ(model_names(history), std::vector<std::string>{"gpt-5"});
    // Codex reports carry running totals: the first counts 110 and the second only what it adds,
    // 50 input and 10 output, which makes 170 and not 280.
    EXPECT_EQ(history.days.back().total_tokens, 170U);
    EXPECT_FALSE(history.partial);
}

// The merged message takes its day and model from the report read first, the one in the newest
// file, but its counts from the largest report. Here the totals are 100, 300 and 200, so the 300
// of the middle file land on today under model-a.
TEST_F(Scan, AClaudeMessageInThreeFilesCountsOnceWithItsLargestReport) {
    const std::int64_t today = kNowMs - kHourMs;
    const std::int64_t yesterday = today - kDayMs;
    log(projects() / "p" / "newest.jsonl", claude_line("m1", "model-a", today, {50, 50}),
        kNowMs - 1000);
    log(projects() / "p" / "middle.jsonl",
        claude_line("m1", "model-b", yesterday, {100, 200, 0, 0, 0, true}), kNowMs - 2000);
    log(projects() / "q" / "oldest.jsonl", claude_line("m1", "model-c", yesterday, {100, 100}),
        kNowMs - 3000);
    const auto history = scan(CoreProvider::Claude);
    EXPECT_EQ(history.record_count, 1U);
    EXPECT_EQ(model_names(history), std::vector<std::string>{"model-a"});
    EXPECT_EQ(day(history, today).total_tokens, 300U);
    EXPECT_EQ(day(history, today).output_tokens, 200U);
    // The day of the larger report gets nothing, or the message would be counted twice.
    EXPECT_EQ(day(history, yesterday).total_tokens, 0U);
    EXPECT_FALSE(history.partial);
}

TEST_F(Scan, FastModeOfAnyReportPricesTheMessage) {
    log(projects() / "p" / "a.jsonl",
        claude_line("m1", "claude-opus-4-8", kNowMs - kHourMs, {1'000'000, 0}), kNowMs - 1000);
    log(projects() / "p" / "b.jsonl",
        claude_line("m1", "claude-opus-4-8", kNowMs - kHourMs, {1'000'000, 0, 0, 0, 0, true}),
        kNowMs - 2000);
    const auto history = scan(CoreProvider::Claude);
    // The two reports have equal counts and only the one read second is fast. The flag is taken
    // over all the same, and 1,000,000 input tokens cost 10 where the standard price is 5.
    EXPECT_DOUBLE_EQ(*history.days.back().estimated_cost_usd, 10.0);
}

TEST_F(Scan, AFastReportInTheNewerFileKeepsTheMessageFastWhenAnOlderOneIsLarger) {
    // Read newest first: the fast report comes first, the larger standard one after it.
    log(projects() / "p" / "newest.jsonl",
        claude_line("m1", "claude-opus-4-8", kNowMs - kHourMs, {500'000, 0, 0, 0, 0, true}),
        kNowMs - 1000);
    log(projects() / "p" / "middle.jsonl",
        claude_line("m1", "claude-opus-4-8", kNowMs - kHourMs, {1'000'000, 0}), kNowMs - 2000);
    log(projects() / "q" / "oldest.jsonl",
        claude_line("m1", "claude-opus-4-8", kNowMs - kHourMs, {200'000, 0}), kNowMs - 3000);
    for (const unsigned threads : {1U, 3U}) {
        // A fresh cache without a folder makes the second round read and merge the logs itself;
        // otherwise the three threads would find the extracts of the first round in memory.
        cache_ = std::make_shared<ExtractCache>(std::nullopt);
        const auto history = scan(CoreProvider::Claude, 30, threads);
        EXPECT_EQ(history.record_count, 1U) << threads;
        // The larger report replaces the counts but not the fast flag of the first one, and the
        // smaller one after it changes neither.
        EXPECT_EQ(history.days.back().input_tokens, 1'000'000U) << threads;
        EXPECT_DOUBLE_EQ(*history.days.back().estimated_cost_usd, 10.0)
            << threads << " threads: twice the standard price of the largest report";
    }
}

// Without an id a record could not be told from its own copies in other files, so it is left out
// and the reply says that something is missing.
TEST_F(Scan, ARecordWithoutMessageIdIsNotCountedAndMarksPartial) {
    log(projects() / "p" / "a.jsonl",
        R"({"type":"assistant","timestamp":"2026-06-15T11:00:00Z","message":{"model":"x","usage":{"input_tokens":1,"output_tokens":1}}})"
        "\n" +
            claude_line("m1", "x", kNowMs - kHourMs, {1, 1}));
    const auto history = scan(CoreProvider::Claude);
    EXPECT_EQ(history.record_count, 1U);
    EXPECT_TRUE(history.partial);
}

TEST_F(Scan, AFileKnownToBeIncompleteMarksTheReplyPartial) {
    log(projects() / "p" / "a.jsonl", claude_line("m1", "x", kNowMs - kHourMs, {1, 1}));
    log(projects() / "p" / "b.jsonl", R"({"type":"cost-state","timestamp":"2026-06-15T11:00:00Z"})"
                                      "\n" +
                                          claude_line("m2", "x", kNowMs - kHourMs, {1, 1}));
    for (const unsigned threads : {1U, 3U}) {
        // The same folder again, on purpose: the second round can find the extract files of the
        // first, and the mark of an incomplete file has to hold there as well as when the log is
        // read.
        cache_ = std::make_shared<ExtractCache>(extracts());
        const auto history = scan(CoreProvider::Claude, 30, threads);
        // The mark does not cost the file its records: m2 is counted next to m1.
        EXPECT_EQ(history.record_count, 2U) << threads;
        EXPECT_TRUE(history.partial) << threads;
    }
}

TEST_F(Scan, OneMessageOnTwoLocalDaysCountsOnceOnTheDayReadFirst) {
    const std::int64_t late = kNowMs - kDayMs - 600'000; // 2026-06-14 11:50
    // The second report is larger, 15 tokens against 11, but a day later. Its counts are taken and
    // the day of the first stays, so 2026-06-14 shows 15, not 11 and not the sum of 26.
    log(projects() / "p" / "a.jsonl",
        claude_line("m1", "x", late, {10, 1}) + claude_line("m1", "x", late + kDayMs, {10, 5}));
    const auto history = scan(CoreProvider::Claude);
    EXPECT_EQ(history.record_count, 1U);
    EXPECT_EQ(day(history, late).total_tokens, 15U);
}

TEST_F(Scan, RecordsBeforeTheWindowAreIgnoredQuietly) {
    // Exactly 30 days back is one day too early, because today is one of the 30 days; the first
    // row is therefore the day after this one.
    const std::int64_t before = kNowMs - 30 * kDayMs;
    log(projects() / "p" / "a.jsonl", claude_line("m0", "x", before, {10, 1}) +
                                          claude_line("m1", "x", kNowMs - kHourMs, {10, 1}));
    const auto history = scan(CoreProvider::Claude);
    EXPECT_EQ(history.record_count, 1U);
    // A record outside the window is not missing from the reply, so it must not mark it partial.
    EXPECT_FALSE(history.partial);
    EXPECT_EQ(history.days.front().date, testing::date_text(before + kDayMs));
}

// Three states of a day's cost are kept apart: unknown before the first day with records or when
// nothing on the day has a price, zero on a day without usage after that, and the sum of the
// priced part on a mixed day.
TEST_F(Scan, CostIsUnknownBeforeTheFirstDayAndForDaysWithoutPrices) {
    const std::int64_t first = kNowMs - 5 * kDayMs;
    const std::int64_t unpriced = kNowMs - 2 * kDayMs;
    log(projects() / "p" / "a.jsonl",
        claude_line("m1", "claude-sonnet-4-5", first, {1'000'000, 0}) +
            claude_line("m2", "Zeta", unpriced, {3, 1}) +
            claude_line("m3", "alpha", unpriced, {5, 0}) +
            claude_line("m4", "alpha", kNowMs - kHourMs, {1, 0}) +
            claude_line("m5", "claude-sonnet-4-5", kNowMs - kHourMs, {1'000'000, 0}));
    const auto history = scan(CoreProvider::Claude);
    EXPECT_EQ(history.coverage_start, testing::date_text(first));
    EXPECT_EQ(day(history, first - kDayMs).estimated_cost_usd, std::nullopt);
    EXPECT_DOUBLE_EQ(*day(history, first).estimated_cost_usd, 3.0);
    // A day without records after the first covered one: the cost is known and is zero, unlike the
    // day before coverage starts.
    EXPECT_EQ(day(history, first + kDayMs).estimated_cost_usd, 0.0);
    const auto& mixed = day(history, unpriced);
    EXPECT_EQ(mixed.estimated_cost_usd, std::nullopt);
    // Zeta has 3 + 1 tokens and alpha 5, both without a price.
    EXPECT_EQ(mixed.unpriced_tokens, 9U);
    EXPECT_EQ(mixed.unpriced_models,
              (std::map<std::string, std::uint64_t, std::less<>>{{"Zeta", 4}, {"alpha", 5}}));
    EXPECT_DOUBLE_EQ(*history.days.back().estimated_cost_usd, 3.0) << "priced part only";
    EXPECT_EQ(history.days.back().unpriced_tokens, 1U);
    // Ordered by total over the window, largest first: 2,000,000, then 5 + 1 for alpha, then 4 for
    // Zeta.
    EXPECT_EQ(model_names(history),
              (std::vector<std::string>{"claude-sonnet-4-5", "alpha", "Zeta"}));
}

// Model a leads with 3 tokens. The others have 2 each, and among them the upper-case B precedes b,
// as its byte is smaller, and b precedes ba.
TEST_F(Scan, ModelsWithEqualTotalsAreInByteOrder) {
    log(projects() / "p" / "a.jsonl", claude_line("1", "b", kNowMs - kHourMs, {1, 1}) +
                                          claude_line("2", "B", kNowMs - kHourMs, {1, 1}) +
                                          claude_line("3", "ba", kNowMs - kHourMs, {1, 1}) +
                                          claude_line("4", "a", kNowMs - kHourMs, {1, 2}));
    EXPECT_EQ(model_names(scan(CoreProvider::Claude)),
              (std::vector<std::string>{"a", "B", "b", "ba"}));
}

TEST_F(Scan, FilesOlderThanTheWindowAreNeverRead) {
    // Its records fall inside the window, so reading it would show.
    log(projects() / "p" / "stale.jsonl", claude_line("m1", "x", kNowMs - kHourMs, {1, 1}),
        kNowMs - 40 * kDayMs);
    const auto history = scan(CoreProvider::Claude, 30);
    EXPECT_EQ(history.record_count, 0U);
    EXPECT_FALSE(history.partial);
    // The wider window reaches past the write time 40 days ago. The same file now counts, which
    // shows that its age alone kept it out before.
    EXPECT_EQ(scan(CoreProvider::Claude, 90).record_count, 1U);
}

TEST_F(Scan, SymbolicLinksBelowTheRootAreIgnored) {
    const auto real =
        log(temp_.path() / "outside" / "a.jsonl", claude_line("m1", "x", kNowMs - kHourMs, {1, 1}));
    std::filesystem::create_directories(projects());
    std::filesystem::create_symlink(real, projects() / "link.jsonl");
    std::filesystem::create_directory_symlink(real.parent_path(), projects() / "linked-folder");
    auto history = scan(CoreProvider::Claude);
    EXPECT_EQ(history.record_count, 0U);
    // A link that is passed over is not a loss, so the reply stays complete.
    EXPECT_FALSE(history.partial);

    // The root itself may be a link.
    std::filesystem::remove_all(projects());
    // Removing the folder deleted the links in it and not their targets, so the log outside is
    // still there to be found through the new root.
    std::filesystem::create_directory_symlink(real.parent_path(), projects());
    EXPECT_EQ(scan(CoreProvider::Claude).record_count, 1U);
}

TEST_F(Scan, OnlyJsonlFilesAreCandidates) {
    // Each file holds the same message, so the last count could not tell which of them was read;
    // the zero before it is what rules out the first four names.
    const auto line = claude_line("m1", "x", kNowMs - kHourMs, {1, 1});
    log(projects() / "a.json", line);
    log(projects() / ".jsonl", line);
    log(projects() / "b.JSONL", line);
    log(projects() / "c.jsonl.bak", line);
    // The ending has to be exactly `.jsonl`, in lower case, at the very end and after a name of
    // its own.
    EXPECT_EQ(scan(CoreProvider::Claude).record_count, 0U);
    log(projects() / "d.x.jsonl", line);
    EXPECT_EQ(scan(CoreProvider::Claude).record_count, 1U);
}

TEST_F(Scan, KeepsTheNewest2000FilesAndSaysWhenItDroppedOlderOnes) {
    for (int i = 0; i < 2'000; ++i) {
        // Each file is a millisecond newer than the one before and has its own message, so the
        // record count is also the number of files read.
        log(projects() / "p" / fmt::format("{:04}.jsonl", i),
            claude_line(fmt::format("m{}", i), "recent", kNowMs - kHourMs, {1, 1}),
            kNowMs - 10'000 + i);
    }
    auto history = scan(CoreProvider::Claude);
    EXPECT_EQ(history.record_count, 2'000U);
    EXPECT_FALSE(history.partial);

    log(projects() / "p" / "oldest.jsonl", claude_line("old", "oldest", kNowMs - kHourMs, {1, 1}),
        kNowMs - 20'000);
    history = scan(CoreProvider::Claude);
    EXPECT_EQ(history.record_count, 2'000U);
    // The count alone would be 2,000 whichever file was dropped; the missing model shows that it
    // was the oldest one.
    EXPECT_EQ(model_names(history), std::vector<std::string>{"recent"});
    EXPECT_TRUE(history.partial);
}

// Compares serialised replies, so a difference in any field that is written out shows, not just
// one in the sums.
TEST_F(Scan, GivesTheSameReplyWhateverTheNumberOfThreads) {
    for (int i = 0; i < 150; ++i) {
        std::string text = codex_turn_line(i % 3 == 0 ? "gpt-5" : "gpt-5.4");
        for (int j = 0; j < 20; ++j) {
            text += codex_tokens_line(kNowMs - (i % 20) * kDayMs - j * 1000, 1'000 * (j + 1) + i,
                                      100 * j, 10 * j + i);
        }
        // The write times do not follow the numbers: r4 is 8 seconds old and r5 only 5. The
        // reading order thus differs from the order in which the files were made.
        log(sessions() / fmt::format("{}/r{}.jsonl", i % 7, i), text,
            kNowMs - i * 1000 - (i % 5) * 1000);
    }
    // A log whose only report lies a day ahead of the clock and has no turn line before it; the
    // runs have to agree on such input too.
    log(sessions() / "broken.jsonl", codex_tokens_line(kNowMs + kDayMs, 1, 0, 1));
    const auto single = serialize_usage_history(scan(CoreProvider::Codex, 30, 1));
    // With a new cache and no folder the four threads must read the logs themselves. The scan
    // after it keeps this cache and so tests the answer from memory.
    cache_ = std::make_shared<ExtractCache>(std::nullopt);
    EXPECT_EQ(serialize_usage_history(scan(CoreProvider::Codex, 30, 4)), single);
    EXPECT_EQ(serialize_usage_history(scan(CoreProvider::Codex, 30, 3)), single) << "from memory";
}

// The bytes this process has read so far, from the kernel's count of its read calls.
std::uint64_t bytes_read_by_process() {
    // `rchar` counts the bytes handed out by read calls even when they come from the page cache,
    // so logs written a moment ago are counted when they are read. It includes the reading of this
    // file itself.
    std::ifstream io("/proc/self/io");
    std::string name;
    std::uint64_t value = 0;
    while (io >> name >> value) {
        if (name == "rchar:") {
            return value;
        }
    }
    throw std::runtime_error("no rchar in /proc/self/io");
}

// Watches two things at once: that the reply does not depend on the threads, and that threads
// reading ahead do not read much more than the budget allows.
TEST_F(Scan, AReadBudgetThatRunsOutCutsTheOldestLogsWhateverTheNumberOfThreads) {
    std::uint64_t budget = 0;
    std::uint64_t largest = 0;
    constexpr int kLogs = 30;
    for (int i = 0; i < kLogs; ++i) {
        std::string text;
        for (int j = 0; j < 10; ++j) {
            text += claude_line(fmt::format("m{}-{}", i, j), "claude-sonnet-4-5",
                                kNowMs - i * kHourMs - j * 1000, {100, 10});
        }
        // Newest first: the budget takes the first eight logs and half of the ninth.
        if (i < 8) {
            // The sizes are summed from the actual text, because the number of digits in the ids
            // changes the length of a log.
            budget += text.size();
        } else if (i == 8) {
            budget += text.size() / 2;
        }
        largest = std::max<std::uint64_t>(largest, text.size());
        log(projects() / "p" / fmt::format("{}.jsonl", i), text, kNowMs - i * 1000);
    }
    // Filled by the one-thread round, which then compares with itself; the later rounds are
    // measured against it.
    std::optional<std::string> single;
    for (const unsigned threads : {1U, 2U, 4U}) {
        SCOPED_TRACE(fmt::format("{} threads", threads));
        // Without a new cache the later rounds would find extracts in memory and hardly touch the
        // logs, and neither the budget nor the count of bytes would be tested.
        cache_ = std::make_shared<ExtractCache>(std::nullopt);
        const std::uint64_t before = bytes_read_by_process();
        const auto history = scan(CoreProvider::Claude, 30, threads, budget);
        // The budget, the log it runs out in read once more, a byte of each log it does not
        // reach to see that it holds more, and the kernel's count read once.
        EXPECT_LE(bytes_read_by_process() - before, budget + 2 * largest + kLogs + 4096);
        EXPECT_TRUE(history.partial);
        // Eight whole logs give 80 records. The ninth is cut in the middle, so it must add some of
        // its ten but not all of them.
        EXPECT_GT(history.record_count, 80U);
        EXPECT_LT(history.record_count, 90U);
        if (!single) {
            single = serialize_usage_history(history);
        }
        EXPECT_EQ(serialize_usage_history(history), *single);
    }
}

TEST_F(Scan, ASecondProgramGivesTheSameReplyFromTheExtractFiles) {
    // One message on each of 20 days with different output counts, so that an extract assigned to
    // the wrong log would show in the reply.
    for (int i = 0; i < 20; ++i) {
        log(projects() / "p" / fmt::format("{}.jsonl", i),
            claude_line(fmt::format("m{}", i), "claude-sonnet-4-5", kNowMs - i * kDayMs,
                        {100, 10 + static_cast<std::uint64_t>(i)}),
            kNowMs - i * 1000);
    }
    const auto first = serialize_usage_history(scan(CoreProvider::Claude));
    // Same sizes and times, other bytes: only the extract files can still answer.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(projects())) {
        if (entry.is_regular_file()) {
            // Taken before the file is overwritten, since writing changes the time that has to be
            // put back.
            struct stat info {};
            ::stat(entry.path().c_str(), &info);
            // Blank lines hold no records: if a log were read again, its day would come out empty
            // and the reply would differ.
            testing::write_file(entry.path(),
                                std::string(static_cast<std::size_t>(info.st_size), '\n'));
            // Access and write time are both set, to the nanosecond, so nothing about the file's
            // size or time gives the change away.
            timespec times[2] = {info.st_mtim, info.st_mtim};
            ::utimensat(AT_FDCWD, entry.path().c_str(), times, 0);
        }
    }
    // Stands for the second program: the memory of the first is gone and only its folder is left.
    cache_ = std::make_shared<ExtractCache>(extracts());
    EXPECT_EQ(serialize_usage_history(scan(CoreProvider::Claude)), first);
}

// Records are kept with the local day they fall on, so an extract made in one zone puts them on
// the wrong day in another. 23:30 UTC on the 14th is 01:30 on the 15th two hours further east.
TEST_F(Scan, AnotherTimeZoneReadsEveryFileAgain) {
    const std::int64_t late = kNowMs - 12 * kHourMs - 1'800'000; // 2026-06-14 23:30 UTC
    log(projects() / "p" / "a.jsonl", claude_line("m1", "x", late, {1, 1}));
    EXPECT_EQ(day(scan(CoreProvider::Claude), late).total_tokens, 2U);

    testing::use_time_zone("UTC-02"); // two hours east
    const auto moved = scan(CoreProvider::Claude);
    EXPECT_EQ(moved.today, "2026-06-15");
    EXPECT_EQ(day(moved, late).total_tokens, 2U);
    EXPECT_EQ(day(moved, late).date, "2026-06-15");
    // The cache remembers the offset its extracts were made with, in seconds east of UTC.
    EXPECT_EQ(cache_->zone, 7200);

    // A new program in the new zone does not trust the file written in the old one either.
    testing::use_time_zone("UTC");
    // This scan writes the extract file for UTC again, so that the new cache below finds one made
    // in the other zone.
    scan(CoreProvider::Claude);
    testing::use_time_zone("UTC-02");
    cache_ = std::make_shared<ExtractCache>(extracts());
    EXPECT_EQ(day(scan(CoreProvider::Claude), late).date, "2026-06-15");
}

TEST_F(Scan, ALogRewrittenInPlaceWithItsSizeIsReadAgain) {
    for (int i = 0; i < 3; ++i) {
        log(projects() / "p" / fmt::format("{}.jsonl", i),
            claude_line(fmt::format("m{}", i), "claude-sonnet-4-5", kNowMs - kHourMs, {100, 10}),
            kNowMs - kHourMs - i * 1000);
    }
    // Three messages of 110 tokens each.
    EXPECT_EQ(day(scan(CoreProvider::Claude), kNowMs).total_tokens, 330U);
    // Other counts of as many digits, written later: only the time tells the change.
    const auto rewritten = projects() / "p" / "0.jsonl";
    const auto size = std::filesystem::file_size(rewritten);
    // Only a millisecond later than before, so write times compared in whole seconds would miss
    // it. The output grows from 10 to 20, which lifts the day from 330 to 340.
    log(rewritten, claude_line("m0", "claude-sonnet-4-5", kNowMs - kHourMs, {100, 20}),
        kNowMs - kHourMs + 1);
    // The premise of the test: with another size the change would be noticed without looking at
    // the time.
    ASSERT_EQ(std::filesystem::file_size(rewritten), size);
    for (const unsigned threads : {1U, 4U}) {
        EXPECT_EQ(day(scan(CoreProvider::Claude, 30, threads), kNowMs).total_tokens, 340U)
            << threads << " threads, from memory";
        // The new cache has only the folder to go by, so the outdated extract must have been
        // replaced there and not just in memory.
        cache_ = std::make_shared<ExtractCache>(extracts());
        EXPECT_EQ(day(scan(CoreProvider::Claude, 30, threads), kNowMs).total_tokens, 340U)
            << threads << " threads, from the extract files";
    }
}

TEST_F(Scan, TheFirstScanOfAProgramAndEachScanThatWritesTrimTheExtractFolder) {
    // A sparse cache file older than any written here; two of them pass 256 MiB.
    const auto large = [&](int i) {
        // The name needs 64 hex digits to pass for an extract file; trimming leaves other names
        // alone.
        const auto path = extracts() / fmt::format("{:064x}.json", i);
        testing::write_file(path, "");
        std::filesystem::resize_file(path, 200ULL * 1024 * 1024);
        testing::set_mtime(path, kNowMs - 100 * kDayMs + i * 1000);
        return path;
    };
    log(projects() / "p" / "a.jsonl", claude_line("m1", "x", kNowMs - kHourMs, {1, 1}));
    scan(CoreProvider::Claude);
    const auto first = large(1);
    const auto second = large(2);
    cache_ = std::make_shared<ExtractCache>(extracts());
    scan(CoreProvider::Claude); // a new program, which writes nothing
    // Two files of 200 MiB are over the limit and one is under it, so removing the older is
    // enough.
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::exists(second));

    // The folder is over the limit again, but the next scan is not the first of its cache and has
    // nothing to write, so it leaves the folder as it is.
    const auto third = large(3);
    scan(CoreProvider::Claude); // nothing written since the last trimming
    EXPECT_TRUE(std::filesystem::exists(second));

    // A new log has to be written to the folder, which sets off the trimming; now the second file
    // is the oldest and goes.
    log(projects() / "p" / "b.jsonl", claude_line("m2", "x", kNowMs - kHourMs, {1, 1}));
    scan(CoreProvider::Claude);
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_TRUE(std::filesystem::exists(third));
    EXPECT_TRUE(std::filesystem::exists(
        extract_file_path(extracts(), false, projects() / "p" / "b.jsonl")));
}

// ---- The walk -------------------------------------------------------------------------------

class Walk : public Scan {
protected:
    // The files the walk keeps; `limited` when a folder or file limit cuts something.
    std::vector<std::string> collect(WalkLimits limits, bool& partial, bool limited = false) {
        // In whole seconds, 31 days back: the logs of these tests are at most about an hour old,
        // so the cutoff removes none and only the limits under test act.
        limits.cutoff = {(kNowMs - 31 * kDayMs) / 1000, 0};
        LogQueue queue;
        // Set back on each call, because a test passes the same variable several times and an
        // earlier true would otherwise stay.
        partial = false;
        collect_log_files(projects(), 0, queue, limits, partial);
        std::vector<std::string> names;
        while (!queue.empty()) {
            names.push_back(queue.top().path.filename());
            queue.pop();
        }
        // The queue gives files up in its own order. Only which files were kept is compared, so
        // both lists are sorted by name.
        std::sort(names.begin(), names.end());
        // Folders shared out over threads find the same, or give up when a folder or file limit
        // is reached: only the listing order says what those cut.
        bool shared_partial = false;
        const auto shared = collect_log_files_shared({projects()}, limits, 3, shared_partial);
        if (!limited) {
            EXPECT_TRUE(shared);
            // A failed expectation does not end the function, so the empty result has to be kept
            // from being dereferenced here.
            if (shared) {
                std::vector<std::string> shared_names;
                for (const auto& file : *shared) {
                    shared_names.push_back(file.path.filename());
                }
                std::sort(shared_names.begin(), shared_names.end());
                EXPECT_EQ(shared_names, names);
                EXPECT_EQ(shared_partial, partial);
            }
        } else {
            EXPECT_FALSE(shared);
        }
        return names;
    }
};

// The logs are empty since the walk goes by names and times, not by content. The linked folder
// would bring 1.jsonl in a second time if it were followed.
TEST_F(Walk, StopsAtItsDepthFolderAndFileLimits) {
    log(projects() / "0.jsonl", "");
    log(projects() / "a" / "1.jsonl", "");
    log(projects() / "a" / "b" / "2.jsonl", "");
    log(projects() / "a" / "b" / "c" / "3.jsonl", "");
    std::filesystem::create_directory_symlink(projects() / "a", projects() / "link");
    bool partial = false;
    EXPECT_EQ(collect({}, partial),
              (std::vector<std::string>{"0.jsonl", "1.jsonl", "2.jsonl", "3.jsonl"}));
    EXPECT_FALSE(partial);

    WalkLimits shallow;
    // The root has depth 0, so `a/b` at depth 2 is still listed and `a/b/c` is not. Depth does not
    // depend on the listing order, which is why the shared walk has to agree here.
    shallow.max_depth = 2;
    EXPECT_EQ(collect(shallow, partial),
              (std::vector<std::string>{"0.jsonl", "1.jsonl", "2.jsonl"}));
    EXPECT_TRUE(partial);

    WalkLimits few_folders;
    // The root counts as a folder: with it, `a` and `a/b` use up the three and `c` is left out.
    few_folders.max_folders = 3;
    EXPECT_EQ(collect(few_folders, partial, true),
              (std::vector<std::string>{"0.jsonl", "1.jsonl", "2.jsonl"}));
    EXPECT_TRUE(partial);

    // Past the file limit the rest of that folder is skipped; other folders go on.
    WalkLimits few_files;
    few_files.max_files = 1;
    // Only the number is checked, and the walk on several threads has to give up, as it cannot
    // tell which file comes first in listing order.
    EXPECT_EQ(collect(few_files, partial, true).size(), 1U);
    EXPECT_TRUE(partial);
}

TEST_F(Walk, DropsTheOldestPastTheKeptLimit) {
    for (int i = 0; i < 4; ++i) {
        log(projects() / fmt::format("{}.jsonl", i), "", kNowMs - 10'000 + i);
    }
    // Equal times: the smaller path counts as older.
    log(projects() / "b.jsonl", "", kNowMs - 10'000 + 1);
    WalkLimits limits;
    // Two of the five have to go: 0.jsonl is the oldest, and 1.jsonl loses the tie with b.jsonl
    // because its path is smaller. This limit depends on no listing order, so the shared walk must
    // keep the same three.
    limits.max_kept = 3;
    bool partial = false;
    EXPECT_EQ(collect(limits, partial),
              (std::vector<std::string>{"2.jsonl", "3.jsonl", "b.jsonl"}));
    EXPECT_TRUE(partial);
}

// ---- Trimming the extract folder ------------------------------------------------------------

TEST(PruneExtractFolder, KeepsTenThousandFilesAndTheNewestFirst) {
    testing::TempDir temp;
    // At 1 KiB each the files take about 10 MiB, far below the size limit, so only their number
    // can cause a removal.
    const std::string block(1024, 'x');
    for (int i = 0; i < 10'003; ++i) {
        const auto path = temp.write(fmt::format("{:064x}.json", i), block);
        testing::set_mtime(path, kNowMs - 100'000'000 + i * 1000);
    }
    // One digit short and older than the rest: if it counted as an extract file it would be the
    // first to go, and if it were merely counted, number 3 would have to go as well.
    const auto odd_name = temp.write(std::string(63, 'a') + ".json", block);
    testing::set_mtime(odd_name, 0);
    // A valid name does not make a folder an extract file; it is neither counted nor removed.
    std::filesystem::create_directory(temp / (std::string(64, 'b') + ".json"));
    prune_extract_folder(temp.path());
    // 10,003 files are three over the limit, and the three oldest are the first ones written.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(std::filesystem::exists(temp / fmt::format("{:064x}.json", i))) << i;
    }
    EXPECT_TRUE(std::filesystem::exists(temp / fmt::format("{:064x}.json", 3)));
    EXPECT_TRUE(std::filesystem::exists(odd_name));
    EXPECT_TRUE(std::filesystem::is_directory(temp / (std::string(64, 'b') + ".json")));
}

TEST(PruneExtractFolder, KeepsAtMost256MebibytesAndUpperCaseHexCounts) {
    testing::TempDir temp;
    for (int i = 0; i < 3; ++i) {
        // Sparse: the size counts, the disk is spared.
        const auto path = temp.write(fmt::format("{:064X}.json", i), "");
        std::filesystem::resize_file(path, 100ULL * 1024 * 1024);
        testing::set_mtime(path, kNowMs + i * 1000);
    }
    prune_extract_folder(temp.path());
    // 300 MiB are over the limit and the 200 left after removing the oldest are under it, so the
    // trimming stops there.
    EXPECT_FALSE(std::filesystem::exists(temp / fmt::format("{:064X}.json", 0)));
    EXPECT_TRUE(std::filesystem::exists(temp / fmt::format("{:064X}.json", 1)));
    EXPECT_TRUE(std::filesystem::exists(temp / fmt::format("{:064X}.json", 2)));
}

} // namespace
} // namespace tessaline
