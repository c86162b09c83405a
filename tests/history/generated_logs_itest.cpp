// The scan over realistic generated logs (bench/gen_logs.py, run here as a child process):
// every day's totals must equal the generator's own accounting.

#include "history/scan.h"

#include "fixtures/fake_clock.h"
#include "fixtures/temp_dir.h"
#include "history_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>

namespace tessaline {
namespace {

// The generator's logs end ten minutes before the tests' clock.
constexpr const char* kGeneratedEnd = "2026-06-15T11:50:00Z";

// Taken from the source tree given at build time, so the test does not depend on its working
// directory.
std::filesystem::path generator() {
    return std::filesystem::path(TESSALINE_SOURCE_DIR) / "bench" / "gen_logs.py";
}

// Each test gets its own generated logs. The generator writes them below data() together with
// expected.json, its own sums by kind and day, and the scans are then compared with that file or
// with each other.
class GeneratedLogs : public testing::UtcTest {
protected:
    void SetUp() override {
        testing::UtcTest::SetUp();
        // The fixed seed, end time and UTC zone keep the days in line with the fake clock. The
        // paths stand in single quotes, so they may hold spaces but no single quote. Error output
        // is not redirected and stays visible.
        const std::string command = fmt::format(
            "TZ=UTC python3 '{}' --out '{}' --size 8M --days 120 --median-kb 64 --seed 7 --end {} "
            "--jobs 2 "
            "--zstd-fraction 0.25 --archived-fraction 0.25 --non-openai-fraction 0.2 >/dev/null",
            generator().string(), data().string(), kGeneratedEnd);
        // A missing python3 also ends here with a non-zero status. After a fatal failure in SetUp,
        // GoogleTest skips the test body, so no scan runs on half-made data.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(data() / "expected.json");
        expected_ = nlohmann::json::parse(in);
        std::filesystem::create_directories(temp_.path() / "extracts");
    }

    std::filesystem::path data() const { return temp_.path() / "data"; }

    // Codex logs lie under two roots, and both are needed: without the archived one, the generated
    // share of archived sessions would be missing from the totals.
    std::vector<std::filesystem::path> roots(CoreProvider provider) const {
        const auto home = data() / "home";
        if (provider == CoreProvider::Claude) {
            return {home / ".claude" / "projects"};
        }
        return {home / ".codex" / "sessions", home / ".codex" / "archived_sessions"};
    }

    // The window ends on the fake clock's local date, not on the real one, so the result does not
    // change with the day the test runs.
    UsageHistory scan(CoreProvider provider, std::uint32_t days, unsigned threads,
                      const std::shared_ptr<ExtractCache>& cache) {
        ScanOptions options;
        options.extract_threads = threads;
        return scan_history_logs(provider, roots(provider), local_date_of(clock_.now_ms()), days,
                                 cache, clock_, options);
    }

