/*
 * Maps the "subscription" answer to a plan, a monthly character percentage, the two counts behind
 * it and any current overage. The percentage needs both counts, while the amount rows are passed
 * on regardless.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace tessaline {

namespace {

// Whole Unix seconds written as a JSON integer, as ms since the epoch.
std::optional<std::int64_t> reset_of(const nlohmann::json& value) {
    const auto seconds = json_exact_i64(value);
    // The upper bound is checked before multiplying, since signed overflow is undefined:
    // 9,223,372,036,854,775 seconds is the largest value whose milliseconds still fit.
    if (!seconds || *seconds < 0 || *seconds > std::numeric_limits<std::int64_t>::max() / 1000) {
        return std::nullopt;
    }
    return *seconds * 1000;
}

} // namespace

MappedUsage map_elevenlabs_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    const auto& subscription = answer_at(answers, "subscription");
    usage.plan = display_text(member_at(subscription, {"tier"}));

    const auto used = read_count(member_at(subscription, {"character_count"}));
    const auto limit = read_count(member_at(subscription, {"character_limit"}));
    if (used && limit) {
        if (const auto percent = usage_percentage(*used, *limit)) {
            append_metric(usage, page_text("Monthly characters"), *percent,
                          reset_of(member_at(subscription, {"next_character_count_reset_unix"})));
        }
    }
    append_amount(usage, page_text("Characters used"), used, "characters");
    append_amount(usage, page_text("Character allowance"), limit, "characters");

    const auto& overage = member_at(subscription, {"current_overage"});
    if (overage.is_object()) {
        auto currency = currency_code(member_at(overage, {"currency"}));
        const auto amount = read_count(member_at(overage, {"amount"}));
        // An overage without a usable currency is dropped, as its amount is passed with an empty
        // unit and the currency alone gives it meaning.
        if (currency) {
            append_amount(usage, page_text("Current overage"), amount, "", std::move(currency));
        }
    }
    return usage;
}

} // namespace tessaline
