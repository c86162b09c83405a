/*
 * Maps the "billing" answer to a plan, two dollar rows and one allowance metric. Money is read in
 * cents and converted only for the rows.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

#include <optional>

namespace tessaline {

namespace {

constexpr double kCentsPerDollar = 100.0;

// An absent value stays absent, so no zero row appears; 250 cents become 2.5 dollars.
std::optional<double> dollars(std::optional<double> cents) {
    return cents ? std::optional(*cents / kCentsPerDollar) : std::nullopt;
}

} // namespace

MappedUsage map_pioneer_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    const auto& billing = answer_at(answers, "billing");
    usage.plan = display_text(member_at(billing, {"payment_plan"}));

    const auto& free_remaining = member_at(billing, {"free_tier_remaining"});
    append_usd_amount(usage, page_text("Free credits remaining"),
                      dollars(read_signed(free_remaining)));
    append_usd_amount(usage, page_text("Reported usage"),
                      dollars(read_count(member_at(billing, {"total_usage"}))));

    const auto limit = read_count(member_at(billing, {"credit_limit"}));
    // The same member is read again as a count: a negative remainder still shows as a row above
    // but gives no percentage. Both inputs are in cents, so the ratio needs no conversion.
    const auto remaining = read_count(free_remaining);
    if (limit && remaining) {
        if (const auto percent = usage_percentage_from_remaining(*limit, *remaining)) {
            append_metric(usage, page_text("Free credit allowance"), *percent, std::nullopt);
        }
    }
    return usage;
}

} // namespace tessaline
