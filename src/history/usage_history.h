#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tessaline {

// The reply of read_usage_history: per-day token totals of one profile's logs with their
// estimated API value, and per-model totals. The page relies on the member order of the JSON.

struct HistoryDay {
    std::string date;               // YYYY-MM-DD, local
    std::uint64_t input_tokens = 0; // cache reads and writes included
    std::uint64_t cached_input_tokens = 0;
    std::uint64_t cache_write_tokens = 0;
    std::uint64_t output_tokens = 0;
    std::uint64_t total_tokens = 0;
    std::uint64_t unpriced_tokens = 0;
    std::optional<double> estimated_cost_usd;
    std::map<std::string, std::uint64_t, std::less<>> unpriced_models; // names in byte order

    friend bool operator==(const HistoryDay&, const HistoryDay&) = default;
};

struct ModelTotal {
    std::string name;
    std::uint64_t total_tokens = 0;

    friend bool operator==(const ModelTotal&, const ModelTotal&) = default;
};

struct UsageHistory {
    std::string rate_table_date;
    std::uint32_t period_days = 0;
    bool available = false;
    bool partial = false;
    std::uint64_t record_count = 0;
    std::int64_t scanned_at = 0; // UTC ms
    std::string today;           // YYYY-MM-DD, local
    std::optional<std::string> coverage_start;
    std::vector<HistoryDay> days; // oldest first
    std::vector<ModelTotal> models;

    friend bool operator==(const UsageHistory&, const UsageHistory&) = default;
};

// Compact JSON: rateTableDate, periodDays, available, partial, recordCount, scannedAt, today,
// coverageStart, days, models; each day without "unpricedModels" when it has none.
std::string serialize_usage_history(const UsageHistory& history);

} // namespace tessaline
