#include "providers/normalize.h"

#include <cmath>
#include <optional>
#include <span>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/json.h"

namespace tessaline {
namespace {

using Json = nlohmann::json;

constexpr std::int64_t kNow = 1'750'000'000'000;
constexpr const char* kNoLimits =
    "The provider returned no supported usage limits. No values have been invented.";

// One answer and what the panel should get from it. `expected` holds the snapshot members that
// differ from the provider's plain snapshot (display constants, plan "Subscription", no spend,
// fetchedAt = now and, for Codex, an empty account block); `failure` the text of a refusal.
struct Case {
    const char* name;
    const char* answer;
    const char* expected;
    const char* failure = nullptr;
};

Json plain_snapshot(CoreProvider provider) {
    Json plain = {{"plan", "Subscription"}, {"spendToday", nullptr}, {"fetchedAt", kNow}};
    switch (provider) {
    case CoreProvider::Claude:
        plain.update(
            {{"id", "claude"}, {"name", "Claude"}, {"color", "#515157"}, {"initials", "C"}});
        break;
    case CoreProvider::Codex:
        plain.update({{"id", "codex"},
                      {"name", "Codex"},
                      {"color", "#85858c"},
                      {"initials", "\u2318"},
                      {"codexAccount",
                       {{"credits", nullptr},
                        {"availableResets", nullptr},
                        {"includedUsageAllowed", nullptr}}}});
        break;
    case CoreProvider::Cursor:
        plain.update(
            {{"id", "cursor"}, {"name", "Cursor"}, {"color", "#b8b8bf"}, {"initials", "\u2197"}});
        break;
    }
    return plain;
}

Json parse(const char* text) {
    auto value = parse_json(text, JsonReadOptions{.refuse_duplicate_keys = true});
    EXPECT_TRUE(value.has_value()) << text;
    return value ? *value : Json();
}

void run_cases(CoreProvider provider, std::span<const Case> cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = normalize_usage(provider, parse(c.answer), kNow);
        if (c.failure != nullptr) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), c.failure);
            continue;
        }
        ASSERT_TRUE(result.has_value()) << result.error();
        std::string text;
        serialize_snapshot(*result, text);
        Json expected = plain_snapshot(provider);
        expected.update(parse(c.expected));
        EXPECT_EQ(parse(text.c_str()), expected) << text;
    }
}

