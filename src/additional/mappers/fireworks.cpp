/*
 * Sums rated costs per currency and gives one amount row for each, with no conversion between
 * currencies. line_item_cost checks an item and returns a currency with a value, or nothing, and
 * the mapper adds that value to the running total. An unreadable item, a sum outside the accepted
 * range or a list above the cap puts the partial prefix before the notice. An answer without a
 * lineItems array gives an empty result, without even a notice.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline {

namespace {

// Only the first line items are summed; a longer summary is reported as partial.
constexpr std::size_t kMaxLineItems = 5'000;
constexpr std::int64_t kMaxNanos = 999'999'999;
constexpr double kNanosPerUnit = 1'000'000'000.0;

constexpr std::string_view kCostLabel = page_text("Rated cost \xC2\xB7 30 UTC days");
constexpr std::string_view kPartialPrefix =
    "Partial summary: some billing rows could not be interpreted. ";
constexpr std::string_view kSummaryNotice = page_text(
    "Fireworks rated billing summary for the last 30 UTC dates, including today. Daily costs "
    "can arrive late. This is not a credit balance, Fire Pass quota or paid invoice, and is not "
    "added to local Cost estimates.");

struct Cost {
    std::string currency;
    double value = 0.0;
};

// One line item's rated cost, or none when the item cannot be read.
std::optional<Cost> line_item_cost(const nlohmann::json& item) {
    const auto& total = member_at(item, {"totalCost"});
    // A total that is not an object yields no currency, so after this check total is known to be
    // an object and can be indexed.
    auto currency = currency_code(member_at(total, {"currencyCode"}));
    if (!currency) {
        return std::nullopt;
    }
    double units = 0.0;
    // A missing part counts as zero, while a part that is present but unreadable rejects the whole
    // item. The contains test is also needed because indexing a const object with an absent key is
    // undefined.
    if (total.contains("units")) {
        const auto read = read_signed(total["units"]);
        if (!read) {
            return std::nullopt;
        }
        units = *read;
    }
    std::int64_t nanos = 0;
    if (total.contains("nanos")) {
        const auto read = json_exact_i64(total["nanos"]);
        if (!read || *read < -kMaxNanos || *read > kMaxNanos) {
            return std::nullopt;
        }
        nanos = *read;
    }
    // Units must be whole and both parts must agree in sign. Units 1 with nanos 750000000 gives
    // 1.75, and -1 with -750000000 gives -1.75, but 1 with -750000000 is refused. With zero units
    // the product is zero, so nanos may have either sign.
    if (std::trunc(units) != units || units * static_cast<double>(nanos) < 0.0) {
        return std::nullopt;
    }
    return Cost{.currency = std::move(*currency),
                .value = units + static_cast<double>(nanos) / kNanosPerUnit};
}

} // namespace

MappedUsage map_fireworks_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    const auto& items = answer_at(answers, "summary", {"lineItems"});
    if (!items.is_array()) {
        return usage;
    }

    // The ordered map makes the rows come out sorted by currency code.
    std::map<std::string, double> totals;
    bool partial = items.size() > kMaxLineItems;
    const std::size_t count = std::min(items.size(), kMaxLineItems);
    for (std::size_t i = 0; i < count; ++i) {
        const auto cost = line_item_cost(items[i]);
        if (!cost) {
            partial = true;
            continue;
        }
        // A new currency starts at 0.0. The sum is tested before it is stored, so a refused item
        // leaves the earlier total as it was.
        double& total = totals[cost->currency];
        const double sum = total + cost->value;
        if (passes_signed(sum)) {
            total = sum;
        } else {
            partial = true;
        }
    }

    for (const auto& [currency, total] : totals) {
        append_amount(usage, kCostLabel, total, "", currency);
    }
    // An empty list is a valid answer and shows a zero row. A list whose items all fail shows no
    // row, only the partial notice.
    if (items.empty()) {
        append_amount(usage, page_text("Rated billing line items"), 0.0, "items");
    }
    usage.notice = partial ? std::string(kPartialPrefix) + std::string(kSummaryNotice)
                           : std::string(kSummaryNotice);
    return usage;
}

} // namespace tessaline
