/*
 * Maps the plan object of the "account" answer to edit prediction amounts, a percentage window, a
 * plan name and a notice. The used count is the gate: unless it is a whole number in range, the
 * result stays empty, without plan or notice. After that the limit decides the rest. A "limited"
 * count adds the limit amount and the window, the text "unlimited" adds a sentence to the notice,
 * and anything else adds neither.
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

// Both bounds lie far below kMaxExactInteger, so the later casts to double are exact.
constexpr std::int64_t kMaxUsedPredictions = 4'294'967'295;
constexpr std::int64_t kMaxPredictionLimit = 2'147'483'647;

constexpr std::string_view kNoticeStart = "Personal Zed edit-prediction usage only. ";
constexpr std::string_view kUnlimitedSentence = "The provider reports unlimited edit predictions. ";
constexpr std::string_view kNoticeEnd =
    "Agent tokens, model budgets, organization plans and spending are not included. No quota "
    "reset is inferred from the subscription period.";

struct PlanName {
    std::string_view id;
    std::string_view name;
};

constexpr std::array<PlanName, 6> kPlanNames{{
    {"zed_pro", page_text("Pro")},
    {"zed_vip", page_text("VIP")},
    {"zed_free", page_text("Free")},
    {"zed_student", page_text("Student")},
    {"zed_business", page_text("Business")},
    {"zed_pro_trial", page_text("Pro trial")},
}};

// The "limited" count of a limit object, when it is a whole number in range.
std::optional<double> prediction_limit(const nlohmann::json& limit) {
    const auto limited = json_exact_i64(member_at(limit, {"limited"}));
    if (!limited || *limited < 0 || *limited > kMaxPredictionLimit) {
        return std::nullopt;
    }
    return static_cast<double>(*limited);
}

std::string plan_name(std::string plan) {
    // An id that is not in the table is returned unchanged: "zed_pro" becomes "Pro", while an
    // unlisted plan is shown by its raw id.
    for (const auto& [id, name] : kPlanNames) {
        if (plan == id) {
            return std::string(name);
        }
    }
    return plan;
}

} // namespace

MappedUsage map_zed_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    const auto& plan = answer_at(answers, "account", {"plan"});
    const auto& predictions = member_at(plan, {"usage", "edit_predictions"});
    const auto used = json_exact_i64(member_at(predictions, {"used"}));
    if (!used || *used < 0 || *used > kMaxUsedPredictions) {
        return usage;
    }

    if (auto text = display_text(member_at(plan, {"plan_v3"}))) {
        usage.plan = plan_name(std::move(*text));
    }

    const auto& limit = member_at(predictions, {"limit"});
    // The limit may be an object or a text. No type check is needed first, since member_at reads
    // null from a text and is_json_text is false for an object.
    const auto limited = prediction_limit(limit);
    const bool unlimited = is_json_text(limit, "unlimited");

    const auto used_value = static_cast<double>(*used);
    // This row is appended even for a count of zero, so from here on the run is accepted and the
    // notice accompanies the snapshot instead of becoming a failure.
    append_amount(usage, page_text("Edit predictions used"), used_value, "predictions");
    append_amount(usage, page_text("Edit prediction limit"), limited, "predictions");
    if (limited) {
        // 500 used of 2000 gives 25 percent. A limit of zero has no percentage, so its amount row
        // stands without a window.
        if (const auto percent = usage_percentage(used_value, *limited)) {
            append_metric(usage, page_text("Edit predictions"), *percent, std::nullopt);
        }
    }

    // The pieces are joined as they are; the first two end in a space, which keeps the sentences
    // apart with or without the middle one.
    std::string notice(kNoticeStart);
    if (unlimited) {
        notice += kUnlimitedSentence;
    }
    notice += kNoticeEnd;
    usage.notice = std::move(notice);
    return usage;
}

} // namespace tessaline
