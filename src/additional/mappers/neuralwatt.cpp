/*
 * Reports balance, monthly spend and remaining energy as separate amounts, and the energy used in
 * the billing period as a metric. All come from the one "quota" answer, and an unreadable value
 * drops only what depends on it. An inactive subscription adds a warning but hides none of the
 * rows.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

#include <string>
#include <string_view>

namespace tessaline {

namespace {

constexpr std::string_view kInactiveNotice =
    page_text("Neuralwatt does not report an active subscription. Available balances are shown.");

} // namespace

MappedUsage map_neuralwatt_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    const auto& quota = answer_at(answers, "quota");
    const auto& subscription = member_at(quota, {"subscription"});
    usage.plan = display_text(member_at(subscription, {"plan"}));

    // The balance may be negative and is then shown as such, while a negative spend is dropped by
    // read_count.
    append_usd_amount(usage, page_text("Credit balance"),
                      read_signed(member_at(quota, {"balance", "credits_remaining_usd"})));
    append_usd_amount(usage, page_text("Spend this month"),
                      read_count(member_at(quota, {"usage", "current_month", "cost_usd"})));
    append_amount(usage, page_text("Energy remaining"),
                  read_signed(member_at(subscription, {"kwh_remaining"})), "kWh");

    const auto used = read_count(member_at(subscription, {"kwh_used"}));
    const auto included = read_count(member_at(subscription, {"kwh_included"}));
    if (used && included) {
        // 12 of 48 kWh gives 25 percent and 60 of 48 gives 125, as usage above the included amount
        // is not capped. An included amount of zero gives no metric.
        if (const auto percent = usage_percentage(*used, *included)) {
            append_metric(usage, page_text("Billing-period energy"), *percent,
                          read_rfc3339_time(member_at(subscription, {"current_period_end"})));
        }
    }

    // A missing or non-text status raises no warning; any text other than exactly "active" does.
    if (const auto& status = member_at(subscription, {"status"});
        status.is_string() && status.get_ref<const std::string&>() != "active") {
        usage.notice = std::string(kInactiveNotice);
        usage.warning = true;
    }
    return usage;
}

} // namespace tessaline
