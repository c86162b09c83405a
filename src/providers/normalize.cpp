/*
 * Turns the JSON usage answers of Claude, Codex and Cursor into one common Snapshot.
 * normalize_usage picks the provider's road, gathers its metrics, refuses an answer with nothing
 * to show, and fills the shared fields through base_snapshot. The readers underneath are tolerant:
 * a missing or wrongly typed member counts as absent, so one odd field costs only what depends on
 * it and not the whole reading. Numbers pass through usable_number, which also takes numeric text,
 * while counts and window lengths must be exact integers. Nothing here keeps state between calls;
 * the time of the reading is handed in.
 */
#include "providers/normalize.h"
#include "support/page_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "providers/json_integers.h"
#include "support/text.h"
#include "support/time.h"

namespace tessaline {

namespace {

using Json = nlohmann::json;

constexpr std::string_view kDefaultPlan = page_text("Subscription");
constexpr std::size_t kMaxPlanBytes = 80;
// Amounts above this lose integer precision as doubles; such a figure is not trusted.
constexpr double kMaxBoundedAmount = 9007199254740991.0;
// 2^53 - 1, the same bound as for amounts: the largest whole number up to which a double holds
// each integer exactly.
constexpr std::uint64_t kMaxAvailableResets = (std::uint64_t{1} << 53) - 1;
constexpr std::uint64_t kWeekMinutes = 10080;
constexpr std::uint64_t kSessionMinutes = 300;
// Seven days of 86,400 seconds; a window of exactly this length already counts as weekly.
constexpr std::int64_t kWeeklyFromSeconds = 604800;
// One second above five hours, and compared with "less than", so a window of exactly 18,000
// seconds still counts as a session.
constexpr std::int64_t kSessionBelowSeconds = 18001;

struct ProviderDisplay {
    std::string_view name;
    std::string_view color;
    std::string_view initials;
};

// base_snapshot indexes this table with the provider's numeric value, so the rows must stay in the
// order of CoreProvider, with one for each provider.
constexpr ProviderDisplay kDisplays[] = {
    {"Claude", "#515157", "C"},
    {"Codex", "#85858c", "\u2318"},
    {"Cursor", "#b8b8bf", "\u2197"},
};

// A JSON null that stands for anything missing. It lives as long as the program, so member can
// return a reference to it, and it fails each type check, so lookups can be chained without
// testing every step.
const Json kAbsent;

// The member `key` of `object`; anything looked up in a value that is not an object is absent.
const Json& member(const Json& object, const char* key) {
    if (!object.is_object()) {
        return kAbsent;
    }
    // The result refers into the caller's document and is valid only while that document lives
    // unchanged.
    const auto it = object.find(key);
    return it == object.end() ? kAbsent : *it;
}

bool is_text(const Json& value, std::string_view text) {
    return value.is_string() && value.get_ref<const std::string&>() == text;
}

bool is_true(const Json& value) {
    return value.is_boolean() && value.get<bool>();
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A whole text that is a decimal literal: optional sign, digits with an optional fraction
// (".5" and "5." both count), optional exponent. No white space, no "inf" or "nan", no hex.
std::optional<double> parse_decimal_literal(std::string_view text) {
    // The text is checked by hand first and converted afterwards. `at` is shared with the digits
    // lambda, which moves it past a run of digits and returns how many there were.
    std::size_t at = 0;
    const auto digits = [&] {
        const std::size_t start = at;
        while (at < text.size() && is_digit(text[at])) {
            ++at;
        }
        return at - start;
    };
    const bool has_sign = at < text.size() && (text[at] == '+' || text[at] == '-');
    at += has_sign ? 1 : 0;
    const std::size_t mantissa_start = at;
    std::size_t mantissa_digits = digits();
    if (at < text.size() && text[at] == '.') {
        ++at;
        mantissa_digits += digits();
    }
    // Digits on both sides of the point are counted together, so "5." and ".5" pass with one digit
    // each, while "." and "+" are refused.
    if (mantissa_digits == 0) {
        return std::nullopt;
    }
    const std::size_t mantissa_end = at;
    std::int64_t exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        // The sign is noted before it is skipped; an exponent without digits, as in "1e" or "1e+",
        // is refused.
        const bool negative = at < text.size() && text[at] == '-';
        at += (at < text.size() && (text[at] == '+' || text[at] == '-')) ? 1 : 0;
        const std::size_t exponent_start = at;
        if (digits() == 0) {
            return std::nullopt;
        }
        // Stops adding digits once the exponent reaches a billion, so it never exceeds
        // 9,999,999,999 and cannot overflow, however long the text is.
        for (std::size_t i = exponent_start; i < at && exponent < 1'000'000'000; ++i) {
            exponent = exponent * 10 + (text[i] - '0');
        }
        exponent = negative ? -exponent : exponent;
    }
    if (at != text.size()) {
        return std::nullopt;
    }

    // std::from_chars takes no "+" sign.
    const std::size_t parse_start = (has_sign && text[0] == '+') ? 1 : 0;
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(text.data() + parse_start, text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size()) {
        return value;
    }
    if (error != std::errc::result_out_of_range) {
        return std::nullopt;
    }
    // Out of range: the decimal exponent of the first significant digit tells an overflow
    // (an infinite value, unusable) from an underflow (zero as a double).
    const std::string_view mantissa = text.substr(mantissa_start, mantissa_end - mantissa_start);
    // Without a point, find gives npos and the minimum becomes the mantissa's length, as if the
    // point stood at its end.
    const auto point = static_cast<std::int64_t>(std::min(mantissa.find('.'), mantissa.size()));
    std::int64_t digit_index = 0;
    for (const char c : mantissa) {
        if (c == '.') {
            continue;
        }
        if (c != '0') {
            // The sum is the power of ten of the first non-zero digit. "0.001e400" has its point
            // at 1 and the digit at index 3, so 1 - 1 - 3 + 400 = 397 and it overflows; "1e-400"
            // gives -400 and reads as zero.
            if (point - 1 - digit_index + exponent >= 0) {
                return std::numeric_limits<double>::infinity();
            }
            break;
        }
        ++digit_index;
    }
    return text[0] == '-' ? -0.0 : 0.0;
}

// A finite, non-negative number given as a JSON number or as a numeric text.
std::optional<double> usable_number(const Json& value) {
    std::optional<double> number;
    if (value.is_number()) {
        number = value.get<double>();
    } else if (value.is_string()) {
        number = parse_decimal_literal(value.get_ref<const std::string&>());
    }
    // Infinity from an overflowing text is refused here, as are negative values. A negative zero
    // is not less than 0.0, so it passes and loses its sign below.
    if (!number || !std::isfinite(*number) || *number < 0.0) {
        return std::nullopt;
    }
    return *number + 0.0; // -0 reads as 0
}

std::optional<double> bounded_amount(const Json& value) {
    const auto number = usable_number(value);
    // A figure that is too large is treated as absent and not cut down to the bound.
    if (!number || *number > kMaxBoundedAmount) {
        return std::nullopt;
    }
    return number;
}

std::optional<std::int64_t> time_text(const Json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    return parse_rfc3339_ms(value.get_ref<const std::string&>());
}

// Plan names come from the provider and are shown as they are, so only short single-line text
// without control characters (C0, DEL or C1) is accepted.
bool acceptable_plan(std::string_view plan) {
    // The limit counts bytes of UTF-8, so a name in a non-Latin script reaches it with fewer than
    // 80 characters.
    return !plan.empty() && plan.size() <= kMaxPlanBytes && !has_control_character(plan);
}

std::string plan_of(const Json& answer) {
    const Json& plan_type = member(answer, "plan_type");
    // A textual plan_type settles the choice even when it is then refused: the default plan is
    // shown in that case, and membershipType is not tried.
    const Json& chosen = plan_type.is_string() ? plan_type : member(answer, "membershipType");
    if (chosen.is_string() && acceptable_plan(chosen.get_ref<const std::string&>())) {
        return chosen.get<std::string>();
    }
    return std::string(kDefaultPlan);
}

// ---- Claude ----

struct ClaudeWindow {
    const char* member;
    const char* label;
    std::uint64_t period_minutes;
};

// Metrics come out in this order. The labels also serve as identities: apply_scoped_limits
// replaces windows by label, and the live reader finds the session by it.
constexpr ClaudeWindow kClaudeWindows[] = {
    {"five_hour", page_text("Session"), kSessionMinutes},
    {"seven_day", page_text("Weekly"), kWeekMinutes},
    {"seven_day_sonnet", page_text("Sonnet"), kWeekMinutes},
    {"seven_day_opus", page_text("Opus"), kWeekMinutes},
};

// "Fable" has no fixed window above, so it appears only when the answer holds a scoped limit for
// it.
constexpr const char* kScopedLabels[] = {page_text("Sonnet"), page_text("Opus"),
                                         page_text("Fable")};

// The weekly limits scoped to one model replace the fixed window of the same name and go last.
void apply_scoped_limits(const Json& answer, std::vector<Metric>& metrics) {
    const Json& limits = member(answer, "limits");
    if (!limits.is_array() || limits.empty()) {
        return;
    }
    // Looping over the labels, not over the answer, fixes the order of the added metrics and takes
    // only the first matching item for each label.
    for (const char* label : kScopedLabels) {
        const auto item = std::find_if(limits.begin(), limits.end(), [&](const Json& candidate) {
            return is_text(member(candidate, "kind"), "weekly_scoped") &&
                   is_text(member(member(member(candidate, "scope"), "model"), "display_name"),
                           label);
        });
        if (item == limits.end()) {
            continue;
        }
        const auto percent = usable_number(member(*item, "percent"));
        // Checked before anything is erased, so a scoped limit without a usable percentage leaves
        // the fixed window standing.
        if (!percent) {
            continue;
        }
        // With Session, Weekly and Sonnet at 40 in the list, a scoped Sonnet at 55 gives Session,
        // Weekly and Sonnet at 55, never two Sonnet entries.
        std::erase_if(metrics, [&](const Metric& metric) { return metric.label == label; });
        metrics.push_back(
            Metric{label, *percent, time_text(member(*item, "resets_at")), kWeekMinutes});
    }
}

bool is_currency_code(const Json& value) {
    if (!value.is_string()) {
        return false;
    }
    const auto& text = value.get_ref<const std::string&>();
    // Checks only the form: "EUR" passes, while "eur" and "EURO" do not.
    return text.size() == 3 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::optional<ClaudeExtraUsage> claude_extra_usage(const Json& answer) {
    const Json& extra = member(answer, "extra_usage");
    // Needs a JSON true; the text "true" or the number 1 does not switch the block on.
    if (!is_true(member(extra, "is_enabled"))) {
        return std::nullopt;
    }
    constexpr double kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    ClaudeExtraUsage usage;
    if (is_currency_code(member(extra, "currency"))) {
        usage.currency = member(extra, "currency").get<std::string>();
    }
    const auto places = json_exact_u64(member(extra, "decimal_places"));
    // Keeps the index into kPowersOfTen in range: 0 to 6 places are accepted, and 7 or more leave
    // the field unset.
    if (places && *places < std::size(kPowersOfTen)) {
        usage.decimal_places = static_cast<std::uint32_t>(*places);
    }
    // Amounts come in minor units; without both the currency and its decimal places they
    // cannot be shown truthfully.
    if (usage.currency && usage.decimal_places) {
        // With two decimal places the divisor is 100, so used_credits of 1250 becomes 12.5.
        // Spending and limit are read independently, and either may be missing.
        const double divisor = kPowersOfTen[*usage.decimal_places];
        if (const auto used = bounded_amount(member(extra, "used_credits"))) {
            usage.spent = *used / divisor;
        }
        if (const auto limit = bounded_amount(member(extra, "monthly_limit"))) {
            usage.monthly_limit = *limit / divisor;
        }
    }
    return usage;
}

// ---- Codex ----

std::optional<Metric> codex_window(const Json& window, const char* default_label) {
    const auto used = usable_number(member(window, "used_percent"));
    if (!used) {
        return std::nullopt;
    }
    Metric metric{default_label, *used, std::nullopt, std::nullopt};
    const Json& length = member(window, "limit_window_seconds");
    // The length decides the label where it can, so a primary window of 604,800 seconds is shown
    // as weekly. Lengths in between, such as 86,400, keep the label of their slot.
    if (const auto seconds = json_exact_i64(length)) {
        if (*seconds >= kWeeklyFromSeconds) {
            metric.label = page_text("Weekly");
        } else if (*seconds < kSessionBelowSeconds) {
            metric.label = page_text("Session");
        }
    }
    // Only a positive whole number of minutes is kept: 18,000 seconds gives 300, while 90 seconds
    // gives no period instead of a rounded one.
    if (const auto seconds = json_exact_u64(length);
        seconds && *seconds > 0 && *seconds % 60 == 0) {
        metric.period_minutes = *seconds / 60;
    }
    std::int64_t reset_ms = 0;
    // Seconds are turned into milliseconds with an overflow check, so an absurdly large value
    // leaves the reset time empty instead of wrapping around.
    if (const auto reset = json_exact_i64(member(window, "reset_at"));
        reset && !__builtin_mul_overflow(*reset, std::int64_t{1000}, &reset_ms)) {
        metric.reset_at = reset_ms;
    }
    return metric;
}

CodexAccount codex_account(const Json& answer) {
    CodexAccount account;
    const Json& credits = member(answer, "credits");
    if (credits.is_object()) {
        CodexCredits block;
        if (const Json& value = member(credits, "hasCredits"); value.is_boolean()) {
            block.has_credits = value.get<bool>();
        }
        if (const Json& value = member(credits, "unlimited"); value.is_boolean()) {
            block.unlimited = value.get<bool>();
        }
        // Unlike the two flags, the balance may come as text: "12.50" is read as 12.5.
        block.balance = usable_number(member(credits, "balance"));
        account.credits = block;
    }
    if (const auto resets = json_exact_u64(member(answer, "available_resets"));
        resets && *resets <= kMaxAvailableResets) {
        account.available_resets = *resets;
    }
    if (const Json& allowed = member(answer, "included_usage_allowed"); allowed.is_boolean()) {
        account.included_usage_allowed = allowed.get<bool>();
    }
    return account;
}

std::vector<Metric> codex_metrics(const Json& answer) {
    std::vector<Metric> metrics;
    if (!answer.is_object() || answer.empty()) {
        return metrics;
    }
    const Json& rate_limit = member(answer, "rate_limit");
    if (auto metric = codex_window(member(rate_limit, "primary_window"), page_text("Session"))) {
        metrics.push_back(std::move(*metric));
    }
    if (auto metric = codex_window(member(rate_limit, "secondary_window"), page_text("Weekly"))) {
        metrics.push_back(std::move(*metric));
    }
    return metrics;
}

// ---- Cursor ----

std::optional<std::int64_t> cursor_reset_at(const Json& answer) {
    const Json& cycle_end = member(answer, "billingCycleEnd");
    if (const auto time = time_text(cycle_end)) {
        return time;
    }
    constexpr double kTwoToThe63 = 9223372036854775808.0;
    // The same field may hold milliseconds, as a number or as digits in a text. 2^63 is let
    // through because the largest 64-bit integer rounds to it as a double; casting it would be
    // undefined, so it maps to that maximum.
    if (const auto ms = usable_number(cycle_end); ms && *ms <= kTwoToThe63) {
        return *ms >= kTwoToThe63 ? std::numeric_limits<std::int64_t>::max()
                                  : static_cast<std::int64_t>(*ms);
    }
    return time_text(member(answer, "billingCycleEndDate"));
}

// used / limit as a percentage; nothing when the division gives no finite number.
std::optional<double> percent_of(double used, double limit) {
    // 30 of 120 gives 25. A limit of zero gives infinity or, for 0 of 0, no number at all, and
    // both are dropped.
    const double percent = used / limit * 100.0;
    return std::isfinite(percent) ? std::optional(percent) : std::nullopt;
}

std::vector<Metric> cursor_metrics(const Json& answer, std::optional<std::int64_t> reset_at) {
    const Json& plan = member(answer, "planUsage");
    const Json& spend = member(answer, "spendLimitUsage");
    const bool team_limit = is_text(member(spend, "limitType"), "team");

    const auto pooled_limit = usable_number(member(spend, "pooledLimit"));
    const bool team = team_limit || (pooled_limit && *pooled_limit > 0.0);
    const auto auto_percent = usable_number(member(plan, "autoPercentUsed"));
    const auto api_percent = usable_number(member(plan, "apiPercentUsed"));
    const auto total_spend = usable_number(member(plan, "totalSpend"));
    // Two zero percentages count as a split only when total spending is exactly zero. With
    // spending present or unknown they do not, and the pair is not shown.
    const bool split =
        auto_percent && api_percent &&
        (*auto_percent > 0.0 || *api_percent > 0.0 || (total_spend && *total_spend == 0.0));

    std::vector<Metric> metrics;
    const auto add = [&](const char* label, double percent) {
        metrics.push_back(Metric{label, percent, reset_at, std::nullopt});
    };

    std::optional<double> monthly = usable_number(member(plan, "totalPercentUsed"));
    // The provider's own total takes precedence. When it is missing, a team with a split skips
    // this calculation, so that the two parts are shown below instead of one computed figure.
    if (!monthly && !(team && split)) {
        const auto limit = usable_number(member(plan, "limit"));
        if (limit && *limit > 0.0) {
            if (total_spend) {
                monthly = percent_of(*total_spend, *limit);
            } else if (const auto remaining = usable_number(member(plan, "remaining"))) {
                // With a limit of 2000 and 500 remaining, 1500 is used, or 75 percent. More
                // remaining than the limit counts as nothing used.
                monthly = percent_of(std::max(*limit - *remaining, 0.0), *limit);
            }
        }
    }
    // The total and the split exclude each other, so the same usage is not shown twice.
    if (monthly) {
        add(page_text("Monthly"), *monthly);
    } else if (split) {
        add(page_text("Cursor models"), *auto_percent);
        add(page_text("Other models"), *api_percent);
    }

    // On-demand spending: the individual limit when there is one, else the team's pool.
    std::optional<double> limit;
    std::optional<double> used;
    const char* label = page_text("On-demand (team)");
    if (const auto individual = usable_number(member(spend, "individualLimit"))) {
        limit = individual;
        // Only limitType decides this label; a positive pooled limit alone does not turn an
        // individual limit into the team's.
        label = team_limit ? page_text("On-demand (team)") : page_text("On-demand");
        used = usable_number(member(spend, "individualUsed"));
        if (!used) {
            if (const auto left = usable_number(member(spend, "individualRemaining"))) {
                used = std::max(*limit - *left, 0.0);
            }
        }
    } else if (pooled_limit) {
        limit = pooled_limit;
        used = usable_number(member(spend, "pooledUsed"));
        if (!used) {
            if (const auto left = usable_number(member(spend, "pooledRemaining"))) {
                used = std::max(*limit - *left, 0.0);
            }
        }
    }
    // Both figures are needed; a limit whose use is neither given nor derivable from what remains
    // adds no metric.
    if (limit && used) {
        if (const auto percent = percent_of(*used, *limit)) {
            add(label, *percent);
        }
    }
    return metrics;
}

Snapshot base_snapshot(CoreProvider provider, const Json& answer, std::int64_t now_ms) {
    const ProviderDisplay& display = kDisplays[static_cast<std::size_t>(provider)];
    Snapshot snapshot;
    snapshot.id = provider;
    snapshot.name = display.name;
    snapshot.plan = plan_of(answer);
    snapshot.color = display.color;
    snapshot.initials = display.initials;
    snapshot.fetched_at = now_ms;
    return snapshot;
}

std::unexpected<std::string> nothing_usable() {
    return std::unexpected(std::string(kNoSupportedLimitsMessage));
}

} // namespace

std::vector<Metric> claude_window_metrics(const Json& answer) {
    std::vector<Metric> metrics;
    for (const ClaudeWindow& window : kClaudeWindows) {
        const Json& value = member(answer, window.member);
        const auto used = usable_number(member(value, "utilization"));
        // A window without a usable figure is left out instead of being shown as 0, while a real
        // utilization of 0 is kept.
        if (!value.is_object() || !used) {
            continue;
        }
        metrics.push_back(Metric{window.label, *used, time_text(member(value, "resets_at")),
                                 window.period_minutes});
    }
    return metrics;
}

std::expected<Snapshot, std::string> normalize_usage(CoreProvider provider, const Json& answer,
                                                     std::int64_t now_ms) {
    switch (provider) {
    case CoreProvider::Claude: {
        std::vector<Metric> metrics = claude_window_metrics(answer);
        // Must run after the fixed windows are in the list, because it replaces entries there.
        apply_scoped_limits(answer, metrics);
        auto extra = claude_extra_usage(answer);
        // Known extra spending is enough for a reading without any windows; an enabled block with
        // no amount is not.
        if (metrics.empty() && !(extra && extra->spent)) {
            return nothing_usable();
        }
        Snapshot snapshot = base_snapshot(provider, answer, now_ms);
        snapshot.metrics = std::move(metrics);
        snapshot.claude_extra_usage = std::move(extra);
        return snapshot;
    }
    case CoreProvider::Codex: {
        std::vector<Metric> metrics = codex_metrics(answer);
        // Credits or available resets alone do not make a reading: at least one window must have a
        // usable percentage.
        if (metrics.empty()) {
            return nothing_usable();
        }
        Snapshot snapshot = base_snapshot(provider, answer, now_ms);
        snapshot.metrics = std::move(metrics);
        snapshot.codex_account = codex_account(answer);
        return snapshot;
    }
    case CoreProvider::Cursor: {
        const Json& enabled = member(answer, "enabled");
        // Only an explicit false refuses the account here; a missing or non-boolean value lets the
        // reading go on.
        if (enabled.is_boolean() && !enabled.get<bool>()) {
            return std::unexpected(std::string(kNoCursorAllowanceMessage));
        }
        std::vector<Metric> metrics = cursor_metrics(answer, cursor_reset_at(answer));
        if (metrics.empty()) {
            return nothing_usable();
        }
        Snapshot snapshot = base_snapshot(provider, answer, now_ms);
        snapshot.metrics = std::move(metrics);
        return snapshot;
    }
    }
    // Each case above returns, so this is reached only by a value that is none of the three
    // providers.
    return nothing_usable();
}

} // namespace tessaline
