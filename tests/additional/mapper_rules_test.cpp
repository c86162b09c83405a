/*
 * Pins down the small reading rules that usage mappers build on, and the table that picks a mapper
 * by id. The rule tests pass single JSON values in and expect either a converted value or nothing,
 * so an unusable field counts as absent instead of raising an error. Path lookups follow the same
 * idea and give a null value when a step can't be taken. The table tests go through
 * run_usage_mapper, where an unknown id or a result without usage becomes an error text. No test
 * depends on another.
 */
#include "additional/mappers/rules.h"
#include "additional/mappers/usage_mappers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tessaline {
namespace {

using nlohmann::json;

TEST(MapperRules, NumberRuleReadsNumbersAndPlainDecimalStrings) {
    struct Case {
        json value;
        std::optional<double> expected;
    };
    // Digits on one side of the point are enough, but a bare point or an exponent without digits
    // isn't a number. Nothing is trimmed, so one space at either end refuses the text, and
    // booleans don't count as 1 or 0.
    const Case cases[] = {
        {json(7), 7.0},
        {json(-3), -3.0},
        {json(2.5), 2.5},
        {json("12.5"), 12.5},
        {json("-3"), -3.0},
        {json("1e3"), 1000.0},
        {json("+7"), 7.0},
        {json(".5"), 0.5},
        {json("5."), 5.0},
        {json("2E-1"), 0.2},
        {json(" 1"), std::nullopt},
        {json("1 "), std::nullopt},
        {json("1,000"), std::nullopt},
        {json("0x10"), std::nullopt},
        {json(""), std::nullopt},
        {json("."), std::nullopt},
        {json("1e"), std::nullopt},
        {json("++1"), std::nullopt},
        {json("nan(1)"), std::nullopt},
        {json(true), std::nullopt},
        {json(nullptr), std::nullopt},
        {json::array(), std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(read_number(value), expected) << value.dump();
    }
    // These two stand outside the table because NaN never compares equal, not even to itself. The
    // number rule lets non-finite values through; the count test after it is what refuses them.
    EXPECT_TRUE(std::isinf(*read_number(json("-Infinity"))));
    EXPECT_TRUE(std::isnan(*read_number(json("NaN"))));
    EXPECT_FALSE(is_count(json("inf")));
}

TEST(MapperRules, CountAndSignedTestsHoldTheirBounds) {
    EXPECT_TRUE(is_count(json(0)));
    EXPECT_TRUE(is_count(json(-0.0)));
    // This is 2^53 - 1. From 2^53 on, neighbouring integers can share one double, so the next
    // value up is refused below, and read_signed holds the same limit on the negative side.
    EXPECT_TRUE(is_count(json(9'007'199'254'740'991LL)));
    EXPECT_TRUE(is_count(json(0.5)));
    EXPECT_FALSE(is_count(json(-1)));
    EXPECT_FALSE(is_count(json(9'007'199'254'740'992LL)));
    EXPECT_FALSE(is_count(json(18'446'744'073'709'551'615ULL)));
    EXPECT_EQ(read_signed(json(-9'007'199'254'740'991LL)), -9'007'199'254'740'991.0);
    EXPECT_EQ(read_signed(json(-9'007'199'254'740'992LL)), std::nullopt);
    EXPECT_EQ(read_signed(json("-3.2")), -3.2);
}

TEST(MapperRules, DisplayTextTakesShortTextsWithoutControls) {
    EXPECT_EQ(display_text(json("")), std::nullopt);
    EXPECT_EQ(display_text(json(std::string(120, 'a'))), std::string(120, 'a'));
    EXPECT_EQ(display_text(json(std::string(121, 'a'))), std::nullopt);
    std::string three_byte;
    for (int i = 0; i < 40; ++i) {
        three_byte += "\xE2\x82\xAC"; // euro sign
    }
    // The euro sign takes three bytes, so 40 of them fill 120 bytes and a 41st makes 123. The
    // limit therefore counts bytes: 41 characters alone would be far below it.
    EXPECT_EQ(display_text(json(three_byte)), three_byte);
    EXPECT_EQ(display_text(json(three_byte + "\xE2\x82\xAC")), std::nullopt);
    EXPECT_EQ(display_text(json("a\tb")), std::nullopt);
    // The bytes C2 85 encode the control character U+0085, so looking only for bytes below 0x20
    // would miss it.
    EXPECT_EQ(display_text(json("a\xC2\x85")), std::nullopt);
    EXPECT_EQ(display_text(json(" Pro ")), " Pro ");
    EXPECT_EQ(display_text(json(5)), std::nullopt);
}

TEST(MapperRules, TimesAndPaths) {
    // The lower bound is inclusive: twelve digits are refused and 10^12 is taken. The value must
    // also be stored as a JSON integer, which is why 1.7e12 and the quoted number give nothing.
    EXPECT_EQ(read_epoch_ms_integer(json(999'999'999'999LL)), std::nullopt);
    EXPECT_EQ(read_epoch_ms_integer(json(1'000'000'000'000LL)), 1'000'000'000'000LL);
    EXPECT_EQ(read_epoch_ms_integer(json(9'007'199'254'740'992LL)), std::nullopt);
    EXPECT_EQ(read_epoch_ms_integer(json(1.7e12)), std::nullopt);
    EXPECT_EQ(read_epoch_ms_integer(json("1700000000000")), std::nullopt);
    // 2026-03-01T08:00:00Z
    EXPECT_EQ(read_rfc3339_time(json("2026-03-01 10:00:00+02:00")), 1'772'352'000'000LL);
    // Digits past the milliseconds are cut off, not rounded: .9999 gives 999 ms and doesn't carry
    // into the next second.
    EXPECT_EQ(read_rfc3339_time(json("2026-03-01T10:00:00.9999Z")), 1'772'359'200'999LL);
    EXPECT_EQ(read_rfc3339_time(json(1)), std::nullopt);

    UsageAnswers answers{{"a", json::parse(R"({"b":{"c":3},"list":[1]})")}};
    EXPECT_EQ(answer_at(answers, "a", {"b", "c"}), 3);
    EXPECT_TRUE(answer_at(answers, "a", {"b", "missing", "c"}).is_null());
    // Path steps name object members only, so "0" doesn't reach the first element of an array.
    EXPECT_TRUE(answer_at(answers, "a", {"list", "0"}).is_null());
    EXPECT_TRUE(answer_at(answers, "missing", {"b"}).is_null());
}

TEST(MapperRules, PercentageIsNeverCappedAndNeedsALimit) {
    EXPECT_EQ(usage_percentage(150, 100), 150.0);
    EXPECT_EQ(usage_percentage(1, 0), std::nullopt);
    EXPECT_EQ(usage_percentage(1, -1), std::nullopt);
    // The quotient overflows to infinity, which is reported as no percentage.
    EXPECT_EQ(usage_percentage(1e308, 1e-308), std::nullopt);
}

TEST(UsageMapperTable, HoldsEveryRowAndRunsOnlyKnownMappers) {
    // The size and both ends are fixed here, so adding, removing or reordering mappers means
    // changing these lines too.
    EXPECT_EQ(usage_mappers().size(), 35U);
    EXPECT_EQ(usage_mappers().front().id, "alibaba");
    EXPECT_EQ(usage_mappers().back().id, "commandcode");
    // Ids are matched exactly: a different case or a trailing space already makes a known id
    // unknown.
    for (const char* id : {"kiro", "duckai", "DeepSeek", "deepseek "}) {
        EXPECT_EQ(run_usage_mapper(id, {}, 0),
                  std::unexpected(std::string(kNoVerifiedMapperMessage)))
            << id;
    }
}

TEST(UsageMapperTable, EmptyResultFailsWithTheNoticeOrTheGenericText) {
    EXPECT_EQ(run_usage_mapper("deepseek", {}, 0),
              std::unexpected(std::string(kNoUsageDataMessage)));
    // A plan alone is no usage.
    UsageAnswers plan_only{{"key", json::parse(R"({"data":{"is_free_tier":true}})")}};
    EXPECT_EQ(run_usage_mapper("openrouter", plan_only, 0),
              std::unexpected(std::string(kNoUsageDataMessage)));
    // With no amounts to show, the notice set by the mapper takes the place of the generic text as
    // the error.
    UsageAnswers unavailable{{"balance", json::parse(R"({"is_available":false})")}};
    EXPECT_EQ(run_usage_mapper("deepseek", unavailable, 0),
              std::unexpected(std::string("DeepSeek reports insufficient balance for API calls.")));
    // Amounts alone are usage.
    UsageAnswers amounts{{"key", json::parse(R"({"data":{"usage_daily":1}})")}};
    ASSERT_TRUE(run_usage_mapper("openrouter", amounts, 0));
}

} // namespace
} // namespace tessaline
