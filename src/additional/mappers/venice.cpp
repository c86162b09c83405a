#include "additional/mappers/usage_mappers.h"

#include <string>
#include <string_view>

namespace tessaline {

namespace {

constexpr std::string_view kAccessNotice = "Venice reports API access is not currently permitted.";

} // namespace

MappedUsage map_venice_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    const auto& data = answer_at(answers, "limits", {"data"});
    usage.plan = display_text(member_at(data, {"apiTier", "id"}));
    append_usd_amount(usage, "USD balance", read_signed(member_at(data, {"balances", "USD"})));
    append_amount(usage, "DIEM balance", read_count(member_at(data, {"balances", "DIEM"})), "DIEM");
    if (const auto& permitted = member_at(data, {"accessPermitted"});
        permitted.is_boolean() && !permitted.get<bool>()) {
        usage.notice = std::string(kAccessNotice);
        usage.warning = true;
    }
    return usage;
}

} // namespace tessaline
