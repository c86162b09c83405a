/*
 * Copies the used percentage and reset time of each known window from the "quota" answer into a
 * metric. Windows without a readable percentage are skipped, and the metrics keep the order of the
 * table.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

#include <array>
#include <string>
#include <string_view>

namespace tessaline {

namespace {

constexpr std::string_view kGoNotice = page_text(
    "Account-wide Go limits reported by OpenCode. Zen balances and local request history are not "
    "included in this connection.");

constexpr std::array<LabelledMember, 3> kWindows{{
    {"rolling", page_text("Session")},
    {"weekly", page_text("Weekly")},
    {"monthly", page_text("Monthly")},
}};

} // namespace

MappedUsage map_opencode_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    const auto& windows = answer_at(answers, "quota", {"usage"});
    for (const auto& [member, label] : kWindows) {
        const auto& window = member_at(windows, {member});
        // The value is already a used percentage, so it needs no conversion. Zero is shown, and
        // nothing caps it at 100.
        if (const auto used = read_count(member_at(window, {"percent"}))) {
            append_metric(usage, label, *used, read_rfc3339_time(member_at(window, {"resetsAt"})));
        }
    }
    // The notice describes the limits shown, so it is left out when no window could be read.
    if (!usage.metrics.empty()) {
        usage.notice = std::string(kGoNotice);
    }
    return usage;
}

} // namespace tessaline
