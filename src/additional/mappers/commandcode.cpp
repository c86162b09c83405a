/*
 * Builds a plan name, window percentages and remaining credits from the "credits" and
 * "subscription" answers. The two tables pair JSON members with labels and fix the row order, so a
 * new window or credit kind needs only a table entry. No notice or warning is set here.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

#include <array>
#include <string_view>

namespace tessaline {

namespace {

constexpr std::array<LabelledMember, 2> kWindows{{
    {"fiveHour", page_text("Session")},
    {"weekly", page_text("Weekly")},
}};

constexpr std::array<LabelledMember, 3> kCredits{{
    {"monthlyCredits", page_text("Monthly credits remaining")},
    {"purchasedCredits", page_text("Purchased credits remaining")},
    {"freeCredits", page_text("Free credits remaining")},
}};

} // namespace

MappedUsage map_commandcode_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    const auto& credits = answer_at(answers, "credits", {"credits"});
    const auto& limits = answer_at(answers, "credits", {"windowLimits"});

    usage.plan = display_text(answer_at(answers, "subscription", {"data", "planId"}));
    // The plan id beside the credits is used only when the subscription answer gives no
    // displayable one.
    if (!usage.plan) {
        usage.plan = display_text(member_at(credits, {"planId"}));
    }

    for (const auto& [key, label] : kWindows) {
        const auto& window = member_at(limits, {key});
        const auto used = read_count(member_at(window, {"used"}));
        const auto cap = read_count(member_at(window, {"cap"}));
        // A window without both counts, or without a computable percentage, is left out while the
        // others go on.
        if (!used || !cap) {
            continue;
        }
        const auto percent = usage_percentage(*used, *cap);
        if (!percent) {
            continue;
        }
        const auto& reset = member_at(window, {"resetAt"});
        auto reset_at = read_epoch_ms_integer(reset);
        // The reset may be an integer in epoch milliseconds or an RFC 3339 text; if neither reads,
        // the metric is still added without a time.
        if (!reset_at) {
            reset_at = read_rfc3339_time(reset);
        }
        append_metric(usage, label, *percent, reset_at);
    }

    for (const auto& [member, label] : kCredits) {
        append_amount(usage, label, read_count(member_at(credits, {member})), "credits");
    }
    return usage;
}

} // namespace tessaline
