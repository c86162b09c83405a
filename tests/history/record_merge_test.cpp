#include "history/record_merge.h"

#include "history_test_support.h"

#include <gtest/gtest.h>

#include <random>

namespace tessaline {
namespace {

const LocalDate kToday{2026, 6, 15};

// `count` files of one generated profile, newest first: ids or reports drawn from `keys` values,
// repeated within and across files with other totals, models and fast flags, a few records
// outside the window and a few without a key.
std::vector<SharedExtract> generated_files(bool codex, std::uint64_t keys, int count) {
    std::mt19937_64 random(codex ? 7 : 11);
    const std::vector<std::shared_ptr<const std::string>> models = {
        std::make_shared<const std::string>(codex ? "gpt-5.4" : "claude-opus-4-8"),
        std::make_shared<const std::string>(codex ? "gpt-5-codex" : "claude-sonnet-4-5"),
        std::make_shared<const std::string>("mystery"),
    };
    std::vector<SharedExtract> files;
    for (int file = 0; file < count; ++file) {
        auto extract = std::make_shared<LogExtract>();
        extract->partial = file == 17;
        for (int i = 0; i < 6'000; ++i) {
            const std::uint64_t key = random() % keys;
            const std::uint64_t output = random() % 5'000;
            const std::uint64_t cached = random() % 20'000;
            const std::uint64_t input = cached + random() % 300'000;
            UsageRecord record{std::nullopt,
                               models[random() % models.size()],
                               {input, cached, 0, 0, output, input + output},
                               add_days(kToday, -static_cast<int>(random() % 33)),
                               !codex && random() % 50 == 0};
            if (random() % 5'000 != 0) {
                if (codex) {
                    record.key = CodexKey{static_cast<std::int64_t>(key), key, 0, key % 7};
                } else {
                    record.key = ClaudeKey{"msg_" + std::to_string(key)};
                }
            }
            extract->records.push_back(std::move(record));
        }
        // Files taken from the caches carry their key hashes; tests' own extracts need not.
        if (file % 2 == 0) {
            hash_extract_keys(*extract);
        }
        files.push_back(std::move(extract));
    }
    return files;
}

HistoryAggregate merged(const std::vector<SharedExtract>& files, bool codex, unsigned shards) {
    HistoryAggregate aggregate;
    aggregate.claude = !codex;
    aggregate.days = DayWindow(kToday, 30);
    RecordMerge merge(aggregate, shards);
    for (const auto& file : files) {
        merge.add(file);
    }
    merge.finish();
    return aggregate;
}

// Every sum of `got` equals the one of `want`, the costs to the last bit.
void expect_same_totals(const HistoryAggregate& got, const HistoryAggregate& want) {
    EXPECT_EQ(got.partial, want.partial);
    EXPECT_EQ(got.record_count, want.record_count);
    auto day = want.days.begin();
    for (const auto& [date, totals] : got.days) {
        const DayTotals& expected = (day++)->second;
        EXPECT_EQ(totals.input, expected.input);
        EXPECT_EQ(totals.cached_input, expected.cached_input);
        EXPECT_EQ(totals.output, expected.output);
        EXPECT_EQ(totals.total, expected.total);
        EXPECT_EQ(totals.cost_usd, expected.cost_usd) << "the same additions in order";
        EXPECT_EQ(totals.unpriced_models, expected.unpriced_models);
    }
    for (const auto& model : want.models) {
        EXPECT_EQ(got.model_total(model.name), want.model_total(model.name));
    }
}

// Sharding spreads the de-duplication and the counting over threads; every sum, the costs to
// the last bit, the limits and the partial flag must come out as with one shard. Beyond
// 100,000 keys the first ones seen are counted; below, the days are counted apart.
TEST(RecordMerge, ShardsGiveTheSameTotalsAsOne) {
    for (const bool codex : {false, true}) {
        for (const auto& [keys, count] : {std::pair{130'000U, 48}, std::pair{40'000U, 12}}) {
            SCOPED_TRACE(::testing::Message() << (codex ? "codex " : "claude ") << keys);
            const auto files = generated_files(codex, keys, count);
            const HistoryAggregate one = merged(files, codex, 1);
            EXPECT_TRUE(one.partial);
            if (keys > 100'000) {
                EXPECT_EQ(one.record_count, 100'000U) << "the first 100,000 keys are counted";
            }
            for (const unsigned shards : {2U, 5U}) {
                SCOPED_TRACE(shards);
                expect_same_totals(merged(files, codex, shards), one);
            }
        }
    }
}

// The merge counts records it was given earlier: it keeps their extracts alive itself, also when
// nothing else holds them (an extract the memory cache does not keep).
TEST(RecordMerge, CountsExtractsNobodyElseHolds) {
    for (const bool codex : {false, true}) {
        const auto files = generated_files(codex, 40'000, 12);
        for (const unsigned shards : {1U, 3U}) {
            SCOPED_TRACE(::testing::Message() << (codex ? "codex " : "claude ") << shards);
            const HistoryAggregate held = merged(files, codex, shards);
            HistoryAggregate aggregate;
            aggregate.claude = !codex;
            aggregate.days = DayWindow(kToday, 30);
            RecordMerge merge(aggregate, shards);
            for (const auto& file : files) {
                // A copy of its own, let go of as soon as it is added; the next copy is likely
                // to take its place in memory.
                merge.add(std::make_shared<const LogExtract>(*file));
            }
            merge.finish();
            expect_same_totals(aggregate, held);
        }
    }
}

} // namespace
} // namespace tessaline
