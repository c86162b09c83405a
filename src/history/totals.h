#pragma once

#include "history/key_index.h"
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

// A Claude Code message gathered across the files of one scan: counted once, at the end, with
// the counts of its largest report and the model and day it was first seen with.
struct ClaudeMessage {
    // The id's place in HistoryAggregate::claude_message_ids.
    std::uint32_t id_offset = 0;
    std::uint32_t id_length = 0;
    std::uint32_t model = 0; // HistoryAggregate::model_id
    TokenCounts tokens;
    LocalDate date;
    bool fast = false;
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

    std::size_t size() const { return days_.size(); }
    bool empty() const { return days_.empty(); }
    auto begin() { return days_.begin(); }
    auto end() { return days_.end(); }
    auto begin() const { return days_.begin(); }
    auto end() const { return days_.end(); }

private:
    std::optional<std::size_t> place(LocalDate date) const;

    std::vector<std::pair<LocalDate, DayTotals>> days_;
    std::int64_t first_day_number_ = 0;
    // The last date looked up: records come in runs of one day.
    mutable std::optional<LocalDate> last_date_;
    mutable std::optional<std::size_t> last_place_;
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
    // Codex reports already counted, and their index.
    std::vector<CodexKey> codex_keys;
    KeyIndex codex_key_index;
    // Claude Code messages in the order of first sight, so that every scan of the same files
    // adds the costs in the same order; their ids side by side in one buffer, and their index.
    std::deque<ClaudeMessage> claude_messages;
    std::string claude_message_ids;
    KeyIndex claude_message_index;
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
// The same for a model already interned (HistoryAggregate::model_id).
void add_model_record(HistoryAggregate& aggregate, LocalDate date, std::uint32_t model,
                      const TokenCounts& tokens, bool fast);

} // namespace tessaline
