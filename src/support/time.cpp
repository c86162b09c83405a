/*
 * Converts between millisecond instants counted from 1970-01-01 UTC, RFC 3339 and RFC 2822 texts,
 * and calendar dates in the local time zone. Parsers run a Scanner over the text to fill Fields,
 * which instant_of checks and turns into an instant; formatters go the other way through
 * utc_fields_of. Both directions rest on days_from_civil and civil_from_days, which number days
 * from 1970-01-01. Local dates come from the C library's zone rules, loaded with tzset before use,
 * and the start of a local day is worked out from the offsets in force around it. Text that a
 * parser refuses gives none.
 */
#include "support/time.h"

#include "support/clock.h"
#include "support/text.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <limits>
#include <vector>

#include <fmt/format.h>

namespace tessaline {

namespace {

static_assert(sizeof(std::time_t) >= 8, "instants past 2038 need a 64-bit time_t");

constexpr std::int64_t kMsPerSecond = 1'000;
constexpr std::int64_t kSecondsPerDay = 86'400;
constexpr std::int64_t kMsPerDay = kSecondsPerDay * kMsPerSecond;

// Keeps every year civil_from_days can produce inside an int.
constexpr std::int64_t kMaxCivilDays = 700'000'000'000;

// Positions count from 0 while months in Fields and LocalDate count from 1, so lookups add or
// subtract one.
constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Index 0 is Sunday, as in struct tm.
constexpr std::array<std::string_view, 7> kDayNames = {"Sun", "Mon", "Tue", "Wed",
                                                       "Thu", "Fri", "Sat"};

// Rounds towards negative infinity, where plain division rounds towards zero. Instants before 1970
// depend on it: -1 ms divided by 1,000 gives second -1, not 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (!__builtin_add_overflow(a, b, &out)) {
        return out;
    }
    // A sum overflows only when both operands have the same sign, so the sign of `b` tells which
    // limit was passed.
    return b < 0 ? std::numeric_limits<std::int64_t>::min()
                 : std::numeric_limits<std::int64_t>::max();
}

std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (!__builtin_sub_overflow(a, b, &out)) {
        return out;
    }
    // A difference overflows only when the operands lie on opposite sides of zero, so subtracting
    // a positive `b` can only have gone below the minimum.
    return b > 0 ? std::numeric_limits<std::int64_t>::min()
                 : std::numeric_limits<std::int64_t>::max();
}

std::int64_t saturating_mul(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (!__builtin_mul_overflow(a, b, &out)) {
        return out;
    }
    // An overflowing product has no zero operand, so the two signs alone decide the limit.
    return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min()
                              : std::numeric_limits<std::int64_t>::max();
}

