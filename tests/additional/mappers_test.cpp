/*
 * Checks the DeepSeek and OpenRouter mappers on their own, without a server or a clock. Each test
 * builds recorded-style answers keyed by request name, passes them to the mapper and compares the
 * plan, amounts, metrics and notices that come back. Amounts are mostly compared as whole lists,
 * so their order matters as well as their values. The mappers called directly here return a result
 * even when nothing was readable, so bad input shows up as missing rows and not as an error.
 */
#include "additional/mappers/usage_mappers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaline {
namespace {

using nlohmann::json;

Amount money(std::string label, double value, std::string currency) {
    return Amount{.label = std::move(label), .value = value, .currency = currency, .unit = ""};
}

// Flattens each amount to label/currency, with "-" for a missing currency, so a row without one
// still shows up in the comparison.
std::vector<std::string> labels(const std::vector<Amount>& amounts) {
    std::vector<std::string> out;
    for (const auto& amount : amounts) {
        out.push_back(amount.label + "/" + amount.currency.value_or("-"));
    }
    return out;
}

TEST(DeepSeekMapper, ReadsEachCurrencyEntry) {
    // The first entry shows a lower-case code raised to CNY, a negative balance kept, and an
    // unreadable "x" that costs only its own row. The last three entries are dropped whole: a code
    // with a digit, a code of four letters and no code at all. A granted amount of 0 is still a
    // row.
    const UsageAnswers answers{{"balance", json::parse(R"({
        "is_available": true,
        "balance_infos": [
            {"currency": "cny", "total_balance": "-3.2", "granted_balance": 1,
             "topped_up_balance": "x"},
            {"currency": "USD", "total_balance": 5, "granted_balance": 0,
             "topped_up_balance": 5.5},
            {"currency": "US1", "total_balance": 9},
            {"currency": "USDT", "total_balance": 9},
            {"total_balance": 9}
        ]})")}};
    const auto usage = map_deepseek_usage(answers);
    EXPECT_EQ(usage.amounts, (std::vector<Amount>{
                                 money("Balance", -3.2, "CNY"),
                                 money("Granted credits", 1, "CNY"),
                                 money("Balance", 5, "USD"),
                                 money("Granted credits", 0, "USD"),
                                 money("Paid balance", 5.5, "USD"),
                             }));
    EXPECT_FALSE(usage.notice);
    EXPECT_FALSE(usage.warning);
    EXPECT_TRUE(usage.metrics.empty());
}

TEST(DeepSeekMapper, ReadsOnlyTheFirstEightEntries) {
    json infos = json::array();
    for (int i = 0; i < 9; ++i) {
        // Each entry carries its index as its balance, so a last value of 7 proves that reading
        // stopped before the EUR entry at index 8. The eight USD entries stay separate rows and
        // aren't added up.
        infos.push_back({{"currency", i == 8 ? "EUR" : "USD"}, {"total_balance", i}});
    }
    const auto usage = map_deepseek_usage({{"balance", {{"balance_infos", infos}}}});
    ASSERT_EQ(usage.amounts.size(), 8U);
    EXPECT_EQ(usage.amounts.back().value, 7.0);
}

TEST(DeepSeekMapper, InsufficientBalanceAddsNoticeAndWarning) {
    const auto usage = map_deepseek_usage({{"balance", json::parse(R"({"is_available": false,
        "balance_infos": [{"currency": "USD", "total_balance": "0.00"}]})")}});
    // The warning doesn't replace the rows: the text "0.00" still gives a balance of 0 beside the
    // notice.
    EXPECT_EQ(usage.amounts, std::vector<Amount>{money("Balance", 0, "USD")});
    EXPECT_EQ(usage.notice, "DeepSeek reports insufficient balance for API calls.");
    EXPECT_TRUE(usage.warning);
    // Only the boolean false counts.
    EXPECT_FALSE(map_deepseek_usage({{"balance", {{"is_available", "false"}}}}).notice);
}

TEST(OpenRouterMapper, ReadsKeyAndAccountRows) {
    const UsageAnswers answers{
        {"key", json::parse(R"({"data":{"is_free_tier":false,"usage_daily":1.5,
            "usage_weekly":"2","usage_monthly":-1,"limit":10,"limit_remaining":2.5}})")},
        {"credits", json::parse(R"({"data":{"total_credits":20,"total_usage":25}})")},
    };
    const auto usage = map_openrouter_usage(answers);
    EXPECT_EQ(usage.plan, "Pay as you go");
    // The account balance is credits minus usage, 20 - 25 = -5, and may be negative. A negative
    // spend isn't accepted, so usage_monthly of -1 leaves no row. Account rows come before key
    // rows.
    EXPECT_EQ(usage.amounts, (std::vector<Amount>{
                                 money("Account balance", -5, "USD"),
                                 money("Account lifetime spend", 25, "USD"),
                                 money("Key spend today", 1.5, "USD"),
                                 money("Key spend this week", 2, "USD"),
                                 money("Key remaining allowance", 2.5, "USD"),
                             }));
    ASSERT_EQ(usage.metrics.size(), 1U);
    EXPECT_EQ(usage.metrics[0].label, "Key allowance");
    // Used share of the allowance: (10 - 2.5) / 10 = 75 percent.
    EXPECT_EQ(usage.metrics[0].used_percent, 75.0);
    EXPECT_FALSE(usage.metrics[0].reset_at);
    EXPECT_FALSE(usage.notice);
}

TEST(OpenRouterMapper, AllowanceEdges) {
    struct Case {
        const char* key;
        std::optional<double> percent;
    };
    // More left than the limit would give (10 - 12) / 10 = -20 percent and is raised to 0, while a
    // remainder of -5 gives 150 and isn't capped. A limit of zero or null allows no percentage, so
    // no metric appears.
    const Case cases[] = {
        {R"({"limit":10,"limit_remaining":12})", 0.0},
        {R"({"limit":10,"limit_remaining":-5})", 150.0},
        {R"({"limit":0,"limit_remaining":0})", std::nullopt},
        {R"({"limit":null,"limit_remaining":3})", std::nullopt},
        {R"({"limit":"10","limit_remaining":"4"})", 60.0},
    };
    for (const auto& [key, percent] : cases) {
        const auto usage = map_openrouter_usage({{"key", {{"data", json::parse(key)}}}});
        if (percent) {
            ASSERT_EQ(usage.metrics.size(), 1U) << key;
            EXPECT_EQ(usage.metrics[0].used_percent, *percent) << key;
        } else {
            EXPECT_TRUE(usage.metrics.empty()) << key;
        }
        // The remaining amount doesn't depend on the limit, so this row is expected in every case,
        // even where the metric is missing.
        EXPECT_EQ(labels(usage.amounts), std::vector<std::string>{"Key remaining allowance/USD"})
            << key;
    }
    // The labels above say nothing about values, so this confirms that an overdrawn allowance is
    // shown as -5 and not raised to zero.
    const auto negative = map_openrouter_usage(
        {{"key", {{"data", json::parse(R"({"limit":10,"limit_remaining":-5})")}}}});
    EXPECT_EQ(negative.amounts[0].value, -5.0);
}

TEST(OpenRouterMapper, PlanOnlyFromABooleanAndAccountRowsNeedBothValues) {
    EXPECT_EQ(
        map_openrouter_usage({{"key", json::parse(R"({"data":{"is_free_tier":true}})")}}).plan,
        "Free tier");
    // The text "true" gives no plan at all, rather than being read as either of the two plans.
    EXPECT_FALSE(
        map_openrouter_usage({{"key", json::parse(R"({"data":{"is_free_tier":"true"}})")}}).plan);
    // Without the usage there is no balance to work out, and the credits alone aren't shown as
    // one.
    const auto partial = map_openrouter_usage(
        {{"credits", json::parse(R"({"data":{"total_credits":20,"total_usage":null}})")}});
    EXPECT_TRUE(partial.amounts.empty());
}

} // namespace
} // namespace tessaline
