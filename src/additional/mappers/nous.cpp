/*
 * Combines the "billing" and "subscription" answers into balance, spend and credit rows plus up to
 * two metrics. The spend and the remaining credits are read once, then used both as rows and as
 * inputs to the percentages. A missing limit therefore costs the metric but not the row.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

namespace tessaline {

MappedUsage map_nous_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    const auto& billing = answer_at(answers, "billing");
    const auto& cap = member_at(billing, {"monthlyCap"});
    const auto& current = answer_at(answers, "subscription", {"current"});
    usage.plan = display_text(member_at(current, {"tierName"}));

    const auto spent = read_count(member_at(cap, {"spentThisMonthUsd"}));
    const auto remaining = read_count(member_at(current, {"creditsRemaining"}));
    append_usd_amount(usage, page_text("Balance"), read_signed(member_at(billing, {"balanceUsd"})));
    append_usd_amount(usage, page_text("Spend this month"), spent);
    append_amount(usage, page_text("Credits remaining"), remaining, "credits");

    // The monthly cap carries no reset time, unlike the subscription credits below.
    if (const auto limit = read_count(member_at(cap, {"limitUsd"})); spent && limit) {
        if (const auto percent = usage_percentage(*spent, *limit)) {
            append_metric(usage, page_text("Monthly cap"), *percent, std::nullopt);
        }
    }
    if (const auto credits = read_count(member_at(current, {"monthlyCredits"}));
        credits && remaining) {
        // With 1000 monthly credits and 250 remaining, 75 percent is used. If 1200 remain, the
        // result is 0 percent, not a negative value.
        if (const auto percent = usage_percentage_from_remaining(*credits, *remaining)) {
            append_metric(usage, page_text("Subscription credits"), *percent,
                          read_rfc3339_time(member_at(current, {"cycleEndsAt"})));
        }
    }
    return usage;
}

} // namespace tessaline
