/*
 * Builds a weekly and a session metric from the quota's counters, then compares them with the
 * ratios the same answer reports. window_metric does the reading for both, and is_session_window
 * decides which entry of the limits list may be the session. The comparison runs last because it
 * goes over the metrics already collected. A mismatch only adds a warning and a notice, and the
 * percentages from the counters stay.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

namespace tessaline {

namespace {

constexpr std::size_t kMaxLimits = 8;
constexpr double kHoursPerDay = 24.0;
constexpr double kMinutesPerDay = 1'440.0;
constexpr double kRatioTolerancePercent = 0.1;

constexpr std::string_view kConflictNotice = page_text(
    "Kimi returned conflicting quota fields. Live counters are shown; contradictory ratios are "
    "omitted.");

// A window shorter than a day: the provider's session limit.
bool is_session_window(const nlohmann::json& window) {
    const auto& unit = member_at(window, {"timeUnit"});
    const auto duration = read_count(member_at(window, {"duration"}));
    if (!unit.is_string() || !duration) {
        return false;
    }
    // The comparison is strict: 300 minutes is a session window, but 24 hours or 1440 minutes is
    // not. Other units are refused.
    const auto& name = unit.get_ref<const std::string&>();
    return (name == "TIME_UNIT_HOUR" && *duration < kHoursPerDay) ||
           (name == "TIME_UNIT_MINUTE" && *duration < kMinutesPerDay);
}

// A limit with the count used, or else the count left.
std::optional<Metric> window_metric(std::string_view label, const nlohmann::json& window) {
    const auto limit = read_count(member_at(window, {"limit"}));
    if (!limit) {
        return std::nullopt;
    }
    std::optional<double> percent;
    // The remaining count is consulted only when the used count is unreadable. With a limit of 200
    // and 50 remaining, 150 are used, which gives 75 percent.
    if (const auto used = read_count(member_at(window, {"used"}))) {
        percent = usage_percentage(*used, *limit);
    } else if (const auto remaining = read_count(member_at(window, {"remaining"}))) {
        percent = usage_percentage_from_remaining(*limit, *remaining);
    }
    // A limit of zero ends here, since no percentage can be formed from it.
    if (!percent) {
        return std::nullopt;
    }
    auto reset_at = read_rfc3339_time(member_at(window, {"resetTime"}));
    // The reset time may come under either spelling of its name, and the metric is kept if neither
    // can be read.
    if (!reset_at) {
        reset_at = read_rfc3339_time(member_at(window, {"reset_time"}));
    }
    return Metric{.label = std::string(label),
                  .used_percent = *percent,
                  .reset_at = reset_at,
                  .period_minutes = std::nullopt};
}

} // namespace

MappedUsage map_kimi_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    const auto& quota = answer_at(answers, "quota");
    if (auto weekly = window_metric(page_text("Weekly"), member_at(quota, {"usage"}))) {
        usage.metrics.push_back(std::move(*weekly));
    }

    if (const auto& limits = member_at(quota, {"limits"}); limits.is_array()) {
        const std::size_t count = std::min(limits.size(), kMaxLimits);
        // The search stops once a session metric exists, so the first usable entry wins. A session
        // window with unreadable detail does not stop it. The cap counts positions looked at,
        // including those skipped.
        for (std::size_t i = 0; i < count && !has_metric(usage, page_text("Session")); ++i) {
            if (!is_session_window(member_at(limits[i], {"window"}))) {
                continue;
            }
            if (auto session =
                    window_metric(page_text("Session"), member_at(limits[i], {"detail"}))) {
                usage.metrics.push_back(std::move(*session));
            }
        }
    }

    for (const auto& metric : usage.metrics) {
        // The labels are Weekly and Session only, so whatever is not weekly is compared with the
        // five-hour ratio.
        const std::string_view limit =
            metric.label == page_text("Weekly") ? "limit_7d" : "limit_5h";
        const auto ratio = read_signed(member_at(quota, {"usages", limit, "used_ratio"}));
        // The ratio is a fraction and is scaled to percent first. A missing ratio is no conflict,
        // and one conflict is enough to end the loop.
        if (ratio && std::fabs(*ratio * 100.0 - metric.used_percent) > kRatioTolerancePercent) {
            usage.notice = std::string(kConflictNotice);
            usage.warning = true;
            break;
        }
    }
    return usage;
}

} // namespace tessaline