TEST(NormalizeClaude, Windows) {
    const Case cases[] = {
        {"session window with its reset",
         R"({"five_hour":{"utilization":12.5,"resets_at":"2025-06-01T00:00:00+00:00"}})",
         R"({"metrics":[{"label":"Session","usedPercent":12.5,"resetAt":1748736000000,)"
         R"("periodMinutes":300}]})"},
        {"all four windows in table order, sub-millisecond digits dropped",
         R"({"seven_day_opus":{"utilization":4},"seven_day_sonnet":{"utilization":3},)"
         R"("seven_day":{"utilization":2,"resets_at":"2025-06-01T10:00:00.123456+02:00"},)"
         R"("five_hour":{"utilization":1}})",
         R"({"metrics":[)"
         R"({"label":"Session","usedPercent":1.0,"resetAt":null,"periodMinutes":300},)"
         R"({"label":"Weekly","usedPercent":2.0,"resetAt":1748764800123,"periodMinutes":10080},)"
         R"({"label":"Sonnet","usedPercent":3.0,"resetAt":null,"periodMinutes":10080},)"
         R"({"label":"Opus","usedPercent":4.0,"resetAt":null,"periodMinutes":10080}]})"},
        {"numeric text counts, unusable windows are left out, 150 is kept",
         R"({"five_hour":{"utilization":"40"},"seven_day":{"utilization":-1},)"
         R"("seven_day_sonnet":{"utilization":null},"seven_day_opus":{"utilization":"lots"},)"
         R"("unknown":{"utilization":5}})",
         R"({"metrics":[{"label":"Session","usedPercent":40.0,"resetAt":null,)"
         R"("periodMinutes":300}]})"},
        {"over 100 percent is kept",
         R"({"seven_day":{"utilization":150},"five_hour":{"utilization":true},)"
         R"("seven_day_opus":[{"utilization":5}]})",
         R"({"metrics":[{"label":"Weekly","usedPercent":150.0,"resetAt":null,)"
         R"("periodMinutes":10080}]})"},
        {"an unreadable reset time keeps the window",
         R"({"five_hour":{"utilization":1,"resets_at":"tomorrow"},)"
         R"("seven_day":{"utilization":2,"resets_at":1748736000}})",
         R"({"metrics":[{"label":"Session","usedPercent":1.0,"resetAt":null,"periodMinutes":300},)"
         R"({"label":"Weekly","usedPercent":2.0,"resetAt":null,"periodMinutes":10080}]})"},
        {"a scoped limit replaces the fixed window and moves last",
         R"({"seven_day_sonnet":{"utilization":20},"five_hour":{"utilization":1},)"
         R"("seven_day":{"utilization":2},"limits":[{"kind":"weekly_scoped","percent":30,)"
         R"("resets_at":"2025-06-01T00:00:00Z","scope":{"model":{"display_name":"Sonnet"}}}]})",
         R"({"metrics":[)"
         R"({"label":"Session","usedPercent":1.0,"resetAt":null,"periodMinutes":300},)"
         R"({"label":"Weekly","usedPercent":2.0,"resetAt":null,"periodMinutes":10080},)"
         R"({"label":"Sonnet","usedPercent":30.0,"resetAt":1748736000000,)"
         R"("periodMinutes":10080}]})"},
        {"scoped limits come in label order; Fable exists only scoped",
         R"({"limits":[)"
         R"({"kind":"weekly_scoped","percent":7,"scope":{"model":{"display_name":"Fable"}}},)"
         R"({"kind":"weekly_scoped","percent":6,"scope":{"model":{"display_name":"Opus"}}},)"
         R"({"kind":"weekly_scoped","percent":5,"scope":{"model":{"display_name":"Haiku"}}}]})",
         R"({"metrics":[)"
         R"({"label":"Opus","usedPercent":6.0,"resetAt":null,"periodMinutes":10080},)"
         R"({"label":"Fable","usedPercent":7.0,"resetAt":null,"periodMinutes":10080}]})"},
        {"the first matching scoped item decides, even when its percent is unusable",
         R"({"seven_day_sonnet":{"utilization":20},"limits":[)"
         R"({"kind":"weekly","percent":1,"scope":{"model":{"display_name":"Sonnet"}}},)"
         R"({"kind":"weekly_scoped","percent":"n/a","scope":{"model":{"display_name":"Sonnet"}}},)"
         R"({"kind":"weekly_scoped","percent":9,"scope":{"model":{"display_name":"Sonnet"}}},)"
         R"({"kind":"weekly_scoped","percent":8,"scope":{"model":{"display_name":"Opus"}}}]})",
         R"({"metrics":[)"
         R"({"label":"Sonnet","usedPercent":20.0,"resetAt":null,"periodMinutes":10080},)"
         R"({"label":"Opus","usedPercent":8.0,"resetAt":null,"periodMinutes":10080}]})"},
        {"plan type is shown as it is", R"({"plan_type":"Max 20x","five_hour":{"utilization":0}})",
         R"({"plan":"Max 20x","metrics":[{"label":"Session","usedPercent":0.0,"resetAt":null,)"
         R"("periodMinutes":300}]})"},
        {"nothing usable", R"({"five_hour":{"utilization":-0.5},"limits":[]})", nullptr, kNoLimits},
        {"not an object", R"([{"five_hour":{"utilization":1}}])", nullptr, kNoLimits},
    };
    run_cases(CoreProvider::Claude, cases);
}

