#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline {

class Clock;

// Instants are UTC milliseconds since the Unix epoch throughout. Texts that do not parse give
// none; nothing here throws.

// Milliseconds arithmetic that stops at the ends of the 64-bit range instead of wrapping.
std::int64_t saturating_add_ms(std::int64_t a, std::int64_t b);
std::int64_t saturating_sub_ms(std::int64_t a, std::int64_t b);

// RFC 3339 date-time as providers send it: "YYYY-MM-DD", then "T", "t" or one space, then
// "HH:MM:SS" with an optional "." fraction of any length, then "Z", "z" or "+HH:MM"/"-HH:MM"
// (the minus may also be U+2212). Years 0000-9999, offsets up to 23:59. Digits below one
// millisecond are dropped, which on the time line always rounds down (1969-12-31T23:59:59.9999Z
// is -1). A leap second (":60") is accepted only where one can occur, 23:59:60 UTC on the last
// day of a month, and is read as the last millisecond of the second before it, because Unix time
// has no room for it. No surrounding white space is allowed.
std::optional<std::int64_t> parse_rfc3339_ms(std::string_view text);

// "YYYY-MM-DDTHH:MM:SS.mmmZ" in UTC. Instants outside years 0000-9999 are written as the nearest
// end of that range so that the text always parses back.
std::string format_rfc3339_ms(std::int64_t ms);

// RFC 2822 date-time, obsolete forms included, as HTTP servers send in Retry-After:
// [day-name ","] day month-name year hour ":" minute [":" second] zone, with white space or
// comments between the parts. Names are matched without regard to case. Years have four or more
// digits (1900-9999) or the obsolete two (1950-2049) or three digits (1900 added). The zone is
// "+hhmm"/"-hhmm" (hh at most 23) or one of UT, GMT, EST, EDT, CST, CDT, MST, MDT, PST, PDT, or a
// single military letter, which counts as UTC because its sign was never reliable. A weekday that
// does not match the date refuses the text. The leap-second rule is the one of parse_rfc3339_ms.
// The preferred HTTP form "Sun, 06 Nov 1994 08:49:37 GMT" parses; the RFC 850 and asctime forms
// do not.
std::optional<std::int64_t> parse_rfc2822_ms(std::string_view text);

// The preferred HTTP date form, "Sun, 06 Nov 1994 08:49:37 GMT"; milliseconds are dropped and the
// years are kept within 0000-9999 as in format_rfc3339_ms.
std::string format_http_date(std::int64_t ms);

// A calendar day without a time zone. Ordered by year, then month, then day.
struct LocalDate {
    int year = 1970;
    unsigned month = 1;
    unsigned day = 1;

    friend auto operator<=>(const LocalDate&, const LocalDate&) = default;
};

// Days since 1970-01-01 in the proleptic Gregorian calendar and back. Month and day are expected
// in their usual ranges; civil_from_days keeps its input within about 1.9 billion years of the
// epoch so that the year always fits.
std::int64_t days_from_civil(int year, unsigned month, unsigned day);
LocalDate civil_from_days(std::int64_t days);

// "YYYY-MM-DD", zero-padded; the form history files and exported file names use.
std::string format_local_date(LocalDate date);
// Exactly "YYYY-MM-DD" (ten bytes, a real calendar day, years 0000-9999), otherwise none.
std::optional<LocalDate> parse_local_date(std::string_view text);
LocalDate add_days(LocalDate date, int days);

// The system time zone, read from TZ (or /etc/localtime) at each call. All answers use the UTC
// offset in force at the instant in question, daylight saving time included.
std::int32_t local_utc_offset_seconds(std::int64_t ms);
LocalDate local_date_of(std::int64_t ms);
LocalDate today(const Clock& clock);

// The first instant of a local day. Where the clocks jump over midnight that is the end of the
// jump (01:00 on a day that springs forward at 00:00); where midnight happens twice it is the
// earlier one.
std::int64_t local_midnight_ms(LocalDate date);
// The instant at which the local clock shows 00:00:00 on that day (the earlier one when it does
// so twice), or none when the clocks jump over midnight.
std::optional<std::int64_t> exact_local_midnight_ms(LocalDate date);

} // namespace tessaline
