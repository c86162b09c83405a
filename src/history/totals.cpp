/*
 * Adds token records up into a window of local days and into per-model tallies. add_usage_record
 * turns a date into a place and a model name into an id, add_model_record tests both running
 * totals before it changes anything, and add_to_day writes the day. Places and ids are plain
 * indexes used without a range check, so they fit only the aggregate that gave them.
 */
#include "history/totals.h"

#include "history/pricing.h"

namespace tessaline {

namespace {

// The page reads sums as 64-bit floats; below this they stay exact.
constexpr std::uint64_t kExactLimit = std::uint64_t{1} << 53;

// Overflow is tested as well as the limit because a wrapped sum would look small: 2^64 - 1 plus 2
// gives 1.
bool stays_exact(std::uint64_t sum, std::uint64_t add) {
    std::uint64_t result = 0;
    return !__builtin_add_overflow(sum, add, &result) && result < kExactLimit;
}

} // namespace

DayWindow::DayWindow(LocalDate last, std::uint32_t count) {
    days_.reserve(count);
    // With a count of 3, back takes 2, 1 and 0, so the oldest date goes in first; a count of 0
    // adds none.
    for (std::uint32_t back = count; back-- > 0;) {
        const LocalDate date = add_days(last, -static_cast<int>(back));
        if (date.year < 0 || date.year > 9999) {
            continue;
        }
        if (days_.empty()) {
            first_day_number_ = days_from_civil(date.year, date.month, date.day);
        }
        days_.emplace_back(date, DayTotals{});
    }
}

std::optional<std::size_t> DayWindow::place_of(LocalDate date) const {
    if (days_.empty()) {
        return std::nullopt;
    }
    const std::int64_t offset =
        days_from_civil(date.year, date.month, date.day) - first_day_number_;
    // The sign is tested before the cast, which would turn -1 into a huge place.
    if (offset < 0 || static_cast<std::uint64_t>(offset) >= days_.size() ||
        days_[static_cast<std::size_t>(offset)].first != date) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(offset);
}

DayTotals* DayWindow::find(LocalDate date) {
    const auto at = place_of(date);
    return at ? &days_[*at].second : nullptr;
}

bool DayWindow::contains(LocalDate date) const {
    return place_of(date).has_value();
}

std::uint32_t HistoryAggregate::model_id(std::string_view name) {
    if (const auto found = model_ids.find(name); found != model_ids.end()) {
        return found->second;
    }
    // Taken before the push, the size is the index the new entry gets. The price depends on
    // `claude` at this moment, so that flag must be set before the first name is interned.
    const auto id = static_cast<std::uint32_t>(models.size());
    models.push_back({std::string(name), model_pricing(claude, name)});
    model_ids.emplace(std::string(name), id);
    return id;
}

std::optional<std::uint64_t> HistoryAggregate::model_total(std::string_view name) const {
    const auto found = model_ids.find(name);
    if (found == model_ids.end() || !models[found->second].counted) {
        return std::nullopt;
    }
    return models[found->second].total;
}

void add_usage_record(HistoryAggregate& aggregate, LocalDate date, std::string_view model,
                      const TokenCounts& tokens, bool fast) {
    const auto day = aggregate.days.place_of(date);
    // Leaving here, before model_id runs, keeps ignored records from interning a name.
    if (tokens.total == 0 || !day) {
        return;
    }
    add_model_record(aggregate, *day, aggregate.model_id(model), tokens, fast);
}

void add_model_record(HistoryAggregate& aggregate, std::size_t day, std::uint32_t model,
                      const TokenCounts& tokens, bool fast) {
    if (tokens.total == 0) {
        return;
    }
    ModelTally& tally = aggregate.models[model];
    DayTotals& totals = aggregate.days.at(day);
    // Both sums are tested before either grows, so a refused record leaves the day and the model
    // in step.
    if (!stays_exact(tally.total, tokens.total) || !stays_exact(totals.total, tokens.total)) {
        aggregate.partial = true;
        return;
    }
    add_to_day(totals, tally, tokens, fast);
    tally.total += tokens.total;
    tally.counted = true;
    ++aggregate.record_count;
}

void add_to_day(DayTotals& totals, const ModelTally& model, const TokenCounts& tokens, bool fast) {
    totals.input += tokens.input;
    totals.cached_input += tokens.cached_input;
    totals.cache_write += tokens.cache_write;
    totals.output += tokens.output;
    totals.total += tokens.total;
    // Without a price the cost stays as it is and the record's tokens go under the model name
    // instead.
    if (const auto cost = record_cost(model.pricing, tokens, fast)) {
        totals.cost_usd += *cost;
        return;
    }
    if (const auto unpriced = totals.unpriced_models.find(model.name);
        unpriced != totals.unpriced_models.end()) {
        unpriced->second += tokens.total;
    } else {
        totals.unpriced_models.emplace(model.name, tokens.total);
    }
}

} // namespace tessaline
