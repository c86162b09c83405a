/*
 * Reads a plan and two balances from the data object of the "limits" answer, each on its own, so
 * an unreadable one does not suppress the others.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

#include <string>
#include <string_view>

namespace tessaline {

namespace {

constexpr std::string_view kAccessNotice =
    page_text("Venice reports API access is not currently permitted.");

} // namespace

MappedUsage map_venice_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    const auto& data = answer_at(answers, "limits", {"data"});
    usage.plan = display_text(member_at(data, {"apiTier", "id"}));
    // Dollars may be negative and are read signed; a negative DIEM balance fails the count test
    // and gives no row.
    append_usd_amount(usage, page_text("USD balance"),
                      read_signed(member_at(data, {"balances", "USD"})));
    append_amount(usage, page_text("DIEM balance"),
                  read_count(member_at(data, {"balances", "DIEM"})), "DIEM");
    // Needs an explicit false. Without balance rows this notice becomes the failure text of
    // run_usage_mapper.
    if (const auto& permitted = member_at(data, {"accessPermitted"});
        permitted.is_boolean() && !permitted.get<bool>()) {
        usage.notice = std::string(kAccessNotice);
        usage.warning = true;
    }
    return usage;
}

} // namespace tessaline
