#pragma once

// The tables of recorded provider answers that the usage mapper tests and the end-to-end reads
// share. tests/additional/fixtures/<provider id>/cases.json holds an array of cases:
//
//   {"case": "what it shows",
//    "ids": ["windsurf", "devin"],          // optional: the ids read with it (else the folder's)
//    "now": 1767225600000,                  // optional: the read's time (else kDefaultCaseNow)
//    "answers": {"<request key>": <answer>, ...},
//    "expected": {"plan": ..., "metrics": [{"label", "usedPercent", "resetAt"}],
//                 "amounts": [{"label", "value", "currency", "unit"}], "notice": ..., "warning":
//                 ...}
//    or "failure": "the read's failure text"}
//
// Members of "expected" that are left out are empty (no plan, no rows, no notice, no warning).
// The first case of each file is a complete answer of every request of the provider; the
// end-to-end reads serve it.

#include "additional/mappers/usage_mappers.h"
#include "additional/results.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace tessaline::testing {

// 2026-01-01T00:00:00Z.
inline constexpr std::int64_t kDefaultCaseNow = 1'767'225'600'000;

struct MapperCase {
    std::string name;
    std::vector<std::string> ids;
    std::int64_t now_ms = kDefaultCaseNow;
    UsageAnswers answers;
    std::optional<std::string> failure;
    MappedUsage expected;
};

inline std::filesystem::path mapper_fixture_dir() {
    return TESSALINE_MAPPER_FIXTURE_DIR;
}

inline std::optional<std::string> optional_text(const nlohmann::json& value) {
    return value.is_string() ? std::optional(value.get<std::string>()) : std::nullopt;
}

inline MappedUsage expected_usage(const nlohmann::json& expected) {
    MappedUsage usage;
    usage.plan = optional_text(expected.value("plan", nlohmann::json()));
    usage.notice = optional_text(expected.value("notice", nlohmann::json()));
    usage.warning = expected.value("warning", false);
    for (const auto& metric : expected.value("metrics", nlohmann::json::array())) {
        const auto& reset = metric.value("resetAt", nlohmann::json());
        usage.metrics.push_back(Metric{
            .label = metric.at("label").get<std::string>(),
            .used_percent = metric.at("usedPercent").get<double>(),
            .reset_at = reset.is_null() ? std::nullopt : std::optional(reset.get<std::int64_t>()),
            .period_minutes = std::nullopt});
    }
    for (const auto& amount : expected.value("amounts", nlohmann::json::array())) {
        usage.amounts.push_back(
            Amount{.label = amount.at("label").get<std::string>(),
                   .value = amount.at("value").get<double>(),
                   .currency = optional_text(amount.value("currency", nlohmann::json())),
                   .unit = amount.value("unit", "")});
    }
    return usage;
}

// The cases of one provider folder.
inline std::vector<MapperCase> load_mapper_cases(const std::string& provider) {
    const auto file = mapper_fixture_dir() / provider / "cases.json";
    std::ifstream in(file);
    EXPECT_TRUE(in) << file;
    const auto document = nlohmann::json::parse(in);
    std::vector<MapperCase> cases;
    for (const auto& entry : document) {
        MapperCase item;
        item.name = provider + ": " + entry.at("case").get<std::string>();
        item.ids = entry.value("ids", std::vector<std::string>{provider});
        item.now_ms = entry.value("now", kDefaultCaseNow);
        for (const auto& [key, answer] : entry.at("answers").items()) {
            item.answers.emplace(key, answer);
        }
        if (entry.contains("failure")) {
            item.failure = entry.at("failure").get<std::string>();
        } else {
            item.expected = expected_usage(entry.at("expected"));
        }
        cases.push_back(std::move(item));
    }
    return cases;
}

// The provider folders, in name order.
inline std::vector<std::string> mapper_fixture_providers() {
    std::vector<std::string> providers;
    for (const auto& entry : std::filesystem::directory_iterator(mapper_fixture_dir())) {
        if (entry.is_directory()) {
            providers.push_back(entry.path().filename().string());
        }
    }
    std::sort(providers.begin(), providers.end());
    return providers;
}

// Percentages and values are compared within a few units in the last place, so that a table
// can write 0.6 for 12 / 2000 * 100; everything else exactly.
inline void expect_same_number(double actual, double expected, const std::string& what) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what;
        return;
    }
    EXPECT_DOUBLE_EQ(actual, expected) << what;
}

inline void expect_same_rows(const std::vector<Metric>& metrics, const std::vector<Amount>& amounts,
                             const MappedUsage& expected, const std::string& context) {
    ASSERT_EQ(metrics.size(), expected.metrics.size()) << context;
    for (std::size_t i = 0; i < metrics.size(); ++i) {
        const std::string what = context + " / metric " + std::to_string(i);
        EXPECT_EQ(metrics[i].label, expected.metrics[i].label) << what;
        expect_same_number(metrics[i].used_percent, expected.metrics[i].used_percent, what);
        EXPECT_EQ(metrics[i].reset_at, expected.metrics[i].reset_at) << what;
        EXPECT_EQ(metrics[i].period_minutes, std::nullopt) << what;
    }
    ASSERT_EQ(amounts.size(), expected.amounts.size()) << context;
    for (std::size_t i = 0; i < amounts.size(); ++i) {
        const std::string what = context + " / amount " + std::to_string(i);
        EXPECT_EQ(amounts[i].label, expected.amounts[i].label) << what;
        expect_same_number(amounts[i].value, expected.amounts[i].value, what);
        EXPECT_EQ(amounts[i].currency, expected.amounts[i].currency) << what;
        EXPECT_EQ(amounts[i].unit, expected.amounts[i].unit) << what;
    }
}

inline void expect_same_usage(const MappedUsage& actual, const MappedUsage& expected,
                              const std::string& context) {
    EXPECT_EQ(actual.plan, expected.plan) << context;
    EXPECT_EQ(actual.notice, expected.notice) << context;
    EXPECT_EQ(actual.warning, expected.warning) << context;
    expect_same_rows(actual.metrics, actual.amounts, expected, context);
}

} // namespace tessaline::testing
