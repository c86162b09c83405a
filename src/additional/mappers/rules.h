#pragma once

// The contract between the request engine and the usage mappers, and the reading rules every
// mapper applies to a provider's answers. A mapper knows one provider family's answers and
// nothing else; what it cannot read it leaves out, so a row is either what the provider said or
// absent, never a made-up zero.

#include "additional/results.h"
#include "providers/json_integers.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tessaline {

// The parsed answer of every successful request, by request key. A failed request has no
// entry, so a mapper must expect any subset of its keys.
using UsageAnswers = std::map<std::string, nlohmann::json, std::less<>>;

// What a mapper read. It starts empty and only appends.
struct MappedUsage {
    std::vector<Metric> metrics;
    std::vector<Amount> amounts;
    std::optional<std::string> plan;
    // Shown with the snapshot; when the mapper found no row it is the failure message instead.
    std::optional<std::string> notice;
    bool warning = false; // part of what the provider gave was left out

    bool operator==(const MappedUsage&) const = default;
};

// A mapper is a pure function of the answers and, for providers whose windows can have ended
// already, of the read's time (ms since the epoch).
using UsageMapper = MappedUsage (*)(const UsageAnswers& answers, std::int64_t now_ms);

// ---- Path rule -----------------------------------------------------------------------------

// The member reached from `value` through `members`, each looked up in an object; a missing
// member, or a step into anything but an object, reads as null.
const nlohmann::json& member_at(const nlohmann::json& value,
                                std::initializer_list<std::string_view> members);
// The same, starting from the answer stored under `key`.
const nlohmann::json& answer_at(const UsageAnswers& answers, std::string_view key,
                                std::initializer_list<std::string_view> members = {});

// Whether `value` is a string equal to `text`.
bool is_json_text(const nlohmann::json& value, std::string_view text);

// ---- Numbers -------------------------------------------------------------------------------

inline constexpr std::string_view kUsdCurrency = "USD";

// Largest integer a double holds exactly; the bound of counts and signed values.
inline constexpr double kMaxExactInteger = 9'007'199'254'740'991.0;

// A JSON number, or a string in plain decimal floating-point syntax (optional sign, digits with
// at most one point, optional exponent) or one of inf, infinity and nan in any case. No white
// space, separators or hexadecimal.
std::optional<double> read_number(const nlohmann::json& value);

// Finite, not negative (-0 passes) and at most kMaxExactInteger. Fractions allowed.
bool passes_count(double value);
// Finite with magnitude at most kMaxExactInteger.
bool passes_signed(double value);

// read_number followed by the count test.
bool is_count(const nlohmann::json& value);
std::optional<double> read_count(const nlohmann::json& value);
std::optional<double> read_signed(const nlohmann::json& value);

// used / limit * 100 when the limit is above zero and the result is finite; never capped.
std::optional<double> usage_percentage(double used, double limit);
// The same with used = max(limit - remaining, 0), for allowances reported by what is left.
std::optional<double> usage_percentage_from_remaining(double limit, double remaining);
// (100 - remaining) / 100 * 100, for windows reported by the percent that is left.
double used_from_remaining_percent(double remaining_percent);
// (1 - remaining) * 100, for windows reported by the fraction that is left.
double used_from_remaining_fraction(double remaining_fraction);

// ---- Texts and times -----------------------------------------------------------------------

// A string of 1 to 120 bytes without control characters, copied unchanged.
std::optional<std::string> display_text(const nlohmann::json& value);

// A string of exactly three ASCII letters, in upper case.
std::optional<std::string> currency_code(const nlohmann::json& value);

// An RFC 3339 date-time string as ms since the epoch.
std::optional<std::int64_t> read_rfc3339_time(const nlohmann::json& value);

// A JSON integer (not a fraction, not a string) from 1,000,000,000,000 to kMaxExactInteger,
// taken as ms since the epoch.
std::optional<std::int64_t> read_epoch_ms_integer(const nlohmann::json& value);

// ---- Rows ----------------------------------------------------------------------------------

// A member of an answer and the label of the row it gives, the entries of mappers' tables.
struct LabelledMember {
    std::string_view member;
    std::string_view label;
};

// The amount when `valid`; the caller decides validity.
std::optional<Amount> amount_row(std::string_view label, bool valid, std::string_view unit,
                                 double value, std::optional<std::string> currency);

// Appends the row when there is one.
void append_amount(MappedUsage& usage, std::optional<Amount> row);
// Appends the amount when `value` is there (it passed the caller's test).
void append_amount(MappedUsage& usage, std::string_view label, std::optional<double> value,
                   std::string_view unit, std::optional<std::string> currency = std::nullopt);
// The same in US dollars (empty unit).
void append_usd_amount(MappedUsage& usage, std::string_view label, std::optional<double> value);

// Appends a window without a period length.
void append_metric(MappedUsage& usage, std::string_view label, double used_percent,
                   std::optional<std::int64_t> reset_at);
// Whether a window of that label was appended already.
bool has_metric(const MappedUsage& usage, std::string_view label);

} // namespace tessaline
