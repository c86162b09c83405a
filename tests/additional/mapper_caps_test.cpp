// The bounds the usage mappers keep on long lists and texts, with answers too long to record.

#include "additional/mappers/usage_mappers.h"

#include <cstddef>

#include <gtest/gtest.h>

#include <string>

namespace tessaline {
namespace {

using nlohmann::json;

// Checks where several usage mappers stop reading, with JSON answers built in code at a bound and
// just past it. Apart from the sum in the first test, each builds entries or lines that give no
// row and puts one usable entry last, so the number of rows tells whether the mapper got that far.
// The filler must stay unusable, or the counts would no longer show the position of the last
// entry.
TEST(UsageMapperCaps, FireworksSumsTheFirst5000LineItems) {
    const auto items_of = [](std::size_t count) {
        json items = json::array();
        for (std::size_t i = 0; i < count; ++i) {
            items.push_back({{"totalCost", {{"currencyCode", "USD"}, {"units", 1}}}});
        }
        return UsageAnswers{{"summary", {{"lineItems", items}}}};
    };
    // Each item is worth 1 USD, so the sum equals the number of items counted.
    const auto full = map_fireworks_usage(items_of(5'000));
    ASSERT_EQ(full.amounts.size(), 1U);
    EXPECT_EQ(full.amounts[0].value, 5'000.0);
    EXPECT_FALSE(full.notice->starts_with("Partial summary"));

    // Item 5'001 leaves the sum at 5'000.0, and the notice has to admit the cut.
    const auto longer = map_fireworks_usage(items_of(5'001));
    ASSERT_EQ(longer.amounts.size(), 1U);
    EXPECT_EQ(longer.amounts[0].value, 5'000.0);
    EXPECT_TRUE(longer.notice->starts_with(
        "Partial summary: some billing rows could not be interpreted. Fireworks rated"));
}

TEST(UsageMapperCaps, AmpReadsSixtyFourLinesOfAtMost16384Bytes) {
    const auto read = [](const std::string& text) {
        return map_amp_usage({{"balance", {{"displayText", text}}}});
    };
    const std::string credits = "Individual credits: $25 remaining";
    std::string lines;
    for (int i = 0; i < 63; ++i) {
        lines += i % 2 == 0 ? "\n" : "x\n";
    }
    EXPECT_EQ(read(lines + credits).amounts.size(), 1U);
    EXPECT_TRUE(read(lines + "\n" + credits).amounts.empty());

    // The credits come first and the "x" run fills the whole text to exactly 16'384 bytes. One
    // byte more loses the amount although its line stands at the start: an overlong text is
    // dropped whole, not cut.
    std::string padded = credits + "\n";
    padded.append(16'384 - padded.size(), 'x');
    EXPECT_EQ(read(padded).amounts.size(), 1U);
    EXPECT_TRUE(read(padded + "x").amounts.empty());
    EXPECT_EQ(run_usage_mapper("amp", {{"balance", {{"displayText", padded + "x"}}}}, 0),
              std::unexpected(std::string(kNoUsageDataMessage)));
}

TEST(UsageMapperCaps, AntigravityLooksAtThirtyTwoGroupsOfThirtyTwoBuckets) {
    const json session = {{"bucketId", "gemini-5h"}, {"remainingFraction", 0.5}};
    const auto read = [](std::size_t empty_groups, std::size_t other_buckets, const json& bucket) {
        json groups = json::array();
        for (std::size_t i = 0; i < empty_groups; ++i) {
            groups.push_back(json::object());
        }
        json buckets = json::array();
        for (std::size_t i = 0; i < other_buckets; ++i) {
            buckets.push_back({{"bucketId", "other"}});
        }
        buckets.push_back(bucket);
        groups.push_back({{"buckets", buckets}});
        return map_antigravity_usage({{"summary", {{"groups", groups}}}}).metrics.size();
    };
    // With 31 of each before it, the session bucket is the 32nd bucket of the 32nd group. The next
    // two calls pass one bound at a time, so each is tested by itself.
    EXPECT_EQ(read(31, 31, session), 1U);
    EXPECT_EQ(read(32, 0, session), 0U);
    EXPECT_EQ(read(0, 32, session), 0U);
}

TEST(UsageMapperCaps, GeminiLooksAtThirtyTwoBucketsEvenWithoutModels) {
    const auto metrics_after = [](std::size_t skipped) {
        // Parentheses make an array of `skipped` copies; braces would make a list of the two
        // values. The copies lack a modelId, yet use up places.
        json buckets(skipped, json{{"remainingFraction", 0.5}});
        buckets.push_back({{"modelId", "gemini"}, {"remainingFraction", 0.5}});
        return map_gemini_usage({{"quota", {{"buckets", buckets}}}}).metrics.size();
    };
    EXPECT_EQ(metrics_after(31), 1U);
    EXPECT_EQ(metrics_after(32), 0U);
}

TEST(UsageMapperCaps, WarpReadsSixteenGrants) {
    const auto rows_after = [](std::size_t other_grants) {
        // The text "x" gives no amount but still takes one of the 16 places.
        json grants(other_grants, json{{"requestCreditsRemaining", "x"}});
        grants.push_back({{"requestCreditsRemaining", 5}});
        return map_warp_usage(
                   {{"quota", {{"data", {{"user", {{"user", {{"bonusGrants", grants}}}}}}}}}}, 0)
            .amounts.size();
    };
    EXPECT_EQ(rows_after(15), 1U);
    EXPECT_EQ(rows_after(16), 0U);
}

TEST(UsageMapperCaps, KimiLooksAtEightLimits) {
    const auto sessions_after = [](std::size_t other_limits) {
        // The 7-day windows carry no detail and so give no metric; seven of them leave the eighth
        // place to the 5-hour limit.
        json limits(other_limits,
                    json{{"window", {{"duration", 7}, {"timeUnit", "TIME_UNIT_DAY"}}}});
        limits.push_back({{"window", {{"duration", 5}, {"timeUnit", "TIME_UNIT_HOUR"}}},
                          {"detail", {{"limit", 10}, {"used", 1}}}});
        return map_kimi_usage({{"quota", {{"limits", limits}}}}).metrics.size();
    };
    EXPECT_EQ(sessions_after(7), 1U);
    EXPECT_EQ(sessions_after(8), 0U);
}

TEST(UsageMapperCaps, ZaiLooksAtSixteenLimits) {
    const auto windows_after = [](std::size_t other_limits) {
        json limits(other_limits, json{{"type", "OTHER_LIMIT"}});
        limits.push_back({{"type", "TOKENS_LIMIT"}, {"unit", 5}, {"number", 1}, {"percentage", 3}});
        return map_zai_usage({{"quota", {{"limits", limits}}}}).metrics.size();
    };
    EXPECT_EQ(windows_after(15), 1U);
    EXPECT_EQ(windows_after(16), 0U);
}

} // namespace
} // namespace tessaline
