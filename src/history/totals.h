#pragma once

#include "history/log_records.h"
#include "history/pricing.h"
#include "support/time.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tessaline {

// Sums of one local day of a history scan.
struct DayTotals {
    std::uint64_t input = 0;
    std::uint64_t cached_input = 0;
    std::uint64_t cache_write = 0;
    std::uint64_t output = 0;
    std::uint64_t total = 0;
    // Tokens of models without a price, by model name in byte order.
    std::map<std::string, std::uint64_t, std::less<>> unpriced_models;
    double cost_usd = 0.0;
};

// The days of a history window, oldest first. The dates are consecutive, so a date's place is
// its distance from the first one.
class DayWindow {
public:
    DayWindow() = default;
    // The `count` dates that end with `last`; dates outside the years 0000-9999 are left out.
    DayWindow(LocalDate last, std::uint32_t count);

    DayTotals* find(LocalDate date);
    bool contains(LocalDate date) const;
    // The place of a date in the window, oldest first.
    std::optional<std::size_t> place_of(LocalDate date) const;
    DayTotals& at(std::size_t place) { return days_[place].second; }

    std::size_t size() const { return days_.size(); }
    bool empty() const { return days_.empty(); }
    auto begin() { return days_.begin(); }
    auto end() { return days_.end(); }
    auto begin() const { return days_.begin(); }
    auto end() const { return days_.end(); }

private:
    std::vector<std::pair<LocalDate, DayTotals>> days_;
    std::int64_t first_day_number_ = 0;
};

// One model name of a scan: interned at first sight and priced once.
struct ModelTally {
    std::string name;
    ModelPricing pricing;
    std::uint64_t total = 0;
    bool counted = false; // at least one record was counted under the name
};

struct TransparentStringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};

// Everything one history scan adds up.
struct HistoryAggregate {
    // Model names in the order of first sight; an id is a place in this list.
    std::deque<ModelTally> models;
    std::unordered_map<std::string, std::uint32_t, TransparentStringHash, std::equal_to<>>
        model_ids;
    // Exactly the dates of the window.
    DayWindow days;
    std::uint64_t record_count = 0;
    bool claude = false;
    bool partial = false;

    // The id of a model name, which is interned and priced (under `claude`) at first sight.
    std::uint32_t model_id(std::string_view name);
    // The tokens counted under a model name; none when no record was.
    std::optional<std::uint64_t> model_total(std::string_view name) const;
};

// Counts one de-duplicated record into its day: sums, price (or unpriced tokens), model total
// and record count. A total of 0 or a date outside the window changes nothing; a sum that would
// reach 2^53 drops the record and marks the aggregate partial.
void add_usage_record(HistoryAggregate& aggregate, LocalDate date, std::string_view model,
                      const TokenCounts& tokens, bool fast);
// The same for a model already interned (HistoryAggregate::model_id) on the day at `day` in the
// window (DayWindow::place_of).
void add_model_record(HistoryAggregate& aggregate, std::size_t day, std::uint32_t model,
                      const TokenCounts& tokens, bool fast);
// The part of it that touches the day only: sums, and the cost or the unpriced tokens. Threads
// may count into different days at once when no sum can reach 2^53.
void add_to_day(DayTotals& totals, const ModelTally& model, const TokenCounts& tokens, bool fast);

} // namespace tessaline
