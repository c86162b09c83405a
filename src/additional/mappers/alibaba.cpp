/*
 * Turns the console's "quota" answer into a plan name, a percentage metric and two amounts per
 * quota window, and a notice. map_alibaba_usage checks the success flag, has plan_container strip
 * the wrapper layers and valid_instance pick the plan, then reads the windows in kWindows order. A
 * reported failure or a missing valid instance returns early with a notice alone. Otherwise the
 * windows share usage.warning, and its final value decides whether the notice opens with
 * kIncompletePrefix.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessaline {

namespace {

constexpr std::string_view kConsoleFailedNotice =
    page_text("The Model Studio console request failed. Check your console sign-in and Coding Plan "
              "permissions.");
constexpr std::string_view kNoActivePlanNotice = page_text(
    "No active Coding Plan usage was returned for this console sign-in and region. No quota was "
    "inferred.");
constexpr std::string_view kIncompletePrefix =
    "Some windows are missing, expired or have no positive quota. ";
constexpr std::string_view kQuotaNotice = page_text(
    "Coding Plan request quotas from the selected regional console. The five-hour quota restores "
    "on a rolling basis. Token Plan, model-token billing and other regions are excluded; no "
    "credential renewal.");

// Each first entry is the start of a JSON member name, so "perWeek" leads to "perWeekUsedQuota",
// "perWeekTotalQuota" and "perWeekQuotaNextRefreshTime". The array order is the order of the rows.
constexpr std::array<LabelledMember, 3> kWindows{{
    {"per5Hour", page_text("5-hour rolling")},
    {"perWeek", page_text("Weekly")},
    {"perBillMonth", page_text("Monthly")},
}};

// The member's value when the object has it at all (null included).
const nlohmann::json* present_member(const nlohmann::json& value, std::string_view name) {
    if (!value.is_object()) {
        return nullptr;
    }
    const auto found = value.find(name);
    return found == value.end() ? nullptr : &*found;
}

// The console wraps its answer in one to three "data" layers, the newer form under "DataV2".
const nlohmann::json& plan_container(const nlohmann::json& answer) {
    // Every return refers into `answer`, or is `answer` itself when it has no "data", so the
    // result must not outlive it.
    const auto* data = present_member(answer, "data");
    if (data == nullptr) {
        return answer;
    }
    // "DataV2" wins over a plain "data" beside it. For example
    // {"data":{"DataV2":{"data":{"data":X}}}} yields X, and each missing inner layer stops the
    // descent one level earlier.
    if (const auto* v2 = present_member(*data, "DataV2")) {
        const auto* inner = present_member(*v2, "data");
        if (inner == nullptr) {
            return *v2;
        }
        const auto* innermost = present_member(*inner, "data");
        return innermost != nullptr ? *innermost : *inner;
    }
    if (const auto* inner = present_member(*data, "data")) {
        return *inner;
    }
    return *data;
}

// The first instance with status "VALID" wins and later ones are ignored. The pointer refers into
// `container`; null means no list or no valid entry.
const nlohmann::json* valid_instance(const nlohmann::json& container) {
    const auto& instances = member_at(container, {"codingPlanInstanceInfos"});
    if (!instances.is_array()) {
        return nullptr;
    }
    for (const auto& instance : instances) {
        const auto& status = member_at(instance, {"status"});
        if (is_json_text(status, "VALID")) {
            return &instance;
        }
    }
    return nullptr;
}

std::optional<std::string> plan_of(const nlohmann::json& instance) {
    auto text = display_text(member_at(instance, {"instanceType"}));
    // Only these two exact spellings get a display name; other text passes through, and a missing
    // type stays empty.
    if (text == "lite") {
        return page_text("Lite");
    }
    if (text == "pro") {
        return page_text("Pro");
    }
    return text;
}

} // namespace

MappedUsage map_alibaba_usage(const UsageAnswers& answers, std::int64_t now_ms) {
    MappedUsage usage;
    const auto& answer = answer_at(answers, "quota");
    // Only a boolean false counts as failure. A missing or non-boolean flag still lets the plan
    // search run.
    if (const auto& success = member_at(answer, {"data", "success"});
        success.is_boolean() && !success.get<bool>()) {
        usage.notice = std::string(kConsoleFailedNotice);
        return usage;
    }
    const auto* instance = valid_instance(plan_container(answer));
    if (instance == nullptr) {
        usage.notice = std::string(kNoActivePlanNotice);
        return usage;
    }
    usage.plan = plan_of(*instance);

    const auto& quota = member_at(*instance, {"codingPlanQuotaInfo"});
    for (const auto& [prefix, label] : kWindows) {
        const std::string name(prefix);
        std::optional<std::int64_t> reset_at;
        // A missing, zero or negative refresh time leaves reset_at empty, but the window is still
        // shown.
        if (const auto reset = read_signed(member_at(quota, {name + "QuotaNextRefreshTime"}));
            reset && *reset > 0.0) {
            reset_at = static_cast<std::int64_t>(std::trunc(*reset));
            // A refresh time equal to now already counts as expired: with now_ms 1000, a value of
            // 1000.7 is cut to 1000 and the window is skipped. None of its rows are added, since
            // its counts belong to a period that is over.
            if (*reset_at <= now_ms) {
                usage.warning = true;
                continue;
            }
        }
        const auto used = read_count(member_at(quota, {name + "UsedQuota"}));
        const auto total = read_count(member_at(quota, {name + "TotalQuota"}));
        if (used && total) {
            if (const auto percent = usage_percentage(*used, *total)) {
                append_metric(usage, label, *percent, reset_at);
            }
        }
        const std::string window_label(label);
        append_amount(usage, window_label + " used", used, "requests");
        append_amount(usage, window_label + " limit", total, "requests");
        // The amounts above are handed over even when a count is absent, so a partly filled window
        // keeps what it has and only raises the warning.
        if (!used || !total || *total <= 0.0) {
            usage.warning = true;
        }
    }
    usage.notice = usage.warning ? std::string(kIncompletePrefix) + std::string(kQuotaNotice)
                                 : std::string(kQuotaNotice);
    return usage;
}

} // namespace tessaline
