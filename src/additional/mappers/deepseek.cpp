/*
 * Lists the balances of an account, three rows per currency entry, and warns when the service says
 * the balance is insufficient. The entries and the availability flag are read independently, so
 * the warning appears even when no balance could be listed.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace tessaline {

namespace {

// Only the first balance entries are looked at; an account has one per currency.
constexpr std::size_t kMaxBalanceEntries = 8;

constexpr std::string_view kInsufficientBalanceNotice =
    page_text("DeepSeek reports insufficient balance for API calls.");

constexpr std::array<LabelledMember, 3> kBalanceMembers{{
    {"total_balance", page_text("Balance")},
    {"granted_balance", page_text("Granted credits")},
    {"topped_up_balance", page_text("Paid balance")},
}};

} // namespace

MappedUsage map_deepseek_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    const auto& entries = answer_at(answers, "balance", {"balance_infos"});
    if (entries.is_array()) {
        const std::size_t count = std::min(entries.size(), kMaxBalanceEntries);
        for (std::size_t i = 0; i < count; ++i) {
            const auto& entry = entries[i];
            const auto currency = currency_code(member_at(entry, {"currency"}));
            // Without a usable currency code the amounts would have no unit, so the entire entry
            // is skipped.
            if (!currency) {
                continue;
            }
            for (const auto& [member, label] : kBalanceMembers) {
                // Read as signed, so a negative balance is not ruled out as a count. For an
                // unreadable value, the 0.0 below is just a filler and has_value() marks the row
                // as having none.
                const auto value = read_signed(member_at(entry, {member}));
                append_amount(
                    usage, amount_row(label, value.has_value(), "", value.value_or(0.0), currency));
            }
        }
    }
    // Only a boolean false warns; a missing flag says nothing.
    if (const auto& available = answer_at(answers, "balance", {"is_available"});
        available.is_boolean() && !available.get<bool>()) {
        usage.notice = std::string(kInsufficientBalanceNotice);
        usage.warning = true;
    }
    return usage;
}

} // namespace tessaline
