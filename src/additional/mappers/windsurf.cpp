/*
 * Converts the plan status in the "status" answer into daily and weekly windows and a dollar
 * balance. The answer gives the percent that is left, so both windows are inverted to the percent
 * used before they are appended. The parts are read independently, and the weekly window can also
 * be derived from its reset time alone.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace tessaline {

namespace {

constexpr double kMicrosPerDollar = 1'000'000.0;

// Whole Unix seconds, as ms since the epoch.
std::optional<std::int64_t> reset_of(const nlohmann::json& value) {
    const auto seconds = read_count(value);
    // Fractional seconds are refused, not rounded; the window is then appended without a reset
    // time.
    if (!seconds || std::trunc(*seconds) != *seconds) {
        return std::nullopt;
    }
    // Cannot overflow: read_count caps seconds at 9,007,199,254,740,991, and a thousand times that
    // is about 9.007e18, below the 64-bit maximum of about 9.223e18.
    return static_cast<std::int64_t>(*seconds) * 1000;
}

// A remaining percent from 0 to 100.
std::optional<double> remaining_percent(const nlohmann::json& value) {
    const auto remaining = read_count(value);
    // Above 100 the used percent would turn negative: 130 left would read as -30 used.
    if (!remaining || *remaining > 100.0) {
        return std::nullopt;
    }
    return remaining;
}

} // namespace

MappedUsage map_windsurf_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    const auto& status = answer_at(answers, "status", {"userStatus", "planStatus"});
    const auto& info = member_at(status, {"planInfo"});
    usage.plan = display_text(member_at(info, {"planName"}));

    // The daily window is hidden by an explicit true; a missing or non-boolean flag shows it.
    if (const auto& hidden = member_at(info, {"hideDailyQuota"});
        !(hidden.is_boolean() && hidden.get<bool>())) {
        if (const auto remaining =
                remaining_percent(member_at(status, {"dailyQuotaRemainingPercent"}))) {
            append_metric(usage, page_text("Daily"), used_from_remaining_percent(*remaining),
                          reset_of(member_at(status, {"dailyQuotaResetAtUnix"})));
        }
    }

    // A weekly reset without any remaining percent means the week's allowance is used up.
    const auto weekly_reset = reset_of(member_at(status, {"weeklyQuotaResetAtUnix"}));
    std::optional<double> weekly_remaining;
    // Absent and unreadable differ here. A member that is present but null or out of range gives
    // no weekly window, while an absent one with a readable reset counts as 0 left, so 100 percent
    // used.
    if (status.is_object() && status.contains("weeklyQuotaRemainingPercent")) {
        weekly_remaining = remaining_percent(status["weeklyQuotaRemainingPercent"]);
    } else if (weekly_reset) {
        weekly_remaining = 0.0;
    }
    if (weekly_remaining) {
        append_metric(usage, page_text("Weekly"), used_from_remaining_percent(*weekly_remaining),
                      weekly_reset);
    }

    const auto micros = read_count(member_at(status, {"overageBalanceMicros"}));
    // For example, 2,500,000 micros become 2.5 dollars.
    append_usd_amount(usage, page_text("Extra balance"),
                      micros ? std::optional(*micros / kMicrosPerDollar) : std::nullopt);
    return usage;
}

} // namespace tessaline
