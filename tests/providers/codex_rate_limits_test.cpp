/*
 * Checks how a Codex rate-limit answer becomes the usage object that the normaliser reads. The
 * first two tests compare conversion results with expected JSON, one for whole answers and one for
 * the window length alone. The last sends a full answer through conversion, normalize_usage and
 * serialize_snapshot and compares the final text. Fixtures are JSON text read by one helper, and
 * the tests share no mutable state.
 */
#include "providers/codex/rate_limits.h"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "providers/normalize.h"
#include "support/json.h"

namespace tessaline {
namespace {

using Json = nlohmann::json;

// Asks for duplicate keys to be refused, so a fixture that repeats a member by mistake fails here.
// The failure is non-fatal: the test is marked failed with the offending text, and a null value
// lets the remaining rows still run.
Json parse(const char* text) {
    auto value = parse_json(text, JsonReadOptions{.refuse_duplicate_keys = true});
    EXPECT_TRUE(value.has_value()) << text;
    return value ? *value : Json();
}

constexpr const char* kNullWindow =
    R"({"used_percent":null,"reset_at":null,"limit_window_seconds":null})";

TEST(CodexRateLimitsToUsage, PicksLimitsAndCopiesMembers) {
    // Both JSON members are text: result is the server's answer, usage the expected conversion.
    struct Case {
        const char* name;
        const char* result;
        const char* usage;
    };
    const std::string null_windows = std::string(R"({"primary_window":)") + kNullWindow +
                                     R"(,"secondary_window":)" + kNullWindow + "}";
    // The expected output when nothing usable arrives: members are present and null, not left out.
    // The table below keeps pointers into this string, so it must outlive the table and stay
    // unmodified.
    const std::string all_null = R"({"plan_type":null,"credits":null,"available_resets":null,)"
                                 R"("included_usage_allowed":null,"rate_limit":)" +
                                 null_windows + "}";
    // In the first row the chosen entry has no secondary window and the result keeps that window
    // null. In the resets row the nested 9 and false lose to the top-level 2 and true. In the
    // window row 300 minutes give 18000 seconds and -2 give -120, while the string "12" stays a
    // string.
    const Case cases[] = {
        {"the Codex entry is preferred over the unkeyed limits",
         R"({"rateLimitsByLimitId":{"codex":{"planType":"pro","primary":{"usedPercent":5}},)"
         R"("other":{"planType":"x"}},"rateLimits":{"planType":"plus"}})",
         R"({"plan_type":"pro","credits":null,"available_resets":null,)"
         R"("included_usage_allowed":null,"rate_limit":{"primary_window":{"used_percent":5,)"
         R"("reset_at":null,"limit_window_seconds":null},"secondary_window":)"
         R"({"used_percent":null,"reset_at":null,"limit_window_seconds":null}}})"},
        {"a Codex entry that is not an object falls back to the unkeyed limits",
         R"({"rateLimitsByLimitId":{"codex":[1]},"rateLimits":{"planType":"plus",)"
         R"("credits":{"balance":"3.5","extra":[null]}}})",
         R"({"plan_type":"plus","credits":{"balance":"3.5","extra":[null]},)"
         R"("available_resets":null,"included_usage_allowed":null,"rate_limit":{)"
         R"("primary_window":{"used_percent":null,"reset_at":null,"limit_window_seconds":null},)"
         R"("secondary_window":{"used_percent":null,"reset_at":null,)"
         R"("limit_window_seconds":null}}})"},
        {"resets and included usage come from the top level only",
         R"({"rateLimits":{"rateLimitResetCredits":{"availableCount":9},)"
         R"("ordinaryUsageAllowed":false},"rateLimitResetCredits":{"availableCount":2},)"
         R"("ordinaryUsageAllowed":true})",
         R"({"plan_type":null,"credits":null,"available_resets":2,)"
         R"("included_usage_allowed":true,"rate_limit":{"primary_window":{"used_percent":null,)"
         R"("reset_at":null,"limit_window_seconds":null},"secondary_window":)"
         R"({"used_percent":null,"reset_at":null,"limit_window_seconds":null}}})"},
        {"window values are copied unjudged; minutes become seconds",
         R"({"rateLimits":{"primary":{"usedPercent":"12","resetsAt":1.5,)"
         R"("windowDurationMins":300},"secondary":{"usedPercent":-4,"resetsAt":"x",)"
         R"("windowDurationMins":-2}}})",
         R"({"plan_type":null,"credits":null,"available_resets":null,)"
         R"("included_usage_allowed":null,"rate_limit":{"primary_window":{"used_percent":"12",)"
         R"("reset_at":1.5,"limit_window_seconds":18000},"secondary_window":)"
         R"({"used_percent":-4,"reset_at":"x","limit_window_seconds":-120}}})"},
        {"a null result", "null", all_null.c_str()},
        {"a result that is not an object", R"(["rateLimits"])", all_null.c_str()},
        {"windows that are not objects", R"({"rateLimits":{"primary":7,"secondary":null}})",
         all_null.c_str()},
    };
    for (const Case& c : cases) {
        // Both sides are compared as parsed values, so member order and spacing in the fixtures do
        // not matter.
        EXPECT_EQ(codex_rate_limits_to_usage(parse(c.result)), parse(c.usage)) << c.name;
    }
}

TEST(CodexWindowToUsage, WindowLengthOnlyFromWholeMinutesInRange) {
    // Json fields let a row hold an integer, a float, a string or null; a null seconds means no
    // length could be derived.
    struct Row {
        Json minutes;
        Json seconds;
    };
    // The limits follow from 64-bit signed seconds, whose maximum is 9223372036854775807.
    // 153722867280912930 * 60 = 9223372036854775800 still fits; one minute more, or its negative,
    // goes beyond the range and gives null. The unsigned row is one above the signed maximum
    // before any multiplication. 300.0 gives null although its value is whole, because it is
    // stored as a float.
    const Row rows[] = {
        {300, 18000},
        {300.0, nullptr},
        {0, 0},
        {-5, -300},
        {"300", nullptr},
        {153722867280912930, 9223372036854775800},
        {153722867280912931, nullptr},
        {-153722867280912931, nullptr},
        {Json(std::uint64_t{9223372036854775808u}), nullptr},
        {nullptr, nullptr},
    };
    for (const Row& row : rows) {
        const Json limits = {{"secondary", {{"windowDurationMins", row.minutes}}}};
        EXPECT_EQ(codex_window_to_usage(limits, "secondary")["limit_window_seconds"], row.seconds)
            << row.minutes.dump();
    }
}

// The app-server's answer as it arrives, through the conversion and the normaliser.
TEST(CodexRateLimitsToUsage, FeedsTheNormaliser) {
    // The two entries name different plans, so "pro" in the final text shows that the keyed entry
    // was used.
    const Json result = parse(R"({
        "rateLimits": {"limitId": "codex", "planType": "plus"},
        "rateLimitsByLimitId": {"codex": {
            "limitId": "codex", "planType": "pro",
            "primary": {"usedPercent": 25, "windowDurationMins": 300, "resetsAt": 1748736000},
            "secondary": {"usedPercent": 40.5, "windowDurationMins": 10080, "resetsAt": 1749000000},
            "credits": {"hasCredits": false, "unlimited": false, "balance": "0"}}},
        "rateLimitResetCredits": {"availableCount": 2},
        "ordinaryUsageAllowed": true
    })");
    // The last argument is the read time in milliseconds and comes back as fetchedAt.
    const auto snapshot =
        normalize_usage(CoreProvider::Codex, codex_rate_limits_to_usage(result), 1'700'000'000'000);
    ASSERT_TRUE(snapshot.has_value()) << snapshot.error();
    std::string text;
    serialize_snapshot(*snapshot, text);
    EXPECT_EQ(text, "{\"id\":\"codex\",\"name\":\"Codex\",\"plan\":\"pro\",\"color\":\"#85858c\","
                    "\"initials\":\"\u2318\",\"spendToday\":null,\"metrics\":["
                    R"({"label":"Session","usedPercent":25.0,"resetAt":1748736000000,)"
                    R"("periodMinutes":300},)"
                    R"({"label":"Weekly","usedPercent":40.5,"resetAt":1749000000000,)"
                    R"("periodMinutes":10080}],"fetchedAt":1700000000000,"codexAccount":)"
                    R"({"credits":{"hasCredits":false,"unlimited":false,"balance":0.0},)"
                    R"("availableResets":2,"includedUsageAllowed":true}})");
}

} // namespace
} // namespace tessaline