TEST(NormalizeClaude, ExtraUsage) {
    const Case cases[] = {
        {"extra usage alone is enough",
         R"({"extra_usage":{"is_enabled":true,"currency":"USD","decimal_places":2,)"
         R"("used_credits":1234,"monthly_limit":5000}})",
         R"({"metrics":[],"claudeExtraUsage":{"spent":12.34,"monthlyLimit":50.0,)"
         R"("currency":"USD","decimalPlaces":2}})"},
        {"lower-case currency drops both amounts",
         R"({"extra_usage":{"is_enabled":true,"currency":"usd","decimal_places":2,)"
         R"("used_credits":1234,"monthly_limit":5000}})",
         nullptr, kNoLimits},
        {"a monthly limit without spending is not enough",
         R"({"extra_usage":{"is_enabled":true,"currency":"EUR","decimal_places":0,)"
         R"("monthly_limit":5000}})",
         nullptr, kNoLimits},
        {"decimal places above 6, or written with a fraction, drop the amounts",
         R"({"five_hour":{"utilization":1},"extra_usage":{"is_enabled":true,"currency":"EUR",)"
         R"("decimal_places":7,"used_credits":1,"monthly_limit":2}})",
         R"({"metrics":[{"label":"Session","usedPercent":1.0,"resetAt":null,"periodMinutes":300}],)"
         R"("claudeExtraUsage":{"spent":null,"monthlyLimit":null,"currency":"EUR",)"
         R"("decimalPlaces":null}})"},
        {"decimal places 2.0",
         R"({"five_hour":{"utilization":1},"extra_usage":{"is_enabled":true,"currency":"EUR",)"
         R"("decimal_places":2.0,"used_credits":1}})",
         R"({"metrics":[{"label":"Session","usedPercent":1.0,"resetAt":null,"periodMinutes":300}],)"
         R"("claudeExtraUsage":{"spent":null,"monthlyLimit":null,"currency":"EUR",)"
         R"("decimalPlaces":null}})"},
        {"amounts as numeric text; an amount above 2^53 - 1 is dropped",
         R"({"extra_usage":{"is_enabled":true,"currency":"JPY","decimal_places":6,)"
         R"("used_credits":"2500000","monthly_limit":9007199254740992}})",
         R"({"metrics":[],"claudeExtraUsage":{"spent":2.5,"monthlyLimit":null,)"
         R"("currency":"JPY","decimalPlaces":6}})"},
        {"currency of four letters",
         R"({"five_hour":{"utilization":1},"extra_usage":{"is_enabled":true,"currency":"USDT",)"
         R"("decimal_places":2,"used_credits":1}})",
         R"({"metrics":[{"label":"Session","usedPercent":1.0,"resetAt":null,"periodMinutes":300}],)"
         R"("claudeExtraUsage":{"spent":null,"monthlyLimit":null,"currency":null,)"
         R"("decimalPlaces":2}})"},
        {"not enabled unless the boolean true",
         R"({"five_hour":{"utilization":1},"extra_usage":{"is_enabled":"true","currency":"USD",)"
         R"("decimal_places":2,"used_credits":1}})",
         R"({"metrics":[{"label":"Session","usedPercent":1.0,"resetAt":null,)"
         R"("periodMinutes":300}]})"},
    };
    run_cases(CoreProvider::Claude, cases);
}

// What counts as a usable percentage, seen through a Claude session window.
TEST(NormalizeUsableNumbers, NumbersAndNumericTexts) {
    struct Row {
        Json utilization;
        std::optional<double> used;
    };
    const Row rows[] = {
        {12, 12.0},
        {"12", 12.0},
        {"+5", 5.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e1", 10.0},
        {"2.5E-1", 0.25},
        {"-0", 0.0},
        {-0.0, 0.0},
        {"1e-400", 0.0},
        {"0", 0.0},
        {"1e400", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"e5", std::nullopt},
        {"1e", std::nullopt},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"NaN", std::nullopt},
        {"-1", std::nullopt},
        {"1,5", std::nullopt},
        {false, std::nullopt},
        {Json::array({5}), std::nullopt},
    };
    for (const Row& row : rows) {
        const Json answer = {{"five_hour", {{"utilization", row.utilization}}}};
        const auto result = normalize_usage(CoreProvider::Claude, answer, kNow);
        SCOPED_TRACE(row.utilization.dump());
        if (!row.used) {
            EXPECT_FALSE(result.has_value());
            continue;
        }
        ASSERT_TRUE(result.has_value());
        ASSERT_EQ(result->metrics.size(), 1u);
        EXPECT_EQ(result->metrics[0].used_percent, *row.used);
        EXPECT_FALSE(std::signbit(result->metrics[0].used_percent));
    }
}