    // Walks the days the scan reported and looks each up by date in the generator's sums.
    // Generated days outside the window are never visited, so the record total also covers the
    // window alone.
    void expect_matches_generator(const UsageHistory& history, const char* kind) {
        SCOPED_TRACE(fmt::format("{} {} days", kind, history.period_days));
        const auto& truth = expected_["by_kind"][kind];
        EXPECT_TRUE(history.available);
        EXPECT_FALSE(history.partial);
        std::uint64_t records = 0;
        std::uint64_t tokens = 0;
        for (const auto& day : history.days) {
            SCOPED_TRACE(day.date);
            tokens += day.total_tokens;
            // The generator lists no sums for a day without usage, while the scan still reports
            // that day, which must then be empty.
            if (!truth.contains(day.date)) {
                EXPECT_EQ(day.total_tokens, 0U);
                continue;
            }
            const auto& want = truth[day.date];
            records += want["records"].get<std::uint64_t>();
            EXPECT_EQ(day.input_tokens, want["input"].get<std::uint64_t>());
            EXPECT_EQ(day.cached_input_tokens, want["cached_input"].get<std::uint64_t>());
            EXPECT_EQ(day.cache_write_tokens, want["cache_write"].get<std::uint64_t>());
            EXPECT_EQ(day.output_tokens, want["output"].get<std::uint64_t>());
            EXPECT_EQ(day.total_tokens, want["total"].get<std::uint64_t>());
            std::map<std::string, std::uint64_t, std::less<>> unpriced;
            for (const auto& [model, count] : want["unpriced"].items()) {
                unpriced[model] = count.get<std::uint64_t>();
            }
            EXPECT_EQ(day.unpriced_models, unpriced);
            const double cost = want["cost_usd"].get<double>();
            // The cost is checked only where at least one token has a price. The tolerance is
            // relative above one dollar and absolute below it: a cost of 250 may differ by 2.5e-7,
            // a cost of 0.01 by 1e-9.
            if (day.total_tokens > 0 && day.total_tokens > day.unpriced_tokens) {
                ASSERT_TRUE(day.estimated_cost_usd);
                EXPECT_NEAR(*day.estimated_cost_usd, cost, 1e-9 * std::max(1.0, cost));
            }
        }
        // Guards against an empty window, in which all the comparisons above would pass without
        // testing anything.
        EXPECT_GT(records, 10U) << "the window holds data";
        EXPECT_EQ(history.record_count, records);
        // Models: largest total first, ties in byte order; together they hold every token.
        std::uint64_t model_tokens = 0;
        for (std::size_t i = 0; i < history.models.size(); ++i) {
            model_tokens += history.models[i].total_tokens;
            if (i > 0) {
                const auto& a = history.models[i - 1];
                const auto& b = history.models[i];
                // The strict comparison of names also refuses neighbours with the same name and
                // total, as a model listed twice would give.
                EXPECT_TRUE(a.total_tokens > b.total_tokens ||
                            (a.total_tokens == b.total_tokens && a.name < b.name));
            }
        }
        EXPECT_EQ(model_tokens, tokens);
    }

    testing::TempDir temp_;
    testing::FakeClock clock_{testing::kNowMs};
    nlohmann::json expected_;
};

// The logs are generated with --days 120, so the 30-day window has to leave some out while the
// 365-day one spans them all. Each window starts with an empty cache that both kinds share.
TEST_F(GeneratedLogs, DailyTotalsEqualTheGeneratorsForBothToolsAndWindows) {
    for (const std::uint32_t days : {30U, 365U}) {
        auto cache = std::make_shared<ExtractCache>(std::nullopt);
        expect_matches_generator(scan(CoreProvider::Claude, days, 1, cache), "claude");
        expect_matches_generator(scan(CoreProvider::Codex, days, 1, cache), "codex");
    }
}

// The files of an extract folder by name, with their bytes.
std::map<std::string, std::string> folder_files(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files[entry.path().filename().string()] = testing::read_file(entry.path());
    }
    return files;
}

// The one-thread scan is the reference for four threads, for memory and for the extract files.
// Both folders are kept for the second provider; since file names depend on the kind, its first
// scans still find no files of their own.
TEST_F(GeneratedLogs, ThreadsAndExtractFilesGiveByteForByteTheSameReply) {
    for (const auto provider : {CoreProvider::Claude, CoreProvider::Codex}) {
        const auto folder = temp_.path() / "extracts";
        const auto one_thread_folder = temp_.path() / "extracts-one-thread";
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(one_thread_folder);
        const auto sequential = serialize_usage_history(
            scan(provider, 365, 1, std::make_shared<ExtractCache>(one_thread_folder)));
        auto parallel_cold = std::make_shared<ExtractCache>(folder);
        EXPECT_EQ(serialize_usage_history(scan(provider, 365, 4, parallel_cold)), sequential);
        EXPECT_EQ(serialize_usage_history(scan(provider, 365, 4, parallel_cold)), sequential)
            << "from memory";
        // The threaded scans write their cache files after the reply; the end of the cache
        // waits for them. They are the files one thread writes before its reply.
        parallel_cold.reset();
        const auto written = folder_files(folder);
        EXPECT_GT(written.size(), 10U);
        // Compared inside EXPECT_TRUE, so a mismatch does not print the contents of every file.
        EXPECT_TRUE(written == folder_files(one_thread_folder));
        // A new cache on the same folder has nothing in memory, so its extracts can come only from
        // the files or from the logs.
        EXPECT_EQ(
            serialize_usage_history(scan(provider, 365, 4, std::make_shared<ExtractCache>(folder))),
            sequential)
            << "from the extract files";
        EXPECT_EQ(
            serialize_usage_history(scan(provider, 365, 1, std::make_shared<ExtractCache>(folder))),
            sequential)
            << "from the extract files, one thread";
    }
}

} // namespace
} // namespace tessaline
