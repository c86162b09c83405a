/*
 * Checks the time helpers against fixed instants: reading and writing RFC 3339, RFC 2822 and HTTP
 * date texts, saturating millisecond sums, day counts turned into calendar dates and back, and
 * local dates and midnights. Instants are signed milliseconds since 1970-01-01T00:00:00Z, and a
 * refused text is an empty optional. The parsing tests walk tables of texts and name the failing
 * one through SCOPED_TRACE. The local-time tests set TZ through ScopedTimeZone first and keep it
 * alive until their last check, because the zone belongs to the whole process.
 */
#include "support/time.h"

#include "fixtures/fake_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tessaline {
namespace {

using Ms = std::optional<std::int64_t>;

constexpr std::int64_t k2025_03_01_123456_789 = 1'740'832'496'789; // 2025-03-01T12:34:56.789Z
constexpr std::int64_t kHttpExample = 784'111'777'000;             // 1994-11-06T08:49:37Z
// One millisecond before 2017-01-01T00:00:00Z (1'483'228'800'000). The millisecond count has no
// place for second 60, so both parsers must give this instant for a leap second, whatever its
// fraction.
constexpr std::int64_t kLeap2016 = 1'483'228'799'999;              // 2016-12-31T23:59:59.999Z
constexpr std::int64_t kHour = 3'600'000;

struct TextCase {
    std::string text;
    Ms expected;
};

// A written offset is subtracted to reach UTC: 13:34 at +01:00 and 07:04 at -05:30 are both 12:34.
// U+2212 counts as a minus sign. A short fraction is read by place, so ".7" is 700 ms, which is 89
// less than .789.
TEST(Rfc3339, ParsesValidTexts) {
    // For times before the epoch the fraction is cut to milliseconds first and then added to a
    // negative second: 23:59:59.9999 is -1'000 + 999 = -1. Cutting the finished negative sum
    // toward zero would give 0 instead.
    const std::vector<TextCase> cases = {
        {"1970-01-01T00:00:00Z", 0},
        {"2025-03-01T12:34:56.789Z", k2025_03_01_123456_789},
        {"2025-03-01t12:34:56.789z", k2025_03_01_123456_789},
        {"2025-03-01 12:34:56.789Z", k2025_03_01_123456_789},
        {"2025-03-01T13:34:56.789+01:00", k2025_03_01_123456_789},
        {"2025-03-01T07:04:56.789-05:30", k2025_03_01_123456_789},
        {"2025-03-01T07:04:56.789\u221205:30", k2025_03_01_123456_789},
        {"2025-03-01T12:34:56.789-00:00", k2025_03_01_123456_789},
        {"2025-03-02T12:33:56.789+23:59", k2025_03_01_123456_789},
        // Fractions of any length; digits below a millisecond are dropped.
        {"2025-03-01T12:34:56Z", k2025_03_01_123456_789 - 789},
        {"2025-03-01T12:34:56.7Z", k2025_03_01_123456_789 - 89},
        {"2025-03-01T12:34:56.78Z", k2025_03_01_123456_789 - 9},
        {"2025-03-01T12:34:56.7891Z", k2025_03_01_123456_789},
        {"2025-03-01T12:34:56.78999Z", k2025_03_01_123456_789},
        {"2025-03-01T12:34:56.789999Z", k2025_03_01_123456_789},
        {"2025-03-01T12:34:56.7899999Z", k2025_03_01_123456_789},
        {"2025-03-01T12:34:56.78999999Z", k2025_03_01_123456_789},
        {"2025-03-01T12:34:56.789999999Z", k2025_03_01_123456_789},
        {"2025-03-01T12:34:56.789999999999999999999Z", k2025_03_01_123456_789},
        // Before the epoch the dropped digits still move the instant earlier, never toward 0.
        {"1969-12-31T23:59:59Z", -1'000},
        {"1969-12-31T23:59:59.001Z", -999},
        {"1969-12-31T23:59:59.9999Z", -1},
        {"1969-12-31T23:59:59.999999999Z", -1},
        {"1970-01-01T00:59:59.9999+01:00", -1},
        // Leap days and the ends of the year range.
        {"2024-02-29T00:00:00Z", 1'709'164'800'000},
        {"2000-02-29T12:00:00Z", 951'825'600'000},
        {"0000-01-01T00:00:00Z", -62'167'219'200'000},
        {"9999-12-31T23:59:59.999Z", 253'402'300'799'999},
        // A leap second exists only at 23:59:60 UTC at the end of a month.
        {"2016-12-31T23:59:60Z", kLeap2016},
        {"2016-12-31T23:59:60.5Z", kLeap2016},
        {"2016-12-31T18:59:60-05:00", kLeap2016},
        {"2017-01-01T00:59:60+01:00", kLeap2016},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Compares the optionals themselves, so a refused text shows up as a failed check and no
        // empty optional is dereferenced.
        EXPECT_EQ(parse_rfc3339_ms(c.text), c.expected);
    }
}

// The whole text has to match, so one stray blank, newline or second offset is enough to refuse
// it. The leap second is judged after the offset is applied: 23:59:60+01:00 is 22:59:60 UTC and is
// refused.
TEST(Rfc3339, RefusesEverythingElse) {
    // The cut U+2212 is written as two adjacent literals because a hex escape takes every hex
    // digit that follows: joined, \x88 would swallow the "01" of the offset.
    const std::vector<std::string> cases = {
        "",
        "2025-03-01",
        "2025-03-01T12:34:56",       // no offset
        "2025-03-01T12:34Z",         // no seconds
        "2025-03-01T12:34:56.Z",     // empty fraction
        "2025-03-01T12:34:56,5Z",    // comma fraction
        "2025-03-01T12:34:56.5.5Z",  //
        "2025-03-01T12:34:56+0100",  // offset without colon
        "2025-03-01T12:34:56+01",    //
        "2025-03-01T12:34:56+24:00", // offset out of range
        "2025-03-01T12:34:56+01:60", //
        "2025-03-01T12:34:56\xE2\x88"
        "01:00", // cut U+2212
        "2025-03-01T12:34:56ZZ",
        "2025-03-01T12:34:56Z ",
        " 2025-03-01T12:34:56Z",
        "2025-03-01T12:34:56Z\n",
        "2025-03-01T12:34:56+01:00Z",
        "2025-03-01  12:34:56Z",
        "2025-03-01_12:34:56Z",
        "2025-03-01X12:34:56Z",
        "2025-3-01T12:34:56Z",
        "25-03-01T12:34:56Z",
        "20250301T123456Z",
        "+2025-03-01T12:34:56Z",
        "2025-03-01T1:34:56Z",
        "2025-00-01T12:34:56Z",
        "2025-13-01T12:34:56Z",
        "2025-01-00T12:34:56Z",
        "2025-01-32T12:34:56Z",
        "2025-04-31T12:34:56Z",
        "2023-02-29T12:34:56Z",
        "1900-02-29T12:34:56Z",
        "2025-03-01T24:00:00Z",
        "2025-03-01T12:60:00Z",
        "2025-03-01T12:34:61Z",
        "2016-12-30T23:59:60Z", // not the last day of the month
        "2016-12-31T12:59:60Z", // not the last minute of the day in UTC
        "2016-12-31T23:59:60+01:00",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_rfc3339_ms(text), std::nullopt);
    }
}

// The expected texts carry three fraction digits even when they are zero. Negative instants round
// down to the second: -1 is second -1 plus 999 ms.
TEST(Rfc3339, FormatsUtcWithMillisecondsAndParsesBack) {
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "1970-01-01T00:00:00.000Z"},
        {-1, "1969-12-31T23:59:59.999Z"},
        {k2025_03_01_123456_789, "2025-03-01T12:34:56.789Z"},
        {1'709'164'800'000, "2024-02-29T00:00:00.000Z"},
        // Outside years 0000-9999 the nearest end of the range is written.
        {std::numeric_limits<std::int64_t>::max(), "9999-12-31T23:59:59.999Z"},
        {std::numeric_limits<std::int64_t>::min(), "0000-01-01T00:00:00.000Z"},
    };
    for (const auto& [ms, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(format_rfc3339_ms(ms), text);
        // Asks only that the text can be read, not that it gives ms again: the two extreme inputs
        // were clamped to the year range, so their instants cannot come back.
        EXPECT_TRUE(parse_rfc3339_ms(text).has_value());
    }
    // Inside the year range the trip is exact, from its first millisecond to its last. -1'234'567
    // splits into second -1'235 plus 433 ms, which catches a split that rounds toward zero.
    for (const std::int64_t ms :
         {std::int64_t{-62'167'219'200'000}, std::int64_t{-1'234'567},
          std::int64_t{951'825'600'001}, std::int64_t{253'402'300'799'999}}) {
        EXPECT_EQ(parse_rfc3339_ms(format_rfc3339_ms(ms)), ms);
    }
}

// Zone names stand for fixed offsets: 03:49:37 EST is five hours behind UTC, hence 08:49:37. The
// weekday belongs to the date as written, not to the UTC date: Saturday 23:49:37 -0900 is already
// Sunday in UTC.
TEST(Rfc2822, ParsesValidTexts) {
    // Short years are completed: 94 and 094 become 1994, while 25 becomes 2025. Parenthesised
    // comments may nest, and a backslash takes the next character out of the count, so "\)" does
    // not close one.
    const std::vector<TextCase> cases = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", kHttpExample},
        {"06 Nov 1994 08:49:37 GMT", kHttpExample},
        {"Sun, 6 Nov 1994 08:49:37 GMT", kHttpExample},
        {"Sun, 06 Nov 1994 08:49 GMT", kHttpExample - 37'000},
        {"sun, 06 nov 1994 08:49:37 gmt", kHttpExample},
        {"SUN, 06 NOV 1994 08:49:37 UT", kHttpExample},
        {"Sun, 06 Nov 1994 08:49:37 +0000", kHttpExample},
        {"Sun, 06 Nov 1994 08:49:37 -0000", kHttpExample},
        {"Sun, 06 Nov 1994 10:19:37 +0130", kHttpExample},
        {"Sat, 05 Nov 1994 23:49:37 -0900", kHttpExample},
        {"Sun, 06 Nov 1994 03:49:37 EST", kHttpExample},
        {"Sun, 06 Nov 1994 04:49:37 EDT", kHttpExample},
        {"Sun, 06 Nov 1994 02:49:37 CST", kHttpExample},
        {"Sun, 06 Nov 1994 03:49:37 CDT", kHttpExample},
        {"Sun, 06 Nov 1994 01:49:37 MST", kHttpExample},
        {"Sun, 06 Nov 1994 02:49:37 MDT", kHttpExample},
        {"Sun, 06 Nov 1994 00:49:37 PST", kHttpExample},
        {"Sun, 06 Nov 1994 01:49:37 PDT", kHttpExample},
        // Military letters count as UTC whatever the letter.
        {"Sun, 06 Nov 1994 08:49:37 Z", kHttpExample},
        {"Sun, 06 Nov 1994 08:49:37 a", kHttpExample},
        {"Sun, 06 Nov 1994 08:49:37 N", kHttpExample},
        // Obsolete years, blanks and comments.
        {"Sun, 06 Nov 94 08:49:37 GMT", kHttpExample},
        {"Sun, 06 Nov 094 08:49:37 GMT", kHttpExample},
        {"Wed, 01 Jan 25 00:00:00 GMT", 1'735'689'600'000},
        {"Sun,06 Nov 1994 08:49:37 GMT", kHttpExample},
        {"  Sun ,  06\tNov  1994  08 : 49 : 37  GMT  ", kHttpExample},
        {"Sun, 06 Nov 1994 08:49:37 +0000 (Coordinated (Universal) \\) Time)", kHttpExample},
        {"(sent) Sun, 06 Nov 1994 08:49:37 GMT", kHttpExample},
        {"Sat, 31 Dec 2016 23:59:60 GMT", kLeap2016},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_rfc2822_ms(c.text), c.expected);
    }
}

// The obsolete forms accepted above have limits: a day may have one digit but not three, hours and
// seconds need two, a year needs at least two and may not be 1899. A weekday that contradicts the
// date refuses the text, and so does the letter J, unlike the other military letters tried above.
TEST(Rfc2822, RefusesOtherForms) {
    const std::vector<std::string> cases = {
        "",
        "Sunday, 06-Nov-94 08:49:37 GMT", // RFC 850
        "Sun Nov  6 08:49:37 1994",       // asctime
        "1994-11-06T08:49:37Z",
        "784111777",
        "Mon, 06 Nov 1994 08:49:37 GMT", // weekday does not match
        "Sunday, 06 Nov 1994 08:49:37 GMT",
        "Sun 06 Nov 1994 08:49:37 GMT",
        "Sun, 06 November 1994 08:49:37 GMT",
        "Sun, 06 Nox 1994 08:49:37 GMT",
        "Sun, 06 11 1994 08:49:37 GMT",
        "Sun, 06-Nov-1994 08:49:37 GMT",
        "Sun, 06Nov 1994 08:49:37 GMT",
        "Sun, 006 Nov 1994 08:49:37 GMT",
        "Sun, 31 Nov 1994 08:49:37 GMT",
        "Thu, 29 Feb 2023 08:49:37 GMT",
        "Sun, 06 Nov 1 08:49:37 GMT",
        "Sun, 06 Nov 1899 08:49:37 GMT",
        "Sun, 06 Nov 19940 08:49:37 GMT",
        "Sun, 06 Nov 1994 8:49:37 GMT",
        "Sun, 06 Nov 1994 08:49:7 GMT",
        "Sun, 06 Nov 1994 24:00:00 GMT",
        "Sun, 06 Nov 1994 08:60:00 GMT",
        "Sun, 06 Nov 1994 08:49:61 GMT",
        "Sun, 06 Nov 1994 08:49:37",
        "Sun, 06 Nov 1994 08:49:37GMT",
        "Sun, 06 Nov 1994 08:49:37 +000",
        "Sun, 06 Nov 1994 08:49:37 +00000",
        "Sun, 06 Nov 1994 08:49:37 +2400",
        "Sun, 06 Nov 1994 08:49:37 +0060",
        "Sun, 06 Nov 1994 08:49:37 J",
        "Sun, 06 Nov 1994 08:49:37 CET",
        "Sun, 06 Nov 1994 08:49:37 GMT x",
        "Sun, 06 Nov 1994 08:49:37 GMT (unclosed",
        "Sun, 06 Nov 1994 08:49:37 GMT )",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_rfc2822_ms(text), std::nullopt);
    }
}

TEST(HttpDate, FormatsThePreferredFormAndParsesBack) {
    EXPECT_EQ(format_http_date(kHttpExample), "Sun, 06 Nov 1994 08:49:37 GMT");
    // The form has no fraction, so 999 ms are dropped. The next check shows that this rounds down
    // before the epoch too: -1 belongs to 23:59:59 of the previous day.
    EXPECT_EQ(format_http_date(kHttpExample + 999), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(format_http_date(-1), "Wed, 31 Dec 1969 23:59:59 GMT");
    EXPECT_EQ(format_http_date(1'709'164'800'000), "Thu, 29 Feb 2024 00:00:00 GMT");
    // Each step is one day plus 01:02:03, so weekday, hour, minute and second all change. The
    // eight values fall on 1 to 8 January 1970 and so meet every weekday name.
    for (std::int64_t ms = 0; ms < 8 * 86'400'000; ms += 86'400'000 + 3'723'000) {
        EXPECT_EQ(parse_rfc2822_ms(format_http_date(ms)), ms - ms % 1'000);
    }
}

// Near the limits a plain sum would be signed overflow, which is undefined behaviour. The two
// ordinary sums make sure that clamping does not touch results that fit.
TEST(Saturating, StopsAtTheEnds) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(saturating_add_ms(kMax - 1, 5), kMax);
    EXPECT_EQ(saturating_add_ms(kMin + 1, -5), kMin);
    EXPECT_EQ(saturating_add_ms(40, -2), 38);
    EXPECT_EQ(saturating_sub_ms(kMin + 1, 5), kMin);
    // The true result is 2^63, one more than kMax. Subtracting by negating the second operand and
    // adding would already overflow here, as -kMin does not fit.
    EXPECT_EQ(saturating_sub_ms(0, kMin), kMax);
    EXPECT_EQ(saturating_sub_ms(40, 2), 38);
}

// Day 0 is 1970-01-01 and earlier days are negative. Year 0 is a real year here: its first day is
// -719'528, the same instant as -62'167'219'200 seconds.
TEST(CivilCalendar, AgreesWithTheCLibrary) {
    EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
    EXPECT_EQ(days_from_civil(0, 1, 1), -719'528);
    EXPECT_EQ(civil_from_days(-1), (LocalDate{1969, 12, 31}));
    EXPECT_EQ(civil_from_days(-719'528), (LocalDate{0, 1, 1}));
    // timegm is an independent reference; stepping by 37 days crosses every month and leap rule.
    for (std::int64_t days = -800'000; days < 3'000'000; days += 37) {
        const LocalDate date = civil_from_days(days);
        std::tm tm{};
        // std::tm counts years from 1900 and months from 0, so 2025-03-01 is stored as 125, 2, 1.
        tm.tm_year = date.year - 1'900;
        tm.tm_mon = static_cast<int>(date.month) - 1;
        tm.tm_mday = static_cast<int>(date.day);
        // ASSERT ends the test at the first wrong day; EXPECT could report about a hundred
        // thousand of them.
        ASSERT_EQ(timegm(&tm), days * 86'400) << format_local_date(date);
        ASSERT_EQ(days_from_civil(date.year, date.month, date.day), days);
    }
}

// The text form has a fixed width: year 5 is padded to "0005", and reading takes neither short
// fields nor signs nor surrounding blanks.
TEST(CivilCalendar, LocalDateTextOrderAndArithmetic) {
    EXPECT_EQ(format_local_date({2025, 3, 1}), "2025-03-01");
    EXPECT_EQ(format_local_date({5, 1, 2}), "0005-01-02");

    EXPECT_EQ(parse_local_date("2024-02-29"), (LocalDate{2024, 2, 29}));
    EXPECT_EQ(parse_local_date("0000-01-01"), (LocalDate{0, 1, 1}));
    for (const std::string text :
         {"2023-02-29", "2025-04-31", "2025-13-01", "2025-00-10", "2025-3-01", "2025-03-1",
          "2025/03/01", "2025-03-01 ", " 2025-03-01", "2025-03-01T00:00:00Z", "+025-03-01",
          "20250301", ""}) {
        EXPECT_EQ(parse_local_date(text), std::nullopt) << text;
    }

    // The first two pairs have a later day in the earlier date, so they fail if the day is
    // compared before the month or year.
    EXPECT_LT((LocalDate{2024, 12, 31}), (LocalDate{2025, 1, 1}));
    EXPECT_LT((LocalDate{2025, 1, 31}), (LocalDate{2025, 2, 1}));
    EXPECT_LT((LocalDate{2025, 2, 1}), (LocalDate{2025, 2, 2}));

    // Arithmetic goes by real month lengths: from 28 February two days reach 1 March in 2024, but
    // one day is enough in 2023.
    EXPECT_EQ(add_days({2024, 2, 28}, 1), (LocalDate{2024, 2, 29}));
    EXPECT_EQ(add_days({2024, 2, 28}, 2), (LocalDate{2024, 3, 1}));
    EXPECT_EQ(add_days({2023, 2, 28}, 1), (LocalDate{2023, 3, 1}));
    EXPECT_EQ(add_days({2025, 1, 1}, -1), (LocalDate{2024, 12, 31}));
    EXPECT_EQ(add_days({2025, 3, 30}, -29), (LocalDate{2025, 3, 1}));
    EXPECT_EQ(add_days({2025, 3, 1}, 0), (LocalDate{2025, 3, 1}));
}

// Switches the process time zone for one test and puts the previous one back.
class ScopedTimeZone {
public:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may not survive a change to the environment.
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            previous_ = old;
        }
        setenv("TZ", zone, 1);
        // Applies the new TZ at once: localtime_r is not required to look at the variable again by
        // itself.
        tzset();
    }
    // An unset TZ and an empty one mean different zones, so a variable that was absent is removed
    // again and not set to "".
    ~ScopedTimeZone() {
        if (previous_) {
            setenv("TZ", previous_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // A copy would put the old zone back a second time, possibly in the middle of another test.
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    // Empty when TZ was not set before.
    std::optional<std::string> previous_;
};

// The C library may quietly treat an unknown zone name as UTC, so the data file is looked up
// before a test relies on the name.
bool zone_installed(const std::string& name) {
    return std::filesystem::exists(std::filesystem::path("/usr/share/zoneinfo") / name);
}

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper it would end
// only the helper, and the test would run on.
#define REQUIRE_ZONE(name)                                                                         \
    if (!zone_installed(name)) {                                                                   \
        GTEST_SKIP() << "time zone data for " << (name) << " is not installed";                    \
    }

struct DateAt {
    std::int64_t ms;
    LocalDate date;
};

// Reads the dates in whatever zone the caller has set. The trace gives the instant in UTC, which
// does not depend on that zone.
void expect_dates(const std::vector<DateAt>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(format_rfc3339_ms(c.ms));
        EXPECT_EQ(local_date_of(c.ms), c.date);
    }
}

TEST(LocalTime, Utc) {
    ScopedTimeZone zone("UTC");
    expect_dates({{0, {1970, 1, 1}}, {-1, {1969, 12, 31}}, {k2025_03_01_123456_789, {2025, 3, 1}}});
    EXPECT_EQ(local_utc_offset_seconds(k2025_03_01_123456_789), 0);
    EXPECT_EQ(local_midnight_ms({1970, 1, 1}), 0);
    EXPECT_EQ(exact_local_midnight_ms({2024, 2, 29}), 1'709'164'800'000);
    testing::FakeClock clock(k2025_03_01_123456_789);
    EXPECT_EQ(today(clock), (LocalDate{2025, 3, 1}));
}

// Both clock changes happen at 02:00 local time, after midnight, so the day that contains one
// still starts at the old offset and the following day at the new one.
TEST(LocalTime, NewYorkAcrossDaylightSaving) {
    REQUIRE_ZONE("America/New_York");
    ScopedTimeZone zone("America/New_York");
    constexpr std::int64_t kMar09 = 1'741'496'400'000; // 2025-03-09T05:00:00Z, spring forward
    constexpr std::int64_t kMar10 = 1'741'579'200'000; // 2025-03-10T04:00:00Z
    constexpr std::int64_t kNov02 = 1'762'056'000'000; // 2025-11-02T04:00:00Z, fall back
    constexpr std::int64_t kNov03 = 1'762'146'000'000; // 2025-11-03T05:00:00Z
    constexpr std::int64_t kJul01 = 1'751'342'400'000; // 2025-07-01T04:00:00Z
    // Each boundary is tried from both sides: its last millisecond belongs to the old date, the
    // instant itself to the new.
    expect_dates({{kMar09 - 1, {2025, 3, 8}},
                  {kMar09, {2025, 3, 9}},
                  {kMar10 - 1, {2025, 3, 9}},
                  {kMar10, {2025, 3, 10}},
                  {kJul01 - 1, {2025, 6, 30}},
                  {kJul01, {2025, 7, 1}},
                  {kNov03 - 1, {2025, 11, 2}},
                  {kNov03, {2025, 11, 3}}});
    // Offsets are positive east of UTC, so New York is negative. At kMar09 it is still -5 hours
    // because the clocks change two hours later.
    EXPECT_EQ(local_utc_offset_seconds(kMar09), -5 * 3'600);
    EXPECT_EQ(local_utc_offset_seconds(kJul01), -4 * 3'600);

    EXPECT_EQ(local_midnight_ms({2025, 3, 9}), kMar09);
    // kMar10 - kMar09 is 82'800'000 ms, or 23 hours. Adding 24 hours to the previous midnight
    // would land on 01:00.
    EXPECT_EQ(local_midnight_ms({2025, 3, 10}), kMar10); // a 23-hour day
    EXPECT_EQ(local_midnight_ms({2025, 11, 2}), kNov02);
    EXPECT_EQ(local_midnight_ms({2025, 11, 3}), kNov03); // a 25-hour day
    EXPECT_EQ(local_midnight_ms({2025, 7, 1}), kJul01);
    EXPECT_EQ(exact_local_midnight_ms({2025, 3, 9}), kMar09);
}

// An offset that is not a whole number of hours: 18:30 UTC plus 5:30 is midnight of the next day,
// and the offset is 19'800 seconds.
TEST(LocalTime, KolkataHalfHourOffset) {
    REQUIRE_ZONE("Asia/Kolkata");
    ScopedTimeZone zone("Asia/Kolkata");
    constexpr std::int64_t kMar02 = 1'740'853'800'000; // 2025-03-01T18:30:00Z
    expect_dates({{kMar02 - 1, {2025, 3, 1}}, {kMar02, {2025, 3, 2}}});
    EXPECT_EQ(local_utc_offset_seconds(kMar02), 5 * 3'600 + 1'800);
    EXPECT_EQ(local_midnight_ms({2025, 3, 2}), kMar02);
    testing::FakeClock clock(kMar02);
    EXPECT_EQ(today(clock), (LocalDate{2025, 3, 2}));
}

TEST(LocalTime, MidnightSkippedBySpringForward) {
    // Clocks go from 00:00 at UTC-3 to 01:00 at UTC-2 on the first Sunday of November.
    ScopedTimeZone zone("<-03>3<-02>,M11.1.0/0,M2.3.0/0");
    constexpr std::int64_t kNov04 = 1'541'300'400'000; // 2018-11-04T03:00:00Z, 01:00 local
    constexpr std::int64_t kNov05 = 1'541'383'200'000; // 2018-11-05T02:00:00Z
    // 00:00 does not exist on this day, so local_midnight_ms gives the first instant of the date,
    // 01:00 local, while exact_local_midnight_ms gives nothing.
    EXPECT_EQ(local_midnight_ms({2018, 11, 4}), kNov04);
    EXPECT_EQ(exact_local_midnight_ms({2018, 11, 4}), std::nullopt);
    expect_dates({{kNov04 - 1, {2018, 11, 3}}, {kNov04, {2018, 11, 4}}});
    EXPECT_EQ(local_midnight_ms({2018, 11, 5}), kNov05);
    EXPECT_EQ(exact_local_midnight_ms({2018, 11, 5}), kNov05);
}

TEST(LocalTime, MidnightRepeatedByFallBackTakesTheEarlier) {
    // Clocks go from 01:00 at UTC+2 back to 00:00 at UTC+1 on the last Sunday of October.
    ScopedTimeZone zone("<+01>-1<+02>,M3.5.0/0,M10.5.0/1");
    constexpr std::int64_t kOct29 = 1'698'530'400'000; // 2023-10-28T22:00:00Z
    // 00:00 comes at 22:00 UTC under UTC+2 and again at 23:00 UTC under UTC+1. Both functions take
    // the first; a repeated midnight still counts as an exact one.
    EXPECT_EQ(local_midnight_ms({2023, 10, 29}), kOct29);
    EXPECT_EQ(exact_local_midnight_ms({2023, 10, 29}), kOct29);
    // The second midnight, one hour later, is still on 29 October, so the date does not step back
    // when the clocks do.
    expect_dates({{kOct29 - 1, {2023, 10, 28}}, {kOct29 + kHour, {2023, 10, 29}}});
}

TEST(LocalTime, SkippedWholeDayStartsAtTheNextDay) {
    // Apia moved across the date line: 2011-12-29 was followed by 2011-12-31.
    REQUIRE_ZONE("Pacific/Apia");
    ScopedTimeZone zone("Pacific/Apia");
    constexpr std::int64_t kJump = 1'325'239'200'000; // 2011-12-30T10:00:00Z
    // The missing date and the one after it share a start, so different dates can have equal
    // midnights. Only the exact form tells them apart.
    EXPECT_EQ(local_midnight_ms({2011, 12, 30}), kJump);
    EXPECT_EQ(exact_local_midnight_ms({2011, 12, 30}), std::nullopt);
    EXPECT_EQ(local_midnight_ms({2011, 12, 31}), kJump);
    expect_dates({{kJump - 1, {2011, 12, 29}}, {kJump, {2011, 12, 31}}});
}

TEST(LocalTime, ExtremeInputsStayDefined) {
    // Run under the sanitizers: no overflow anywhere, whatever a corrupt record holds.
    ScopedTimeZone zone("UTC");
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(local_date_of(kMax), civil_from_days(kMax / 86'400'000));
    // Division rounds toward zero and kMin is not a multiple of a day, so one more day is
    // subtracted to get the day that contains it.
    EXPECT_EQ(local_date_of(kMin), civil_from_days(kMin / 86'400'000 - 1));
    // These years lie far beyond what 64-bit milliseconds can hold, so the result stops at the
    // nearest limit.
    EXPECT_EQ(local_midnight_ms({std::numeric_limits<int>::max(), 12, 31}), kMax);
    EXPECT_EQ(local_midnight_ms({std::numeric_limits<int>::min(), 1, 1}), kMin);
    // The next day would be in year 2'147'483'648, one more than int holds. Only the sign is
    // checked: the year must not wrap round to a negative one.
    EXPECT_GT(add_days({std::numeric_limits<int>::max(), 12, 31}, 1).year, 0);
    EXPECT_LT(civil_from_days(kMin).year, 0);
}

} // namespace
} // namespace tessaline