TEST(NormalizePlan, AcceptsOnlyShortSingleLineText) {
    const std::string eighty(80, 'p');
    struct Row {
        Json members;
        std::string plan;
    };
    const Row rows[] = {
        {{{"plan_type", eighty}}, eighty},
        {{{"plan_type", eighty + "p"}}, "Subscription"},
        {{{"plan_type", "Pro\nMax"}}, "Subscription"},
        {{{"plan_type", "Pro\xc2\x85"}}, "Subscription"},
        {{{"plan_type", "Pro\x7f"}}, "Subscription"},
        {{{"plan_type", "Pro \u00e9\u00a0"}}, "Pro \u00e9\u00a0"},
        {{{"plan_type", ""}}, "Subscription"},
        {{{"plan_type", 5}, {"membershipType", "pro"}}, "pro"},
        {{{"plan_type", nullptr}, {"membershipType", "team"}}, "team"},
        {{{"plan_type", "bad\t"}, {"membershipType", "pro"}}, "Subscription"},
    };
    for (const Row& row : rows) {
        Json answer = row.members;
        answer["rate_limit"] = {{"primary_window", {{"used_percent", 1}}}};
        const auto result = normalize_usage(CoreProvider::Codex, answer, kNow);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->plan, row.plan) << row.members.dump();
    }
}

