/*
 * Takes the plan from "settings", and a weekly pool metric and a credit cap from "billing". The
 * billing period is checked first: unless it is weekly and its start lies before its end, the
 * result holds the plan at most.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

#include <string>
#include <string_view>

namespace tessaline {

namespace {

constexpr std::string_view kWeeklyPeriod = "USAGE_PERIOD_TYPE_WEEKLY";
constexpr std::string_view kPoolNotice = page_text(
    "This weekly pool may also appear in Cursor. It is shown separately and is not added to a "
    "combined allowance.");

} // namespace

MappedUsage map_grok_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    usage.plan = display_text(answer_at(answers, "settings", {"subscription_tier_display"}));

    const auto& config = answer_at(answers, "billing", {"config"});
    const auto& period = member_at(config, {"currentPeriod"});
    const auto& type = member_at(period, {"type"});
    // The start serves only to check the period, while the end also becomes the metric's reset
    // time.
    const auto start = read_rfc3339_time(member_at(period, {"start"}));
    const auto end = read_rfc3339_time(member_at(period, {"end"}));
    if (!type.is_string() || type.get_ref<const std::string&>() != kWeeklyPeriod || !start ||
        !end || *start >= *end) {
        return usage;
    }

    // The pool's percentage as the provider gives it; no member at all means nothing used yet.
    std::optional<double> used = 0.0;
    // Here config is known to be an object, because its period was read above. A member that is
    // present but not a valid count gives no metric instead of 0 percent.
    if (config.contains("creditUsagePercent")) {
        const auto& percent = config["creditUsagePercent"];
        used = is_count(percent) ? read_number(percent) : std::nullopt;
    }
    if (used) {
        append_metric(usage, page_text("Shared weekly pool"), *used, end);
    }
    // The cap does not depend on the metric, so it can appear even when the percentage was
    // unreadable.
    append_amount(usage, page_text("Pay-as-you-go cap"),
                  read_count(member_at(config, {"onDemandCap", "val"})), "credits");
    usage.notice = std::string(kPoolNotice);
    return usage;
}

} // namespace tessaline
