/*
 * Holds the reading and appending rules the mappers share. Lookups answer a shared null when a
 * path breaks off, readers turn null or unfit values into an empty optional, and append_amount
 * drops a row without a value. A mapper can therefore chain lookup, read and append with no checks
 * in between. Numbers pass through read_number first, then through a range test that depends on
 * whether negative values are allowed.
 */
#include "additional/mappers/rules.h"

#include "support/text.h"
#include "support/time.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace tessaline {

namespace {

// Counted in bytes, not characters, and exactly 120 is still accepted.
constexpr std::size_t kMaxDisplayTextBytes = 120;
// A present-day time given in seconds, such as 1'700'000'000, falls below this bound and is
// refused.
constexpr std::int64_t kMinEpochMs = 1'000'000'000'000;
constexpr std::int64_t kMaxEpochMs = 9'007'199'254'740'991;

// The static object lives until the program ends, so the lookups can return a reference to it. A
// temporary null would leave that reference dangling.
const nlohmann::json& null_value() {
    static const nlohmann::json null;
    return null;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The decimal syntax without its sign: digits with at most one point (digits on at least one
// side), then an optional exponent with its own optional sign and at least one digit.
bool is_plain_decimal(std::string_view text) {
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < text.size() && is_digit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        const std::size_t exponent_start = i;
        while (i < text.size() && is_digit(text[i])) {
            ++i;
        }
        if (i == exponent_start) {
            return false;
        }
    }
    // Anything left over, even a trailing space, refuses the text.
    return i == text.size();
}

std::optional<double> parse_number_text(std::string_view text) {
    bool negative = false;
    // The sign is taken off here because std::from_chars does not accept a leading plus. Only one
    // is removed, so "+-5" leaves "-5", which the syntax check refuses.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    double magnitude = 0.0;
    // These spellings are read as numbers, but read_count and read_signed refuse them later
    // because they are not finite.
    if (equals_ignoring_ascii_case(text, "inf") || equals_ignoring_ascii_case(text, "infinity")) {
        magnitude = std::numeric_limits<double>::infinity();
    } else if (equals_ignoring_ascii_case(text, "nan")) {
        magnitude = std::numeric_limits<double>::quiet_NaN();
    } else if (is_plain_decimal(text)) {
        const auto [end, error] =
            std::from_chars(text.data(), text.data() + text.size(), magnitude);
        // std::from_chars leaves magnitude untouched in this case, so it has to be set by hand:
        // "1e999" becomes infinity and "1e-999" becomes 0.
        if (error == std::errc::result_out_of_range) {
            // Beyond the range of a double: a negative exponent underflows towards zero, any
            // other text overflows.
            const auto e = text.find_first_of("eE");
            const bool underflow =
                e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
            magnitude = underflow ? 0.0 : std::numeric_limits<double>::infinity();
        } else if (error != std::errc() || end != text.data() + text.size()) {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    return negative ? -magnitude : magnitude;
}

} // namespace

// Walks objects only, so an array or plain value partway gives null. With no names it returns the
// value itself. The result refers into the given document and must not outlive it.
const nlohmann::json& member_at(const nlohmann::json& value,
                                std::initializer_list<std::string_view> members) {
    const nlohmann::json* current = &value;
    for (std::string_view name : members) {
        if (!current->is_object()) {
            return null_value();
        }
        const auto found = current->find(name);
        if (found == current->end()) {
            return null_value();
        }
        current = &*found;
    }
    return *current;
}

// A key without an answer looks just like a missing member, so callers need no separate check.
const nlohmann::json& answer_at(const UsageAnswers& answers, std::string_view key,
                                std::initializer_list<std::string_view> members) {
    const auto found = answers.find(key);
    if (found == answers.end()) {
        return null_value();
    }
    return member_at(found->second, members);
}

bool is_json_text(const nlohmann::json& value, std::string_view text) {
    // The type test must come first, since get_ref throws when the value is not a string.
    return value.is_string() && value.get_ref<const std::string&>() == text;
}

std::optional<double> read_number(const nlohmann::json& value) {
    // Unsigned values must be tested first, because is_number_integer is true for them as well and
    // a value above the int64 range would change when read as signed.
    if (value.is_number_unsigned()) {
        return static_cast<double>(value.get<std::uint64_t>());
    }
    if (value.is_number_integer()) {
        return static_cast<double>(value.get<std::int64_t>());
    }
    if (value.is_number_float()) {
        return value.get<double>();
    }
    if (value.is_string()) {
        return parse_number_text(value.get_ref<const std::string&>());
    }
    return std::nullopt;
}

bool passes_count(double value) {
    // The finite test refuses NaN and infinity, and the upper bound itself is still accepted.
    return std::isfinite(value) && value >= 0.0 && value <= kMaxExactInteger;
}

bool passes_signed(double value) {
    return std::isfinite(value) && std::fabs(value) <= kMaxExactInteger;
}

bool is_count(const nlohmann::json& value) {
    // Numeric text passes as well, because read_count accepts it: both 42 and "42" are counts.
    return read_count(value).has_value();
}

std::optional<double> read_count(const nlohmann::json& value) {
    const auto number = read_number(value);
    if (!number || !passes_count(*number)) {
        return std::nullopt;
    }
    return number;
}

std::optional<double> read_signed(const nlohmann::json& value) {
    const auto number = read_number(value);
    if (!number || !passes_signed(*number)) {
        return std::nullopt;
    }
    return number;
}

std::optional<double> usage_percentage(double used, double limit) {
    // Written as a negation so that a NaN limit is refused along with zero and negative ones.
    if (!(limit > 0.0)) {
        return std::nullopt;
    }
    // The result is not capped, so 150 of 100 gives 150. Division by a tiny limit can overflow,
    // which the next test catches.
    const double percent = used / limit * 100.0;
    if (!std::isfinite(percent)) {
        return std::nullopt;
    }
    return percent;
}

std::optional<double> usage_percentage_from_remaining(double limit, double remaining) {
    // More remaining than the limit counts as nothing used, while a negative remainder raises the
    // usage above 100 percent.
    return usage_percentage(std::max(limit - remaining, 0.0), limit);
}

// There is no range check, so the caller must first make sure the percentage lies between 0 and
// 100.
double used_from_remaining_percent(double remaining_percent) {
    return (100.0 - remaining_percent) / 100.0 * 100.0;
}

double used_from_remaining_fraction(double remaining_fraction) {
    return (1.0 - remaining_fraction) * 100.0;
}

std::optional<std::string> display_text(const nlohmann::json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    const auto& text = value.get_ref<const std::string&>();
    // Text that is too long is refused as a whole, not shortened.
    if (text.empty() || text.size() > kMaxDisplayTextBytes || has_control_character(text)) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> currency_code(const nlohmann::json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() != 3) {
        return std::nullopt;
    }
    std::string code;
    for (char c : text) {
        const char lower = ascii_lower(c);
        if (lower < 'a' || lower > 'z') {
            return std::nullopt;
        }
        // Upper-casing makes "usd" and "USD" the same code, so costs grouped by currency land in
        // one total.
        code.push_back(static_cast<char>(lower - 'a' + 'A'));
    }
    return code;
}

std::optional<std::int64_t> read_rfc3339_time(const nlohmann::json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    return parse_rfc3339_ms(value.get_ref<const std::string&>());
}

std::optional<std::int64_t> read_epoch_ms_integer(const nlohmann::json& value) {
    const auto number = json_exact_i64(value);
    if (!number || *number < kMinEpochMs || *number > kMaxEpochMs) {
        return std::nullopt;
    }
    return number;
}

std::optional<Amount> amount_row(std::string_view label, bool valid, std::string_view unit,
                                 double value, std::optional<std::string> currency) {
    if (!valid) {
        return std::nullopt;
    }
    return Amount{.label = std::string(label),
                  .value = value,
                  .currency = std::move(currency),
                  .unit = std::string(unit)};
}

void append_amount(MappedUsage& usage, std::optional<Amount> row) {
    if (row) {
        usage.amounts.push_back(std::move(*row));
    }
}

void append_amount(MappedUsage& usage, std::string_view label, std::optional<double> value,
                   std::string_view unit, std::optional<std::string> currency) {
    // The 0.0 only fills the parameter; without a value the row is marked invalid and never built.
    append_amount(usage, amount_row(label, value.has_value(), unit, value.value_or(0.0),
                                    std::move(currency)));
}

void append_usd_amount(MappedUsage& usage, std::string_view label, std::optional<double> value) {
    append_amount(usage, label, value, "", std::string(kUsdCurrency));
}

// Nothing is checked here, so callers must pass a percentage they have already validated. A
// missing reset time is accepted.
void append_metric(MappedUsage& usage, std::string_view label, double used_percent,
                   std::optional<std::int64_t> reset_at) {
    usage.metrics.push_back(Metric{.label = std::string(label),
                                   .used_percent = used_percent,
                                   .reset_at = reset_at,
                                   .period_minutes = std::nullopt});
}

// Labels are compared exactly, so a caller must pass the same text it used when adding the metric.
bool has_metric(const MappedUsage& usage, std::string_view label) {
    return std::ranges::any_of(usage.metrics,
                               [label](const Metric& metric) { return metric.label == label; });
}

} // namespace tessaline