TEST(NormalizeCodex, WindowsAndAccount) {
    const Case cases[] = {
        {"18000 seconds stays a session of 300 minutes",
         R"({"rate_limit":{"primary_window":{"used_percent":10,"limit_window_seconds":18000,)"
         R"("reset_at":1748736000},"secondary_window":{"used_percent":"20",)"
         R"("limit_window_seconds":604800,"reset_at":-5}}})",
         R"({"metrics":[)"
         R"({"label":"Session","usedPercent":10.0,"resetAt":1748736000000,"periodMinutes":300},)"
         R"({"label":"Weekly","usedPercent":20.0,"resetAt":-5000,"periodMinutes":10080}]})"},
        {"lengths between the bounds keep the default labels",
         R"({"rate_limit":{"primary_window":{"used_percent":1,"limit_window_seconds":604799},)"
         R"("secondary_window":{"used_percent":2,"limit_window_seconds":18001}}})",
         R"({"metrics":[{"label":"Session","usedPercent":1.0,"resetAt":null},)"
         R"({"label":"Weekly","usedPercent":2.0,"resetAt":null}]})"},
        {"the bounds themselves override the default labels",
         R"({"rate_limit":{"primary_window":{"used_percent":1,"limit_window_seconds":604800},)"
         R"("secondary_window":{"used_percent":2,"limit_window_seconds":18000}}})",
         R"({"metrics":[)"
         R"({"label":"Weekly","usedPercent":1.0,"resetAt":null,"periodMinutes":10080},)"
         R"({"label":"Session","usedPercent":2.0,"resetAt":null,"periodMinutes":300}]})"},
        {"a length in whole minutes gives the period",
         R"({"rate_limit":{"secondary_window":{"used_percent":2,"limit_window_seconds":604740}}})",
         R"({"metrics":[{"label":"Weekly","usedPercent":2.0,"resetAt":null,)"
         R"("periodMinutes":10079}]})"},
        {"a day keeps the default label; 90 seconds is a session without a period",
         R"({"rate_limit":{"primary_window":{"used_percent":1,"limit_window_seconds":86400},)"
         R"("secondary_window":{"used_percent":2,"limit_window_seconds":90}}})",
         R"({"metrics":[)"
         R"({"label":"Session","usedPercent":1.0,"resetAt":null,"periodMinutes":1440},)"
         R"({"label":"Session","usedPercent":2.0,"resetAt":null}]})"},
        {"two weekly windows",
         R"({"rate_limit":{"primary_window":{"used_percent":1,"limit_window_seconds":604800},)"
         R"("secondary_window":{"used_percent":2,"limit_window_seconds":1209600}}})",
         R"({"metrics":[)"
         R"({"label":"Weekly","usedPercent":1.0,"resetAt":null,"periodMinutes":10080},)"
         R"({"label":"Weekly","usedPercent":2.0,"resetAt":null,"periodMinutes":20160}]})"},
        {"negative and fractional lengths",
         R"({"rate_limit":{"primary_window":{"used_percent":1,"limit_window_seconds":-604800},)"
         R"("secondary_window":{"used_percent":2,"limit_window_seconds":604800.0}}})",
         R"({"metrics":[)"
         R"({"label":"Session","usedPercent":1.0,"resetAt":null},)"
         R"({"label":"Weekly","usedPercent":2.0,"resetAt":null}]})"},
        {"reset times with a fraction or beyond the millisecond range are dropped",
         R"({"rate_limit":{"primary_window":{"used_percent":1,"reset_at":1748736000.5},)"
         R"("secondary_window":{"used_percent":2,"reset_at":9223372036854776}}})",
         R"({"metrics":[{"label":"Session","usedPercent":1.0,"resetAt":null},)"
         R"({"label":"Weekly","usedPercent":2.0,"resetAt":null}]})"},
        {"unusable windows are left out",
         R"({"rate_limit":{"primary_window":{"used_percent":-3},)"
         R"("secondary_window":{"used_percent":5}}})",
         R"({"metrics":[{"label":"Weekly","usedPercent":5.0,"resetAt":null}]})"},
        {"account block",
         R"({"plan_type":"plus","credits":{"hasCredits":true,"unlimited":"no","balance":"12.5"},)"
         R"("available_resets":9007199254740991,"included_usage_allowed":false,)"
         R"("rate_limit":{"primary_window":{"used_percent":1}}})",
         R"({"plan":"plus","metrics":[{"label":"Session","usedPercent":1.0,"resetAt":null}],)"
         R"("codexAccount":{"credits":{"hasCredits":true,"unlimited":null,"balance":12.5},)"
         R"("availableResets":9007199254740991,"includedUsageAllowed":false}})"},
        {"empty credits; resets from 2^53 on are dropped",
         R"({"credits":{},"available_resets":9007199254740992,"included_usage_allowed":"yes",)"
         R"("rate_limit":{"primary_window":{"used_percent":1}}})",
         R"({"metrics":[{"label":"Session","usedPercent":1.0,"resetAt":null}],)"
         R"("codexAccount":{"credits":{"hasCredits":null,"unlimited":null,"balance":null},)"
         R"("availableResets":null,"includedUsageAllowed":null}})"},
        {"credits alone are not enough",
         R"({"credits":{"hasCredits":true,"balance":100},"rate_limit":{"primary_window":null,)"
         R"("secondary_window":{"used_percent":null}}})",
         nullptr, kNoLimits},
        {"empty answer", "{}", nullptr, kNoLimits},
        {"null answer", "null", nullptr, kNoLimits},
    };
    run_cases(CoreProvider::Codex, cases);
}

