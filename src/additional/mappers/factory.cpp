/*
 * Turns the "settings" and "limits" answers into a plan name, window metrics, one dollar amount
 * and a notice. The mapper crosses every pool with every window, so each lookup walks from the
 * limits to a pool and then to a window. A window that is present but unreadable or already over
 * sets the warning flag. That flag picks the notice at the end, so the choice must stay after the
 * loops.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline {

namespace {

constexpr std::string_view kOmittedWindowsNotice = page_text(
    "Some Factory windows are missing or expired and were omitted. No unused allowance was "
    "inferred. This connection uses an explicitly supplied access token; sign in again in Droid "
    "when it expires.");
constexpr std::string_view kLimitsNotice = page_text(
    "Factory default-organization limits from an explicitly supplied access token. No credential "
    "refresh, local-login discovery or legacy token-pool fallback.");

constexpr double kCentsPerDollar = 100.0;

// Pools with the prefix of their windows' labels.
constexpr std::array<LabelledMember, 2> kPools{{
    {"standard", ""},
    {"core", "Core "},
}};

constexpr std::array<LabelledMember, 3> kWindows{{
    {"fiveHour", page_text("Session")},
    {"weekly", page_text("Weekly")},
    {"monthly", page_text("Monthly")},
}};

// An RFC 3339 time, or a JSON integer taken as ms since the epoch whatever its size.
std::optional<std::int64_t> window_end(const nlohmann::json& value) {
    // Only a JSON string can succeed here, so a numeric value falls through to the integer
    // reading.
    if (const auto time = read_rfc3339_time(value)) {
        return time;
    }
    return json_exact_i64(value);
}

} // namespace

MappedUsage map_factory_usage(const UsageAnswers& answers, std::int64_t now_ms) {
    MappedUsage usage;
    usage.plan = display_text(answer_at(answers, "settings", {"factoryTier"}));

    const auto& limits = answer_at(answers, "limits", {"limits"});
    for (const auto& [pool, prefix] : kPools) {
        for (const auto& [key, label] : kWindows) {
            const auto& window = member_at(limits, {pool, key});
            // An absent window and an explicit null look the same, since member_at answers null
            // for both, and neither raises the warning.
            if (window.is_null()) {
                continue;
            }
            const auto end = window_end(member_at(window, {"windowEnd"}));
            const auto used = read_count(member_at(window, {"usedPercent"}));
            // A window that ends exactly at now_ms already counts as over.
            if (end && used && *end > now_ms) {
                append_metric(usage, std::string(prefix) + std::string(label), *used, end);
            } else {
                usage.warning = true;
            }
        }
    }

    // The signed read keeps a negative balance: -250 cents becomes -2.5 dollars. An unreadable
    // balance adds no row and leaves the warning alone.
    const auto cents = read_signed(answer_at(answers, "limits", {"extraUsageBalanceCents"}));
    append_usd_amount(usage, page_text("Extra usage balance"),
                      cents ? std::optional(*cents / kCentsPerDollar) : std::nullopt);
    usage.notice = std::string(usage.warning ? kOmittedWindowsNotice : kLimitsNotice);
    return usage;
}

} // namespace tessaline
