/*
 * Picks one model's entry from the quota answer and turns its remaining percentages into session
 * and weekly metrics. A reported failure status ends the mapping before anything is filled in.
 * Without a usable entry list, the result holds the plan at most.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline {

namespace {

// The mapper unpacks these fields by position, so their order must match the names in its loop.
struct Window {
    std::string_view remaining_member;
    std::string_view end_member;
    std::string_view label;
};

constexpr std::array<Window, 2> kWindows{{
    {"current_interval_remaining_percent", "end_time", page_text("Session")},
    {"current_weekly_remaining_percent", "weekly_end_time", page_text("Weekly")},
}};

// The entry of the general model, or else the first one.
const nlohmann::json* model_entry(const nlohmann::json& remains) {
    // The name must match exactly. The returned pointer leads into the answer itself and is valid
    // only as long as that answer lives.
    for (const auto& entry : remains) {
        const auto& name = member_at(entry, {"model_name"});
        if (entry.is_object() && name.is_string() &&
            name.get_ref<const std::string&>() == "general") {
            return &entry;
        }
    }
    return remains.empty() ? nullptr : &remains.front();
}

} // namespace

MappedUsage map_minimax_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    const auto& quota = answer_at(answers, "quota");
    // The payload may sit under "data" or at the top level, but the status below is read from the
    // outer object in both cases.
    const auto& root = quota.is_object() && quota.contains("data") ? quota["data"] : quota;

    // A missing or unreadable status does not stop the mapping.
    if (const auto status = json_exact_i64(member_at(quota, {"base_resp", "status_code"}));
        status && *status != 0) {
        return usage;
    }
    usage.plan = display_text(member_at(root, {"current_subscribe_title"}));

    const auto& remains = member_at(root, {"model_remains"});
    const auto* entry = remains.is_array() ? model_entry(remains) : nullptr;
    if (entry == nullptr) {
        return usage;
    }
    for (const auto& [remaining_member, end_member, label] : kWindows) {
        const auto remaining = read_count(member_at(*entry, {remaining_member}));
        // 30 percent remaining gives 70 percent used, while a value above 100 skips just this
        // window.
        if (!remaining || *remaining > 100.0) {
            continue;
        }
        append_metric(usage, label, used_from_remaining_percent(*remaining),
                      read_epoch_ms_integer(member_at(*entry, {end_member})));
    }
    return usage;
}

} // namespace tessaline
