/*
 * Checks the way from a logged model name and its token counts to money and sums: names are
 * reduced to a common form, counts are priced or refused with an empty result, and records are
 * added to a window of days. The counts in braces are input, cached input, cache writes, the
 * dearer part of those writes, output and total; cached and written tokens are part of the input.
 * The `Totals` tests share a window that ends on a fixed day, so no clock is involved.
 */
#include "history/pricing.h"
#include "history/totals.h"

#include "history_test_support.h"

#include <gtest/gtest.h>

namespace tessaline {
namespace {

// Two cases come out whole and mark the limits: the four digits of `-2025` are no full date and
// `-vx` is no version, so both stay in the name.
TEST(RateNames, ClaudeNamesAreNormalised) {
    const std::pair<const char*, const char*> cases[] = {
        {"us.anthropic.Claude-Sonnet-4.5-20250929-v3:1", "claude-sonnet-4-5"},
        {"Claude-Opus-4.1", "claude-opus-4-1"},
        {"claude-opus-4-0", "claude-opus-4"},
        {"claude-sonnet-4-0", "claude-sonnet-4"},
        {"claude-3-5-haiku-latest", "claude-3-5-haiku"},
        {"models/claude-haiku-4-5:beta", "claude-haiku-4-5"},
        {"claude-haiku-4-5-2025", "claude-haiku-4-5-2025"},
        {"claude-sonnet-4-5-v2", "claude-sonnet-4-5"},
        {"claude-sonnet-4-5-vx", "claude-sonnet-4-5-vx"},
        {"claude-opus-4-5@20251101", "claude-opus-4-5"},
        {"claude-fable-5[1m]", "claude-fable-5"},
        {"\u00a0 claude-opus-5\u3000\n", "claude-opus-5"},
        {"CLAUDE-MYTHOS-5.2", "claude-mythos-5-2"},
    };
    for (const auto& [model, name] : cases) {
        EXPECT_EQ(claude_rate_name(model), name) << model;
    }
}

// 2026-02-30 has the shape of a date but is no day of the calendar, so it stays. Unlike Claude
// names, these keep their dot.
TEST(RateNames, GptNamesLoseOnlyAValidDateSuffix) {
    const std::pair<const char*, const char*> cases[] = {
        {"gpt-5.4-2026-03-05", "gpt-5.4"}, {"GPT-5", "gpt-5"},
        {" gpt-5.1 ", "gpt-5.1"},          {"gpt-5.4-2026-02-30", "gpt-5.4-2026-02-30"},
        {"gpt-5-codex", "gpt-5-codex"},
    };
    for (const auto& [model, name] : cases) {
        EXPECT_EQ(gpt_rate_name(model), name) << model;
    }
}

TEST(RecordCost, ClaudeCacheWritesCostMoreThanInput) {
    const TokenCounts tokens{1'000'000, 600'000, 300'000, 100'000, 10'000, 1'010'000};
    // Per million: 100,000 plain input at 3 is 0.30, 600,000 cached at 0.30 is 0.18, 200,000
    // writes at 3.75 are 0.75, the 100,000 dearer writes at 6 are 0.60 and 10,000 output at 15 is
    // 0.15.
    EXPECT_DOUBLE_EQ(*claude_record_cost("claude-sonnet-4-5", tokens, false), 1.98);
    EXPECT_FALSE(claude_record_cost("claude-sonnet-4-5", tokens, true));
    EXPECT_DOUBLE_EQ(*claude_record_cost("claude-opus-4-8", tokens, true),
                     2 * *claude_record_cost("claude-opus-4-8", tokens, false));
}

TEST(RecordCost, ClaudeRefusesCountsThatContradictEachOther) {
    // Cached and written tokens, 60 + 50, exceed the input of 100; on the next line the dearer
    // part, 11, exceeds the 10 writes it belongs to.
    EXPECT_FALSE(claude_record_cost("claude-sonnet-4-5", {100, 60, 50, 0, 1}, false));
    EXPECT_FALSE(claude_record_cost("claude-sonnet-4-5", {100, 0, 10, 11, 1}, false));
    // In 64 bits this cached count plus 10 wraps round to 9, which would pass as less than 100.
    EXPECT_FALSE(
        claude_record_cost("claude-sonnet-4-5", {100, ~std::uint64_t{0}, 10, 0, 1}, false));
}

TEST(RecordCost, HaikuFiveFivePriceDependsOnTheRecordsInput) {
    EXPECT_DOUBLE_EQ(*claude_record_cost("claude-haiku-5-5", {100'000, 0, 0, 0, 1'000}, false),
                     (1'000 * 0.5 + 100'000 * 0.1) / 1e6);
    // One token past 100,000 reprices the whole record at five times the rates, not just the token
    // in excess.
    EXPECT_DOUBLE_EQ(*claude_record_cost("claude-haiku-5-5", {100'001, 0, 0, 0, 1'000}, false),
                     (1'000 * 2.5 + 100'001 * 0.5) / 1e6);
}

TEST(RecordCost, LongContextPremiumStartsAbove272000InputTokens) {
    // Above the threshold input costs double and output half as much again: 200,000 at 0.5,
    // 100,000 at 5 and 1,000 at 22.5 per million make 0.10 + 0.50 + 0.0225. The next two cases pay
    // plain rates: exactly 272,000 is not above it, and gpt-5.2 has no premium.
    EXPECT_DOUBLE_EQ(*gpt_record_cost("gpt-5.4", {300'000, 200'000, 0, 0, 1'000}), 0.6225);
    EXPECT_DOUBLE_EQ(*gpt_record_cost("gpt-5.4", {272'000, 200'000, 0, 0, 1'000}),
                     (200'000 * 0.25 + 72'000 * 2.5 + 1'000 * 15) / 1e6);
    EXPECT_DOUBLE_EQ(*gpt_record_cost("gpt-5.2", {300'000, 200'000, 0, 0, 1'000}),
                     (200'000 * 0.175 + 100'000 * 1.75 + 1'000 * 14) / 1e6);
}

TEST(RecordCost, ModelsOfTheOtherToolAreUnpriced) {
    EXPECT_FALSE(gpt_record_cost("gpt-5-codex", {10, 0, 0, 0, 1}));
    EXPECT_FALSE(gpt_record_cost("claude-sonnet-4-5", {10, 0, 0, 0, 1}));
    EXPECT_FALSE(claude_record_cost("gpt-5", {10, 0, 0, 0, 1}, false));
    EXPECT_FALSE(gpt_record_cost("gpt-5", {10, 11, 0, 0, 1}));
}

class Totals : public testing::UtcTest {
protected:
    HistoryAggregate window(bool claude) {
        HistoryAggregate aggregate;
        aggregate.claude = claude;
        aggregate.days = DayWindow(today_, 30);
        return aggregate;
    }

    LocalDate today_{2026, 6, 15};
};

TEST_F(Totals, CountsPricedAndUnpricedRecordsOfADay) {
    auto aggregate = window(true);
    add_usage_record(aggregate, today_, "claude-sonnet-4-5", {1'000'000, 0, 0, 0, 0, 1'000'000},
                     false);
    add_usage_record(aggregate, today_, "mystery", {10, 0, 0, 0, 5, 15}, false);
    add_usage_record(aggregate, today_, "Mystery", {1, 0, 0, 0, 1, 2}, false);
    const DayTotals& day = *aggregate.days.find(today_);
    EXPECT_EQ(day.total, 1'000'017U);
    EXPECT_DOUBLE_EQ(day.cost_usd, 3.0);
    EXPECT_EQ(day.unpriced_models,
              (std::map<std::string, std::uint64_t, std::less<>>{{"Mystery", 2}, {"mystery", 15}}));
    EXPECT_EQ(aggregate.record_count, 3U);
    EXPECT_EQ(aggregate.model_total("claude-sonnet-4-5"), 1'000'000U);
}

TEST_F(Totals, IgnoresEmptyRecordsAndDaysOutsideTheWindow) {
    auto aggregate = window(false);
    add_usage_record(aggregate, today_, "gpt-5", {0, 0, 0, 0, 0, 0}, false);
    // A 30-day window reaches back 29 days from today, so 30 days back is just outside and 29 days
    // back, added below, is the first day inside.
    add_usage_record(aggregate, add_days(today_, -30), "gpt-5", {1, 0, 0, 0, 1, 2}, false);
    add_usage_record(aggregate, add_days(today_, 1), "gpt-5", {1, 0, 0, 0, 1, 2}, false);
    EXPECT_EQ(aggregate.record_count, 0U);
    EXPECT_FALSE(aggregate.model_total("gpt-5"));
    EXPECT_FALSE(aggregate.partial);
    add_usage_record(aggregate, add_days(today_, -29), "gpt-5", {1, 0, 0, 0, 1, 2}, false);
    EXPECT_EQ(aggregate.record_count, 1U);
}

TEST_F(Totals, SumsStayBelowTwoToTheFiftyThird) {
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 53;
    auto aggregate = window(false);
    const std::uint64_t big = kLimit - 10;
    add_usage_record(aggregate, today_, "gpt-5", {big, 0, 0, 0, 0, big}, false);
    // The day itself would hold only 10, but the model would reach exactly 2^53, so the record is
    // refused as a whole. Another model with 9 still fits: all tokens together are then 2^53 - 1.
    add_usage_record(aggregate, add_days(today_, -1), "gpt-5", {10, 0, 0, 0, 0, 10}, false);
    EXPECT_TRUE(aggregate.partial) << "the model total would reach 2^53";
    EXPECT_EQ(aggregate.record_count, 1U);
    add_usage_record(aggregate, add_days(today_, -1), "other", {9, 0, 0, 0, 0, 9}, false);
    EXPECT_EQ(aggregate.record_count, 2U);
}

} // namespace
} // namespace tessaline
