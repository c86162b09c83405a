/*
 * Joins the "key" and "credits" answers: the credits give the account's balance and lifetime
 * spend, the key gives its own spends and allowance. Each row depends only on the values it needs,
 * so one answer can be absent while the other still shows.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

#include <array>
#include <string>
#include <string_view>

namespace tessaline {

namespace {

constexpr std::array<LabelledMember, 3> kKeySpends{{
    {"usage_daily", page_text("Key spend today")},
    {"usage_weekly", page_text("Key spend this week")},
    {"usage_monthly", page_text("Key spend this month")},
}};

} // namespace

MappedUsage map_openrouter_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    const auto& key = answer_at(answers, "key", {"data"});
    const auto& credits = answer_at(answers, "credits", {"data"});

    // The plan stays unset unless the flag is a real boolean.
    if (const auto& free_tier = member_at(key, {"is_free_tier"}); free_tier.is_boolean()) {
        usage.plan = free_tier.get<bool>() ? page_text("Free tier") : page_text("Pay as you go");
    }

    const auto total_credits = read_count(member_at(credits, {"total_credits"}));
    const auto total_usage = read_count(member_at(credits, {"total_usage"}));
    // Both totals are required, so the two account rows appear together or not at all. Credits of
    // 10 with usage of 12.5 show a balance of -2.5.
    const bool account_known = total_credits && total_usage;
    append_usd_amount(usage, page_text("Account balance"),
                      account_known ? std::optional(*total_credits - *total_usage) : std::nullopt);
    append_usd_amount(usage, page_text("Account lifetime spend"),
                      account_known ? total_usage : std::nullopt);
    for (const auto& [member, label] : kKeySpends) {
        append_usd_amount(usage, label, read_count(member_at(key, {member})));
    }
    // The signed read lets an overdrawn key through. With a limit of 20 and -5 remaining, 25 / 20
    // gives 125 percent below.
    const auto remaining = read_signed(member_at(key, {"limit_remaining"}));
    append_usd_amount(usage, page_text("Key remaining allowance"), remaining);

    const auto limit = read_count(member_at(key, {"limit"}));
    // A key without a readable limit still shows its remaining allowance, but no percentage.
    if (limit && remaining) {
        if (const auto percent = usage_percentage_from_remaining(*limit, *remaining)) {
            append_metric(usage, page_text("Key allowance"), *percent, std::nullopt);
        }
    }
    return usage;
}

} // namespace tessaline
