/*
 * Maps the "quota" answer to a plan and up to three percentage metrics, which all share one reset
 * time. bucket_used_percent decides whether a snapshot bucket has a meaningful percentage, and a
 * bucket without one gives no row. When no row came out and the seat is billed by token,
 * map_copilot_usage reports the credits used and an explanatory notice instead.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

#include "support/time.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

constexpr std::string_view kOrganizationSeatNotice =
    page_text("This organization-managed seat does not report a personal percentage allowance. "
              "Organization billing is not requested.");

constexpr std::array<LabelledMember, 3> kBuckets{{
    {"premium_interactions", page_text("Credits")},
    {"chat", page_text("Chat")},
    {"completions", page_text("Completions")},
}};

// An RFC 3339 time, or a bare date read as midnight UTC.
std::optional<std::int64_t> quota_reset(const nlohmann::json& value) {
    if (const auto time = read_rfc3339_time(value)) {
        return time;
    }
    if (!value.is_string()) {
        return std::nullopt;
    }
    // Reached only when the text is not a full time. For example "1970-01-02" is day 1 and becomes
    // 86,400,000 ms.
    const auto date = parse_local_date(value.get_ref<const std::string&>());
    if (!date) {
        return std::nullopt;
    }
    return days_from_civil(date->year, date->month, date->day) * kMsPerDay;
}

// Empty means there is no percentage to show, which is different from 0 percent used.
std::optional<double> bucket_used_percent(const nlohmann::json& bucket) {
    if (const auto& unlimited = member_at(bucket, {"unlimited"});
        unlimited.is_boolean() && unlimited.get<bool>()) {
        return std::nullopt;
    }
    const auto& entitlement_value = member_at(bucket, {"entitlement"});
    const auto& remaining_value = member_at(bucket, {"remaining"});
    // Signed reads let zero and negative values be recognised here. These checks come before
    // percent_remaining is looked at, so a bucket with entitlement 0 gives no row even if it
    // claims 100 percent left. A missing value passes on.
    if (const auto entitlement = read_signed(entitlement_value);
        entitlement && *entitlement <= 0.0) {
        return std::nullopt;
    }
    if (const auto remaining = read_signed(remaining_value); remaining && *remaining == -1.0) {
        return std::nullopt;
    }
    std::optional<double> used;
    // The reported percentage is preferred. If it is missing, unreadable or above 100, the share
    // is worked out from entitlement and remaining, which must then both be readable.
    if (const auto left = read_count(member_at(bucket, {"percent_remaining"}));
        left && *left <= 100.0) {
        used = used_from_remaining_percent(*left);
    } else {
        const auto entitlement = read_count(entitlement_value);
        const auto remaining = read_count(remaining_value);
        if (entitlement && remaining) {
            used = usage_percentage_from_remaining(*entitlement, *remaining);
        }
    }
    if (!used || !std::isfinite(*used)) {
        return std::nullopt;
    }
    return used;
}

} // namespace

MappedUsage map_copilot_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    const auto& quota = answer_at(answers, "quota");
    usage.plan = display_text(member_at(quota, {"copilot_plan"}));
    const auto reset_at = quota_reset(member_at(quota, {"quota_reset_date"}));

    const auto& snapshots = member_at(quota, {"quota_snapshots"});
    for (const auto& [member, label] : kBuckets) {
        if (const auto used = bucket_used_percent(member_at(snapshots, {member}))) {
            append_metric(usage, label, *used, reset_at);
        }
    }

    // Must follow the bucket loop, because it relies on usage.metrics being final: one percentage
    // row is enough to suppress this fallback.
    if (const auto& token_billed = member_at(quota, {"token_based_billing"});
        token_billed.is_boolean() && token_billed.get<bool>() && usage.metrics.empty()) {
        append_amount(usage, page_text("Personal credits used"),
                      read_count(member_at(snapshots, {"premium_interactions", "credits_used"})),
                      "credits");
        usage.notice = std::string(kOrganizationSeatNotice);
    }
    return usage;
}

} // namespace tessaline
