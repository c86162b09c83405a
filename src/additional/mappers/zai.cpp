/*
 * Reads windows from the limits of the "quota" answer and the plan from the first product of the
 * "subscription" answer. Each limit goes through read_limit, which chooses a label from its kind,
 * unit and number and appends at most one window. The windows appended so far are the state the
 * limits share: among credit and token limits the first to fill a label keeps it, so array order
 * matters.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline {

namespace {

constexpr std::size_t kMaxLimits = 16;
constexpr double kHoursPerDay = 24.0;

// The view points into the JSON string, so it must not outlive the answers.
std::optional<std::string_view> text_of(const nlohmann::json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    return std::string_view(value.get_ref<const std::string&>());
}

// The window a credit or token limit counts in, from its unit code and length.
std::optional<std::string_view> window_label(std::int64_t unit, double number) {
    // The length matters for unit 3 alone: a number of 5 is a session, 24 or more is weekly. An
    // unlisted unit gives no label, and the limit is skipped.
    switch (unit) {
    case 3:
        return number < kHoursPerDay ? page_text("Session") : page_text("Weekly");
    case 4:
    case 6:
        return page_text("Weekly");
    case 5:
        return page_text("Monthly");
    default:
        return std::nullopt;
    }
}

void read_limit(const nlohmann::json& limit, MappedUsage& usage) {
    const auto reset_at = read_epoch_ms_integer(member_at(limit, {"nextResetTime"}));
    auto kind = text_of(member_at(limit, {"type"}));
    // The name is consulted when the type is not a string; an unknown type string does not fall
    // back to it.
    if (!kind) {
        kind = text_of(member_at(limit, {"name"}));
    }
    if (kind == "TIME_LIMIT") {
        const auto used = read_count(member_at(limit, {"currentValue"}));
        // In this kind "usage" is the total and "currentValue" the part consumed: 30 with a usage
        // of 100 gives 30 percent.
        const auto total = read_count(member_at(limit, {"usage"}));
        const auto percent = used && total ? usage_percentage(*used, *total) : std::nullopt;
        if (percent) {
            append_metric(usage, page_text("Web searches"), *percent, reset_at);
        }
        return;
    }
    // An empty kind compares unequal to both names, so a limit with neither text ends here too.
    if (kind != "CREDIT_LIMIT" && kind != "TOKENS_LIMIT") {
        return;
    }
    const auto number = read_count(member_at(limit, {"number"}));
    const auto unit = json_exact_i64(member_at(limit, {"unit"}));
    if (!number || *number <= 0.0 || !unit) {
        return;
    }
    const auto label = window_label(*unit, *number);
    // A label is taken once a window was appended, so an earlier limit with an unreadable
    // percentage does not block a later one.
    if (!label || has_metric(usage, *label)) {
        return;
    }
    if (const auto percentage = read_count(member_at(limit, {"percentage"}))) {
        const double used = *percentage / 100.0 * 100.0;
        if (std::isfinite(used)) {
            append_metric(usage, *label, used, reset_at);
        }
    }
}

} // namespace

MappedUsage map_zai_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    const auto& quota = answer_at(answers, "quota");
    // An explicit false discards everything, the plan included, because this test comes before the
    // subscription is read.
    if (const auto& success = member_at(quota, {"success"});
        success.is_boolean() && !success.get<bool>()) {
        return usage;
    }
    if (const auto& products = answer_at(answers, "subscription", {"data"});
        products.is_array() && !products.empty()) {
        usage.plan = display_text(member_at(products.front(), {"productName"}));
    }

    // Limits sit under "data" or at the top level. A "data" member that is present wins even when
    // it is null, and then no limits are found.
    const auto& root = quota.is_object() && quota.contains("data") ? quota["data"] : quota;
    if (const auto& limits = member_at(root, {"limits"}); limits.is_array()) {
        const std::size_t count = std::min(limits.size(), kMaxLimits);
        for (std::size_t i = 0; i < count; ++i) {
            read_limit(limits[i], usage);
        }
    }
    return usage;
}

} // namespace tessaline
