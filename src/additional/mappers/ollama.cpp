/*
 * Maps the "balance" answer to metrics for included credits and for session and weekly windows,
 * plus dollar rows for included and purchased credits. The three parts are read independently, so
 * any of them may be absent without affecting the others. The notice is set in every case.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

#include <array>
#include <string>
#include <string_view>

namespace tessaline {

namespace {

constexpr std::string_view kCloudNotice = page_text(
    "Cloud balances only. Team members may share these balances. Local models are not counted.");

constexpr std::array<LabelledMember, 2> kLegacyWindows{{
    {"session", page_text("Session")},
    {"weekly", page_text("Weekly")},
}};

} // namespace

MappedUsage map_ollama_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    const auto& included = answer_at(answers, "balance", {"included"});

    const auto balance = read_count(member_at(included, {"balance_usd"}));
    const auto allowance = read_signed(member_at(included, {"allowance_usd"}));
    // These bounds keep the used share between 0 and 100 percent: an allowance of 20 with a
    // balance of 5 gives 15 / 20, or 75 percent. A balance above the allowance adds neither the
    // metric nor the balance row.
    if (balance && allowance && *allowance > 0.0 && *allowance >= *balance) {
        if (const auto percent = usage_percentage(*allowance - *balance, *allowance)) {
            append_metric(usage, page_text("Monthly included credits"), *percent,
                          read_rfc3339_time(member_at(included, {"period", "until"})));
            append_usd_amount(usage, page_text("Included balance"), *balance);
        }
    }

    for (const auto& [member, label] : kLegacyWindows) {
        const auto& window = member_at(included, {member});
        const auto remaining = read_signed(member_at(window, {"remaining_percent"}));
        // An absent window reads as null and is skipped here. Zero remaining is valid and gives
        // 100 percent used.
        if (!remaining || *remaining < 0.0 || *remaining > 100.0) {
            continue;
        }
        append_metric(usage, label, used_from_remaining_percent(*remaining),
                      read_rfc3339_time(member_at(window, {"resets_at"})));
    }

    // Purchased credits sit beside the included ones in the answer, not inside them.
    append_usd_amount(usage, page_text("Purchased credits"),
                      read_count(answer_at(answers, "balance", {"purchased", "balance_usd"})));
    usage.notice = std::string(kCloudNotice);
    return usage;
}

} // namespace tessaline