TEST(NormalizeCursor, PlanAndOnDemandUsage) {
    const Case cases[] = {
        {"a disabled allowance fails at once",
         R"({"enabled":false,"planUsage":{"totalPercentUsed":5}})", nullptr,
         "No active Cursor allowance is available for this account."},
        {"enabled only counts as the boolean false",
         R"({"enabled":"false","planUsage":{"totalPercentUsed":5}})",
         R"({"metrics":[{"label":"Monthly","usedPercent":5.0,"resetAt":null}]})"},
        {"total percent wins over the split; reset from numeric text",
         R"({"billingCycleEnd":"1767225600000","planUsage":{"totalPercentUsed":42,)"
         R"("autoPercentUsed":30,"apiPercentUsed":12},)"
         R"("spendLimitUsage":{"individualLimit":100,"individualUsed":25}})",
         R"({"metrics":[)"
         R"({"label":"Monthly","usedPercent":42.0,"resetAt":1767225600000},)"
         R"({"label":"On-demand","usedPercent":25.0,"resetAt":1767225600000}]})"},
        {"an individual plan shows spend over limit only",
         R"({"billingCycleEnd":"2026-01-01T00:00:00Z","membershipType":"pro",)"
         R"("planUsage":{"limit":500,"totalSpend":125,"autoPercentUsed":20,"apiPercentUsed":5}})",
         R"({"plan":"pro","metrics":[)"
         R"({"label":"Monthly","usedPercent":25.0,"resetAt":1767225600000}]})"},
        {"a team plan with a split shows both model groups",
         R"({"billingCycleEnd":1767225600000.9,"planUsage":{"limit":500,"totalSpend":100,)"
         R"("autoPercentUsed":30,"apiPercentUsed":10},"spendLimitUsage":{"limitType":"team"}})",
         R"({"metrics":[)"
         R"({"label":"Cursor models","usedPercent":30.0,"resetAt":1767225600000},)"
         R"({"label":"Other models","usedPercent":10.0,"resetAt":1767225600000}]})"},
        {"a pooled limit makes a team; the pool pays on demand",
         R"({"billingCycleEnd":"soon","billingCycleEndDate":"2026-01-01 00:00:00Z",)"
         R"("planUsage":{"autoPercentUsed":0,"apiPercentUsed":0,"totalSpend":0,"limit":10,)"
         R"("remaining":10},"spendLimitUsage":{"pooledLimit":200,"pooledRemaining":150}})",
         R"({"metrics":[)"
         R"({"label":"Cursor models","usedPercent":0.0,"resetAt":1767225600000},)"
         R"({"label":"Other models","usedPercent":0.0,"resetAt":1767225600000},)"
         R"j({"label":"On-demand (team)","usedPercent":25.0,"resetAt":1767225600000}]})j"},
        {"remaining above the limit counts as nothing used",
         R"({"planUsage":{"limit":400,"remaining":500}})",
         R"({"metrics":[{"label":"Monthly","usedPercent":0.0,"resetAt":null}]})"},
        {"both split shares at zero without a zero spend do not split",
         R"({"planUsage":{"autoPercentUsed":0,"apiPercentUsed":0},)"
         R"("spendLimitUsage":{"individualLimit":50,"individualRemaining":60,"limitType":"team"}})",
         R"j({"metrics":[{"label":"On-demand (team)","usedPercent":0.0,"resetAt":null}]})j"},
        {"an individual limit of zero gives no on-demand window",
         R"({"planUsage":{"totalPercentUsed":1},"spendLimitUsage":{"individualLimit":0,)"
         R"("individualUsed":0}})",
         R"({"metrics":[{"label":"Monthly","usedPercent":1.0,"resetAt":null}]})"},
        {"an individual limit without usage does not fall back to the pool",
         R"({"spendLimitUsage":{"individualLimit":100,"pooledLimit":100,"pooledUsed":5}})", nullptr,
         kNoLimits},
        {"a reset beyond the millisecond range saturates",
         R"({"billingCycleEnd":9223372036854775808,"planUsage":{"totalPercentUsed":1}})",
         R"({"metrics":[{"label":"Monthly","usedPercent":1.0,"resetAt":9223372036854775807}]})"},
        {"a spend too large for a finite percentage is left out",
         R"({"planUsage":{"limit":1e-300,"totalSpend":1e300}})", nullptr, kNoLimits},
        {"nothing usable", R"({"planUsage":{"totalPercentUsed":-1},"enabled":true})", nullptr,
         kNoLimits},
    };
    run_cases(CoreProvider::Cursor, cases);
}

} // namespace
} // namespace tessaline
