#include "additional/mappers/usage_mappers.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace tessaline {

namespace {

constexpr std::string_view kUsd = "USD";

struct KeySpend {
    std::string_view member;
    std::string_view label;
};

constexpr std::array<KeySpend, 3> kKeySpends{{
    {"usage_daily", "Key spend today"},
    {"usage_weekly", "Key spend this week"},
    {"usage_monthly", "Key spend this month"},
}};

std::optional<Amount> usd_row(std::string_view label, std::optional<double> value) {
    return amount_row(label, value.has_value(), "", value.value_or(0.0), std::string(kUsd));
}

} // namespace

MappedUsage map_openrouter_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    const auto& key = answer_at(answers, "key", {"data"});
    const auto& credits = answer_at(answers, "credits", {"data"});

    if (const auto& free_tier = member_at(key, {"is_free_tier"}); free_tier.is_boolean()) {
        usage.plan = free_tier.get<bool>() ? "Free tier" : "Pay as you go";
    }

    const auto total_credits = read_count(member_at(credits, {"total_credits"}));
    const auto total_usage = read_count(member_at(credits, {"total_usage"}));
    const bool account_known = total_credits && total_usage;
    append_amount(usage, usd_row("Account balance",
                                 account_known ? std::optional(*total_credits - *total_usage)
                                               : std::nullopt));
    append_amount(usage,
                  usd_row("Account lifetime spend", account_known ? total_usage : std::nullopt));
    for (const auto& [member, label] : kKeySpends) {
        append_amount(usage, usd_row(label, read_count(member_at(key, {member}))));
    }
    const auto remaining = read_signed(member_at(key, {"limit_remaining"}));
    append_amount(usage, usd_row("Key remaining allowance", remaining));

    const auto limit = read_count(member_at(key, {"limit"}));
    if (limit && remaining) {
        const double used = std::max(*limit - *remaining, 0.0);
        if (const auto percent = usage_percentage(used, *limit)) {
            usage.metrics.push_back(Metric{.label = "Key allowance",
                                           .used_percent = *percent,
                                           .reset_at = std::nullopt,
                                           .period_minutes = std::nullopt});
        }
    }
    return usage;
}

} // namespace tessaline
