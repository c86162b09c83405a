/*
 * Maps a quota summary made of groups of buckets to at most one metric per known window.
 * map_antigravity_usage walks the groups, sends the Argon group to argon_metric and matches other
 * buckets by id through pool_label, collecting results in `found`. A second pass copies them out
 * in kLabelOrder, so the order of the answer does not affect the order shown. The warning is
 * raised for an unusable known bucket or for a missing window other than Argon.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline {

namespace {

// Groups and pool buckets past these counts are ignored without a warning.
constexpr std::size_t kMaxGroups = 32;
constexpr std::size_t kMaxBuckets = 32;

// Compared with a group's displayName, while kArgonLabel is the label of the resulting metric.
constexpr std::string_view kArgonGroup = page_text("Gemini 4 Argon");
constexpr std::string_view kArgonLabel = page_text("Argon weekly");

constexpr std::string_view kSummaryNotice = page_text(
    "Antigravity production Cloud Code quota summary using a supplied OAuth access token. "
    "Missing pools remain unavailable. Argon stays separate; no dummy model fallback, local port "
    "discovery or OAuth renewal. The plan is not inferred.");

// Maps bucket ids to labels. Each label must also stand in kLabelOrder with the same text, or the
// final pass would drop its metric.
constexpr std::array<LabelledMember, 4> kPools{{
    {"gemini-5h", page_text("Session")},
    {"gemini-weekly", page_text("Weekly")},
    {"3p-5h", page_text("Claude session")},
    {"3p-weekly", page_text("Claude weekly")},
}};

// The order the windows are shown in.
constexpr std::array<std::string_view, 5> kLabelOrder{page_text("Session"), page_text("Weekly"),
                                                      kArgonLabel, page_text("Claude session"),
                                                      page_text("Claude weekly")};

std::optional<std::string_view> pool_label(const nlohmann::json& bucket) {
    for (const auto& [bucket_id, label] : kPools) {
        if (is_json_text(member_at(bucket, {"bucketId"}), bucket_id)) {
            return label;
        }
    }
    return std::nullopt;
}

// The groups under "response" win when they are an array. The fallback may be of another type, so
// the caller has to check it.
const nlohmann::json& summary_groups(const UsageAnswers& answers) {
    const auto& nested = answer_at(answers, "summary", {"response", "groups"});
    return nested.is_array() ? nested : answer_at(answers, "summary", {"groups"});
}

// Enabled, with a remaining fraction from 0 to 1.
std::optional<Metric> bucket_metric(std::string_view label, const nlohmann::json& bucket) {
    if (!bucket.is_object()) {
        return std::nullopt;
    }
    // A missing "disabled" means enabled, but once present only a boolean false does. Null, 0 or
    // "false" as text all rule the bucket out.
    if (const auto disabled = bucket.find("disabled");
        disabled != bucket.end() && !(disabled->is_boolean() && !disabled->get<bool>())) {
        return std::nullopt;
    }
    const auto remaining = read_signed(member_at(bucket, {"remainingFraction"}));
    // Both ends are valid: 0 is a used-up pool and 1 an untouched one. Values outside are refused,
    // not clamped.
    if (!remaining || *remaining < 0.0 || *remaining > 1.0) {
        return std::nullopt;
    }
    return Metric{.label = std::string(label),
                  .used_percent = used_from_remaining_fraction(*remaining),
                  .reset_at = read_rfc3339_time(member_at(bucket, {"resetTime"})),
                  .period_minutes = std::nullopt};
}

// The Argon group counts only when it has exactly one weekly bucket, of a known id.
std::optional<Metric> argon_metric(const nlohmann::json& group) {
    const auto& buckets = member_at(group, {"buckets"});
    if (!buckets.is_array()) {
        return std::nullopt;
    }
    const nlohmann::json* weekly = nullptr;
    for (const auto& bucket : buckets) {
        if (!is_json_text(member_at(bucket, {"window"}), "weekly")) {
            continue;
        }
        // A second weekly bucket makes the choice ambiguous, so the whole group is refused even if
        // just one of the two has a known id.
        if (weekly != nullptr) {
            return std::nullopt;
        }
        weekly = &bucket;
    }
    if (weekly == nullptr) {
        return std::nullopt;
    }
    const auto& id = member_at(*weekly, {"bucketId"});
    if (!is_json_text(id, "gemini-argon-weekly") && !is_json_text(id, "gemini-argon-wtu-weekly")) {
        return std::nullopt;
    }
    return bucket_metric(kArgonLabel, *weekly);
}

} // namespace

MappedUsage map_antigravity_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    std::vector<Metric> found;
    // Keeps the first usable metric per label and ignores empty ones, so a later bucket can still
    // fill a window whose earlier bucket was unusable.
    const auto keep_first = [&found](std::optional<Metric> metric) {
        if (metric && std::ranges::none_of(found, [&](const Metric& earlier) {
                return earlier.label == metric->label;
            })) {
            found.push_back(std::move(*metric));
        }
    };

    const auto& groups = summary_groups(answers);
    if (groups.is_array()) {
        const std::size_t group_count = std::min(groups.size(), kMaxGroups);
        for (std::size_t g = 0; g < group_count; ++g) {
            const auto& group = groups[g];
            if (!group.is_object()) {
                continue;
            }
            // The Argon group skips the pool matching below, and a refused one raises no warning.
            if (is_json_text(member_at(group, {"displayName"}), kArgonGroup)) {
                keep_first(argon_metric(group));
                continue;
            }
            const auto& buckets = member_at(group, {"buckets"});
            if (!buckets.is_array()) {
                continue;
            }
            const std::size_t bucket_count = std::min(buckets.size(), kMaxBuckets);
            for (std::size_t b = 0; b < bucket_count; ++b) {
                const auto& bucket = buckets[b];
                const auto label = bucket.is_object() ? pool_label(bucket) : std::nullopt;
                // Buckets with unknown ids are passed over silently; only a known pool that cannot
                // be read warns below.
                if (!label) {
                    continue;
                }
                auto metric = bucket_metric(*label, bucket);
                // This warning stays even if a later bucket supplies the same window.
                if (!metric) {
                    usage.warning = true;
                }
                keep_first(std::move(metric));
            }
        }
    }

    // Argon is optional, so its absence is not a warning, unlike that of the other four windows.
    for (const auto label : kLabelOrder) {
        const auto metric = std::ranges::find(found, label, &Metric::label);
        if (metric != found.end()) {
            usage.metrics.push_back(*metric);
        } else if (label != kArgonLabel) {
            usage.warning = true;
        }
    }
    usage.notice = std::string(kSummaryNotice);
    return usage;
}

} // namespace tessaline