bool is_leap_year(int year) {
    // Century years need divisibility by 400: 2000 is a leap year, 1900 is not.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

unsigned days_in_month(int year, unsigned month) {
    constexpr std::array<unsigned, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Indexes the table without a check, so `month` must be 1 to 12; is_valid_date tests that
    // before it calls here.
    return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

bool is_valid_date(int year, unsigned month, unsigned day) {
    return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

// 0 = Sunday; 1970-01-01 was a Thursday.
unsigned weekday_of_days(std::int64_t days) {
    // The remainder of a negative day is negative, so 7 is added before the second remainder. Day
    // -1 gives (-1 + 7 + 4) % 7 = 3, a Wednesday.
    return static_cast<unsigned>(((days % 7) + 7 + 4) % 7);
}

// The parsed fields of either text form, before they become an instant.
struct Fields {
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    std::int64_t offset_seconds = 0; // local time minus UTC
};

// Checks upper limits only for the time of day, since the parsers build these fields from digits
// and cannot make them negative. Second 60 passes this first test and is judged below.
std::optional<std::int64_t> instant_of(const Fields& f) {
    if (!is_valid_date(f.year, f.month, f.day) || f.hour > 23 || f.minute > 59 || f.second > 60) {
        return std::nullopt;
    }
    // Second 60 is counted as 59 here, which keeps the sum inside the written minute and lets the
    // leap second test below look for 23:59:59. Subtracting the offset turns local time into UTC.
    const std::int64_t utc_seconds = days_from_civil(f.year, f.month, f.day) * kSecondsPerDay +
                                     f.hour * 3'600 + f.minute * 60 + std::min(f.second, 59) -
                                     f.offset_seconds;
    if (f.second < 60) {
        return utc_seconds * kMsPerSecond + f.millisecond;
    }
    // A leap second is inserted only after 23:59:59 UTC on the last day of a month.
    const std::int64_t utc_day = floor_div(utc_seconds, kSecondsPerDay);
    // The test uses the UTC date and time, not the written ones: 2016-12-31T18:59:60-05:00 becomes
    // 23:59:59 UTC on 31 December and is accepted.
    const LocalDate utc_date = civil_from_days(utc_day);
    if (utc_seconds - utc_day * kSecondsPerDay != kSecondsPerDay - 1 ||
        utc_date.day != days_in_month(utc_date.year, utc_date.month)) {
        return std::nullopt;
    }
    // A leap second maps to the last millisecond of the second before it, whatever fraction was
    // written, so it stays earlier than the following midnight.
    return utc_seconds * kMsPerSecond + 999;
}

// Fields of an instant in UTC, years kept within 0000-9999 so that every text written parses.
Fields utc_fields_of(std::int64_t ms) {
    constexpr std::int64_t kFirst = -62'167'219'200'000; // 0000-01-01T00:00:00.000Z
    constexpr std::int64_t kLast = 253'402'300'799'999;  // 9999-12-31T23:59:59.999Z
    ms = std::clamp(ms, kFirst, kLast);
    // Floor division keeps `in_day` from 0 to 86,399,999 even before 1970: -1 ms is day -1 with
    // 86,399,999 ms, which reads 23:59:59.999.
    const std::int64_t days = floor_div(ms, kMsPerDay);
    const std::int64_t in_day = ms - days * kMsPerDay;
    const LocalDate date = civil_from_days(days);
    Fields f;
    f.year = date.year;
    f.month = date.month;
    f.day = date.day;
    f.hour = static_cast<int>(in_day / 3'600'000);
    f.minute = static_cast<int>(in_day / 60'000 % 60);
    f.second = static_cast<int>(in_day / 1'000 % 60);
    f.millisecond = static_cast<int>(in_day % 1'000);
    return f;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Index of `name` in `names` compared without regard to ASCII case.
template <std::size_t N>
std::optional<unsigned> find_name(const std::array<std::string_view, N>& names,
                                  std::string_view name) {
    for (std::size_t i = 0; i < N; ++i) {
        // The whole name has to match, so "Sunday" is not found under "Sun", and an empty name
        // finds nothing.
        if (equals_ignoring_ascii_case(names[i], name)) {
            return static_cast<unsigned>(i);
        }
    }
    return std::nullopt;
}

// A forward-only reader over a text.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool at_end() const { return pos_ == text_.size(); }
    // The NUL given at the end is neither a letter nor a blank, so callers may test the result
    // without asking at_end() first. A NUL inside the text looks the same, which is why loops use
    // at_end().
    char peek() const { return at_end() ? '\0' : text_[pos_]; }

    // Moves only on a match, so alternatives can be tried one after another from the same place.
    bool accept(std::string_view literal) {
        if (text_.substr(pos_).starts_with(literal)) {
            pos_ += literal.size();
            return true;
        }
        return false;
    }

    // Exactly `count` digits.
    std::optional<int> fixed_digits(std::size_t count) {
        // `pos_` never passes the end, so this subtraction cannot wrap around.
        if (text_.size() - pos_ < count) {
            return std::nullopt;
        }
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = text_[pos_ + i];
            if (!is_digit(c)) {
                return std::nullopt;
            }
            value = value * 10 + (c - '0');
        }
        // Advances once all digits are known to be good; a failed read leaves the position
        // untouched.
        pos_ += count;
        return value;
    }

    // Takes the longest run, which may be empty; callers judge its length themselves.
    template <typename Pred> std::string_view take_while(Pred pred) {
        const std::size_t start = pos_;
        while (!at_end() && pred(text_[pos_])) {
            ++pos_;
        }
        return text_.substr(start, pos_ - start);
    }

    // Skips white space and (nested) comments. Answers whether anything was skipped, or none
    // when a comment is malformed.
    std::optional<bool> skip_cfws() {
        const std::size_t start = pos_;
        while (!at_end()) {
            const char c = peek();
            if (c == ' ' || c == '\t') {
                ++pos_;
            } else if (c == '(') {
                // The opening parenthesis is still unread here, because skip_comment counts it to
                // reach depth 1.
                if (!skip_comment()) {
                    return std::nullopt;
                }
            } else {
                break;
            }
        }
        return pos_ != start;
    }

private:
    bool skip_comment() {
        // Counts open parentheses and stops when the outermost closes: "(a(b)c)" goes through
        // depths 1, 2, 1 and 0. Running out of text before that makes the comment malformed.
        int depth = 0;
        while (!at_end()) {
            const char c = text_[pos_++];
            if (c == '(') {
                ++depth;
            } else if (c == ')') {
                if (--depth == 0) {
                    return true;
                }
            } else if (c == '\\') {
                // A backslash takes the next byte literally, so "\)" does not close the comment. A
                // backslash at the end of the text has nothing to quote and is refused.
                if (at_end() || !is_comment_byte(text_[pos_])) {
                    return false;
                }
                ++pos_;
            } else if (!is_comment_byte(c)) {
                return false;
            }
        }
        return false;
    }

    // Tab and printable ASCII only, so line ends and non-ASCII bytes make a comment malformed.
    static bool is_comment_byte(char c) { return c == '\t' || (c >= ' ' && c <= '~'); }

    std::string_view text_;
    std::size_t pos_ = 0;
};

std::optional<std::int64_t> parse_rfc3339_offset(Scanner& s) {
    if (s.accept("Z") || s.accept("z")) {
        return 0;
    }
    int sign = 0;
    if (s.accept("+")) {
        sign = 1;
    } else if (s.accept("-") || s.accept("\u2212")) {
        // Both the ASCII hyphen and the minus sign U+2212 lead here.
        sign = -1;
    } else {
        return std::nullopt;
    }
    const auto hours = s.fixed_digits(2);
    if (!hours || !s.accept(":")) {
        return std::nullopt;
    }
    const auto minutes = s.fixed_digits(2);
    if (!minutes || *hours > 23 || *minutes > 59) {
        return std::nullopt;
    }
    // Seconds east of UTC are positive: "-05:30" gives -(18,000 + 1,800) = -19,800.
    return sign * (*hours * 3'600 + *minutes * 60);
}

// The zone of an RFC 2822 date: "+hhmm", "-hhmm" or an obsolete name.
std::optional<std::int64_t> parse_rfc2822_zone(Scanner& s) {
    const bool plus = s.accept("+");
    if (plus || s.accept("-")) {
        const int sign = plus ? 1 : -1;
        // Takes every digit in the run, so that five digits are refused here instead of being read
        // as four with one left over.
        const std::string_view digits = s.take_while(is_digit);
        if (digits.size() != 4) {
            return std::nullopt;
        }
        const int hours = (digits[0] - '0') * 10 + (digits[1] - '0');
        const int minutes = (digits[2] - '0') * 10 + (digits[3] - '0');
        if (hours > 23 || minutes > 59) {
            return std::nullopt;
        }
        return sign * (hours * 3'600 + minutes * 60);
    }
    struct NamedZone {
        std::string_view name;
        int hours;
    };
    constexpr std::array<NamedZone, 10> kZones = {{{"UT", 0},
                                                   {"GMT", 0},
                                                   {"EST", -5},
                                                   {"EDT", -4},
                                                   {"CST", -6},
                                                   {"CDT", -5},
                                                   {"MST", -7},
                                                   {"MDT", -6},
                                                   {"PST", -8},
                                                   {"PDT", -7}}};
    // With no letters at all the name is empty, matches no zone, fails the one-letter test below
    // and is refused.
    const std::string_view name = s.take_while(is_alpha);
    for (const NamedZone& zone : kZones) {
        if (equals_ignoring_ascii_case(zone.name, name)) {
            return zone.hours * 3'600;
        }
    }
    // Military letters (all but J): RFC 822 gave them the wrong sign, so they mean UTC.
    if (name.size() == 1 && ascii_lower(name[0]) != 'j') {
        return 0;
    }
    return std::nullopt;
}

std::optional<int> parse_rfc2822_year(std::string_view digits) {
    if (digits.size() < 2) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
        // Checked after every digit, so a long run of digits cannot overflow `value`.
        if (value > 9'999) {
            return std::nullopt;
        }
    }
    if (digits.size() == 2) {
        // Two-digit years split at 50: "49" means 2049 and "50" means 1950.
        return value < 50 ? 2'000 + value : 1'900 + value;
    }
    if (digits.size() == 3) {
        // Three digits count from 1900, so "105" means 2005.
        return 1'900 + value;
    }
    // Longer years are taken as written but not before 1900, so "0099" is refused.
    return value >= 1'900 ? std::optional<int>(value) : std::nullopt;
}

// Fills `f` and answers the weekday named in the text (0 = Sunday), -1 when none was given, or
// none when the text is not an RFC 2822 date-time. Calendar checks are left to the caller.
std::optional<int> parse_rfc2822_fields(std::string_view text, Fields& f) {
    Scanner s(text);
    // Blanks and comments where the grammar allows them, and where it requires at least one.
    const auto optional_space = [&s] { return s.skip_cfws().has_value(); };
    // An absent result (a malformed comment) and a result of false (nothing skipped) both fail
    // here, while optional_space fails only on the first.
    const auto required_space = [&s] { return s.skip_cfws().value_or(false); };
    if (!optional_space()) {
        return std::nullopt;
    }
    int weekday = -1;
    // The weekday is optional, but once a letter appears, a known day name and a comma must
    // follow.
    if (is_alpha(s.peek())) {
        const auto day_name = find_name(kDayNames, s.take_while(is_alpha));
        if (!day_name || !optional_space() || !s.accept(",") || !optional_space()) {
            return std::nullopt;
        }
        weekday = static_cast<int>(*day_name);
    }
    const std::string_view day = s.take_while(is_digit);
    if (day.empty() || day.size() > 2 || !required_space()) {
        return std::nullopt;
    }
    f.day = 0;
    for (const char c : day) {
        f.day = f.day * 10 + static_cast<unsigned>(c - '0');
    }
    const auto month = find_name(kMonthNames, s.take_while(is_alpha));
    if (!month || !required_space()) {
        return std::nullopt;
    }
    f.month = *month + 1;
    const auto year = parse_rfc2822_year(s.take_while(is_digit));
    if (!year || !required_space()) {
        return std::nullopt;
    }
    f.year = *year;
    const auto hour = s.fixed_digits(2);
    if (!hour || !optional_space() || !s.accept(":") || !optional_space()) {
        return std::nullopt;
    }
    const auto minute = s.fixed_digits(2);
    if (!minute) {
        return std::nullopt;
    }
    f.hour = *hour;
    f.minute = *minute;
    // The seconds are optional, so the blank before the zone may already have been skipped
    // while looking for their colon.
    auto space_before_zone = s.skip_cfws();
    // This asks only that no comment was malformed: in "12:30:45" nothing is skipped before the
    // colon, and the result holds false yet still counts as present.
    if (space_before_zone && s.accept(":")) {
        const auto second = optional_space() ? s.fixed_digits(2) : std::nullopt;
        if (!second) {
            return std::nullopt;
        }
        f.second = *second;
        // With seconds given, the blank required before the zone has to come after them, so the
        // earlier answer is replaced.
        space_before_zone = s.skip_cfws();
    }
    if (!space_before_zone.value_or(false)) {
        return std::nullopt;
    }
    const auto offset = parse_rfc2822_zone(s);
    if (!offset || !optional_space() || !s.at_end()) {
        return std::nullopt;
    }
    f.offset_seconds = *offset;
    return weekday;
}

// A UTC instant in seconds, with whether the local clock is known to read 00:00 at it.
struct DayStart {
    std::int64_t seconds;
    bool at_midnight;
};

// The UTC offset in force at a UTC instant in whole seconds; 0 when the C library cannot tell.
std::int64_t offset_at(std::int64_t utc_seconds) {
    const auto t = static_cast<std::time_t>(utc_seconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) {
        return 0;
    }
    return local.tm_gmtoff;
}

// Works from the offsets the zone uses around the day rather than through mktime, whose choice
// for a skipped or repeated midnight differs between C libraries.
DayStart local_day_start(LocalDate date) {
    // localtime_r need not read the zone setting itself, so it is loaded before the first offset
    // is asked for.
    tzset();
    // Midnight of the date as though local time were UTC. The true instant is this value minus the
    // offset in force then: with an offset of -18,000, the day starts 18,000 seconds later.
    const std::int64_t local_midnight =
        saturating_mul(days_from_civil(date.year, date.month, date.day), kSecondsPerDay);
    // Offsets stay within a day of UTC, so the day begins within a day of `local_midnight` read
    // as UTC; offsets sampled across that span include every one in force at the day's start.
    std::vector<std::int64_t> offsets;
    const auto add_offset = [&offsets](std::int64_t offset) {
        if (std::find(offsets.begin(), offsets.end(), offset) == offsets.end()) {
            offsets.push_back(offset);
        }
    };
    for (std::int64_t probe = -2; probe <= 2; ++probe) {
        add_offset(offset_at(saturating_add(local_midnight, probe * kSecondsPerDay)));
    }
    // Also asks for the offsets at the candidate starts, which can fall between the daily probes.
    // The count is fixed beforehand and entries are reached by index, because add_offset may grow
    // the vector during the loop.
    for (std::size_t i = 0, n = offsets.size(); i < n; ++i) {
        add_offset(offset_at(saturating_sub(local_midnight, offsets[i])));
    }

    std::optional<std::int64_t> exact;
    std::optional<std::int64_t> last_before; // latest candidate whose local time is before 00:00
    std::optional<std::int64_t> first_after; // earliest candidate whose local time is past 00:00
    for (const std::int64_t offset : offsets) {
        const std::int64_t candidate = saturating_sub(local_midnight, offset);
        // What the local clock reads at the candidate. It equals midnight only if the offset used
        // to build the candidate is really in force there.
        const std::int64_t shown = saturating_add(candidate, offset_at(candidate));
        if (shown == local_midnight) {
            // When clocks go back over midnight, two candidates match and the earlier is kept. If
            // the offset drops from 3,600 to 0 at 01:00 local time, they are `local_midnight` -
            // 3,600 and `local_midnight`, and the first wins.
            exact = std::min(exact.value_or(candidate), candidate);
        } else if (shown < local_midnight) {
            last_before = std::max(last_before.value_or(candidate), candidate);
        } else {
            first_after = std::min(first_after.value_or(candidate), candidate);
        }
    }
    if (exact) {
        return {*exact, true};
    }
    // Without a candidate on each side of midnight, in that order, there is no span to search, so
    // the start is estimated from a single offset and not reported as exact.
    if (!last_before || !first_after || *last_before >= *first_after) {
        return {saturating_sub(local_midnight, offset_at(local_midnight)), false};
    }
    // Midnight was skipped: find the jump, the first second whose local time is past it.
    std::int64_t low = *last_before;
    std::int64_t high = *first_after;
    // Local time is before midnight at `low` and at or past it at `high`, and halving keeps that
    // true until they are adjacent. If the offset jumps from 0 to 3,600 at `local_midnight`, the
    // search starts between `local_midnight` - 3,600 and `local_midnight` and ends with `high` at
    // the jump, where clocks read 01:00.
    while (high - low > 1) {
        const std::int64_t mid = low + (high - low) / 2;
        if (mid + offset_at(mid) >= local_midnight) {
            high = mid;
        } else {
            low = mid;
        }
    }
    return {high, false};
}

} // namespace

std::int64_t saturating_add_ms(std::int64_t a, std::int64_t b) {
    return saturating_add(a, b);
}

std::int64_t saturating_sub_ms(std::int64_t a, std::int64_t b) {
    return saturating_sub(a, b);
}

std::optional<std::int64_t> parse_rfc3339_ms(std::string_view text) {
    Scanner s(text);
    Fields f;
    const auto year = s.fixed_digits(4);
    // Each part is read only after its separator. A missing one leaves the part empty, and the
    // joint check below refuses the text.
    const auto month = s.accept("-") ? s.fixed_digits(2) : std::nullopt;
    const auto day = s.accept("-") ? s.fixed_digits(2) : std::nullopt;
    if (!year || !month || !day || !(s.accept("T") || s.accept("t") || s.accept(" "))) {
        return std::nullopt;
    }
    const auto hour = s.fixed_digits(2);
    const auto minute = s.accept(":") ? s.fixed_digits(2) : std::nullopt;
    const auto second = s.accept(":") ? s.fixed_digits(2) : std::nullopt;
    if (!hour || !minute || !second) {
        return std::nullopt;
    }
    if (s.accept(".")) {
        const std::string_view fraction = s.take_while(is_digit);
        if (fraction.empty()) {
            return std::nullopt;
        }
        // Pads or cuts the fraction to three digits without rounding: ".5" grows through 5 and 50
        // to 500, and ".123987" gives 123.
        for (std::size_t i = 0; i < 3; ++i) {
            f.millisecond = f.millisecond * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
        }
    }
    const auto offset = parse_rfc3339_offset(s);
    // The offset is required and nothing may follow it, so a time without a zone is refused.
    if (!offset || !s.at_end()) {
        return std::nullopt;
    }
    f.year = *year;
    f.month = static_cast<unsigned>(*month);
    f.day = static_cast<unsigned>(*day);
    f.hour = *hour;
    f.minute = *minute;
    f.second = *second;
    f.offset_seconds = *offset;
    return instant_of(f);
}

// The year is clamped to four digits on the way, so parse_rfc3339_ms can read the result, though
// an instant outside that range comes back as the nearest limit.
std::string format_rfc3339_ms(std::int64_t ms) {
    const Fields f = utc_fields_of(ms);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", f.year, f.month, f.day, f.hour,
                       f.minute, f.second, f.millisecond);
}

std::optional<std::int64_t> parse_rfc2822_ms(std::string_view text) {
    Fields f;
    const auto weekday = parse_rfc2822_fields(text, f);
    // The date is checked before the weekday is computed, as a day such as 31 February would
    // otherwise be counted on into March.
    if (!weekday || !is_valid_date(f.year, f.month, f.day)) {
        return std::nullopt;
    }
    // Compares with the date as written, before the offset is applied, since the named day belongs
    // to the sender's local date. A weekday of -1 skips the test.
    if (*weekday >= 0 && static_cast<unsigned>(*weekday) !=
                             weekday_of_days(days_from_civil(f.year, f.month, f.day))) {
        return std::nullopt;
    }
    return instant_of(f);
}

// Milliseconds are dropped, not rounded. The names come from the fixed English tables, so the
// locale has no effect.
std::string format_http_date(std::int64_t ms) {
    const Fields f = utc_fields_of(ms);
    const std::int64_t days = days_from_civil(f.year, f.month, f.day);
    return fmt::format("{}, {:02} {} {:04} {:02}:{:02}:{:02} GMT", kDayNames[weekday_of_days(days)],
                       f.day, kMonthNames[f.month - 1], f.year, f.hour, f.minute, f.second);
}

// Howard Hinnant's days_from_civil and civil_from_days, on 64-bit integers.
std::int64_t days_from_civil(int year, unsigned month, unsigned day) {
    // Counts years from March, so January and February belong to the year before and a leap day
    // falls at the very end.
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    // An era is 400 years, or 146,097 days, after which the calendar repeats. The adjustment
    // rounds down for negative years, keeping `yoe` from 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = month > 2 ? month - 3 : month + 9;
    // The fraction gives the days before each month counted from March: April has `mp` 1, and (153
    // + 2) / 5 = 31.
    const std::int64_t doy = (153 * mp + 2) / 5 + static_cast<std::int64_t>(day) - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The last constant makes 1970-01-01 day 0: era 4 gives 584,388 and `doe` is 135,080, which
    // add up to 719,468.
    return era * 146'097 + doe - 719'468;
}

LocalDate civil_from_days(std::int64_t days) {
    const std::int64_t z = std::clamp(days, -kMaxCivilDays, kMaxCivilDays) + 719'468;
    const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
    const std::int64_t doe = z - era * 146'097;
    // Takes out the leap days before dividing by 365. The last term matters on the final day of an
    // era: for `doe` 146,096 it lowers 146,000 to 145,999, so the year is 399 and not 400.
    const std::int64_t yoe = (doe - doe / 1'460 + doe / 36'524 - doe / 146'096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Reverses the month formula of days_from_civil: `doy` 31 gives 157 / 153 = 1, which is April,
    // and the next line then yields day 1.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    const auto year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

// The year is padded to four digits but not clamped, so a date outside years 0 to 9999 gives text
// that parse_local_date refuses.
std::string format_local_date(LocalDate date) {
    return fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
}

std::optional<LocalDate> parse_local_date(std::string_view text) {
    Scanner s(text);
    const auto year = s.fixed_digits(4);
    const auto month = s.accept("-") ? s.fixed_digits(2) : std::nullopt;
    const auto day = s.accept("-") ? s.fixed_digits(2) : std::nullopt;
    if (!year || !month || !day || !s.at_end()) {
        return std::nullopt;
    }
    const LocalDate date{*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day)};
    if (!is_valid_date(date.year, date.month, date.day)) {
        return std::nullopt;
    }
    return date;
}

// Works on calendar days, not on spans of 24 hours, so clock changes play no part. Month ends
// carry over: 2024-02-28 plus 2 is 2024-03-01.
LocalDate add_days(LocalDate date, int days) {
    return civil_from_days(days_from_civil(date.year, date.month, date.day) + days);
}

std::int32_t local_utc_offset_seconds(std::int64_t ms) {
    tzset();
    return static_cast<std::int32_t>(offset_at(floor_div(ms, kMsPerSecond)));
}

LocalDate local_date_of(std::int64_t ms) {
    tzset();
    const auto t = static_cast<std::time_t>(floor_div(ms, kMsPerSecond));
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) {
        // If the C library cannot represent the instant, the UTC date is used, matching the zero
        // offset that offset_at falls back to.
        return civil_from_days(floor_div(ms, kMsPerDay));
    }
    return {local.tm_year + 1'900, static_cast<unsigned>(local.tm_mon + 1),
            static_cast<unsigned>(local.tm_mday)};
}

LocalDate today(const Clock& clock) {
    return local_date_of(clock.now_ms());
}

// Gives an instant even when the zone skipped midnight: the first second after the jump.
std::int64_t local_midnight_ms(LocalDate date) {
    return saturating_mul(local_day_start(date).seconds, kMsPerSecond);
}

std::optional<std::int64_t> exact_local_midnight_ms(LocalDate date) {
    const DayStart start = local_day_start(date);
    // Covers both a skipped midnight and a start that local_day_start could only estimate.
    if (!start.at_midnight) {
        return std::nullopt;
    }
    return saturating_mul(start.seconds, kMsPerSecond);
}

} // namespace tessaline
