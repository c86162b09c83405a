#include "history/totals.h"

#include "history/pricing.h"

namespace tessaline {

namespace {

// The page reads sums as 64-bit floats; below this they stay exact.
constexpr std::uint64_t kExactLimit = std::uint64_t{1} << 53;

bool stays_exact(std::uint64_t sum, std::uint64_t add) {
    std::uint64_t result = 0;
    return !__builtin_add_overflow(sum, add, &result) && result < kExactLimit;
}

} // namespace

DayWindow::DayWindow(LocalDate last, std::uint32_t count) {
    days_.reserve(count);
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

std::optional<std::size_t> DayWindow::place(LocalDate date) const {
    if (days_.empty()) {
        return std::nullopt;
    }
    const std::int64_t offset =
        days_from_civil(date.year, date.month, date.day) - first_day_number_;
    if (offset < 0 || static_cast<std::uint64_t>(offset) >= days_.size() ||
        days_[static_cast<std::size_t>(offset)].first != date) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(offset);
}

DayTotals* DayWindow::find(LocalDate date) {
    const auto at = place(date);
    return at ? &days_[*at].second : nullptr;
}

bool DayWindow::contains(LocalDate date) const {
    return place(date).has_value();
}

std::optional<double> price_usage_record(bool claude, std::string_view model,
                                         const TokenCounts& tokens, bool fast) {
    return claude ? claude_record_cost(model, tokens, fast) : gpt_record_cost(model, tokens);
}

void add_usage_record(HistoryAggregate& aggregate, LocalDate date, std::string_view model,
                      const TokenCounts& tokens, bool fast) {
    if (tokens.total == 0 || !aggregate.days.contains(date)) {
        return;
    }
    add_priced_usage_record(aggregate, date, model, tokens,
                            price_usage_record(aggregate.claude, model, tokens, fast));
}

void add_priced_usage_record(HistoryAggregate& aggregate, LocalDate date, std::string_view model,
                             const TokenCounts& tokens, std::optional<double> cost) {
    if (tokens.total == 0) {
        return;
    }
    DayTotals* const day = aggregate.days.find(date);
    if (day == nullptr) {
        return;
    }
    auto model_total = aggregate.model_totals.find(model);
    const std::uint64_t model_sum =
        model_total == aggregate.model_totals.end() ? 0 : model_total->second;
    DayTotals& totals = *day;
    if (!stays_exact(model_sum, tokens.total) || !stays_exact(totals.total, tokens.total)) {
        aggregate.partial = true;
        return;
    }
    totals.input += tokens.input;
    totals.cached_input += tokens.cached_input;
    totals.cache_write += tokens.cache_write;
    totals.output += tokens.output;
    totals.total += tokens.total;

    if (cost) {
        totals.cost_usd += *cost;
    } else {
        if (const auto unpriced = totals.unpriced_models.find(model);
            unpriced != totals.unpriced_models.end()) {
            unpriced->second += tokens.total;
        } else {
            totals.unpriced_models.emplace(model, tokens.total);
        }
    }
    if (model_total == aggregate.model_totals.end()) {
        aggregate.model_totals.emplace(std::string(model), tokens.total);
    } else {
        model_total->second += tokens.total;
    }
    ++aggregate.record_count;
}

} // namespace tessaline
