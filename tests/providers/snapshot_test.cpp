/*
 * Pins down the JSON form of a snapshot in three ways: the text serialize_snapshot writes, the
 * texts deserialize_snapshot accepts or refuses, and the value tree snapshot_to_value builds.
 * Three builder functions supply sample snapshots that the tests adjust, while written and
 * read_snapshot_text wrap the two directions so that whole strings and whole records can be
 * compared. The two writers order members differently, the first as declared and the second by
 * name, so a new member needs its place in both sets of expected texts.
 */
#include "providers/snapshot.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/json.h"

namespace tessaline {
namespace {

// JSON has no spelling for infinity or NaN, so these values check that the writers put null in
// their place.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The snapshot cache reads its file this way: repeated member names refused, then the record.
std::expected<Snapshot, std::string> read_snapshot_text(std::string_view text) {
    // Repeats have to be caught while parsing: once the text is a value tree, an object holds one
    // value per name and the repeat can no longer be seen.
    auto value = parse_json(text, JsonReadOptions{.refuse_duplicate_keys = true});
    if (!value) {
        // The parser's message is passed on as it is, so a caller sees one error type for bad JSON
        // and for a bad record.
        return std::unexpected(value.error());
    }
    return deserialize_snapshot(*value);
}

// serialize_snapshot appends to its buffer, so each call starts with a new string.
std::string written(const Snapshot& snapshot) {
    std::string out;
    serialize_snapshot(snapshot, out);
    return out;
}

Snapshot claude_snapshot() {
    Snapshot snapshot;
    snapshot.id = CoreProvider::Claude;
    snapshot.name = "Claude";
    snapshot.plan = "Max";
    snapshot.color = "#515157";
    snapshot.initials = "C";
    // The two metrics cover both forms: the first lacks both optional values, the second has a
    // period and a reset time before the epoch, -86'400'000 ms being one day earlier.
    snapshot.metrics = {{"Session", 42.0, std::nullopt, std::nullopt},
                        {"Weekly", 12.5, -86'400'000, 300}};
    snapshot.fetched_at = 1'700'000'000'000;
    return snapshot;
}

// Changes the Claude snapshot where the other fixtures differ.
Snapshot codex_snapshot() {
    Snapshot snapshot = claude_snapshot();
    snapshot.id = CoreProvider::Codex;
    snapshot.name = "Codex";
    // Quotes, a backslash and a non-ASCII character together: the first two must be escaped in
    // JSON, the last is written as plain UTF-8.
    snapshot.plan = "Plus \"team\" \\ \u2318";
    snapshot.color = "#85858c";
    snapshot.initials = "\u2318";
    snapshot.metrics = {{"Session", 0.1, 1'767'225'600'000, 300}};
    snapshot.fetched_at = -1;
    // The largest unsigned 64-bit number does not fit a signed integer and would be rounded by a
    // double, so it comes back intact only if it is handled as unsigned throughout. 1e21 does the
    // same job for a large balance.
    snapshot.codex_account = CodexAccount{CodexCredits{true, false, 1e21},
                                          std::numeric_limits<std::uint64_t>::max(), true};
    return snapshot;
}

Snapshot cursor_snapshot_with_extra_usage() {
    Snapshot snapshot = claude_snapshot();
    snapshot.id = CoreProvider::Cursor;
    snapshot.name = "Cursor";
    snapshot.plan = "line\nbreak\x01";
    snapshot.color = "#b8b8bf";
    snapshot.initials = "\u2197";
    snapshot.spend_today = 3.25;
    snapshot.metrics.clear();
    // The largest values of their types, 9223372036854775807 here and 4294967295 for the decimal
    // places below, would show any narrowing on the way through.
    snapshot.fetched_at = std::numeric_limits<std::int64_t>::max();
    // Extra usage is set on a Cursor snapshot on purpose: the block is written because it is
    // present, whatever the provider id says.
    snapshot.claude_extra_usage = ClaudeExtraUsage{12.34, 50.0, "USD", 4'294'967'295u};
    return snapshot;
}

// Parsing must undo core_provider_id for each listed provider and accept nothing looser: no other
// letter case, no trailing space, no empty text.
TEST(CoreProviderIds, AreExactLowerCaseTexts) {
    for (const CoreProvider provider : kCoreProviders) {
        EXPECT_EQ(parse_core_provider(core_provider_id(provider)), provider);
    }
    EXPECT_EQ(core_provider_id(CoreProvider::Codex), "codex");
    EXPECT_EQ(parse_core_provider("Claude"), std::nullopt);
    EXPECT_EQ(parse_core_provider("cursor "), std::nullopt);
    EXPECT_EQ(parse_core_provider(""), std::nullopt);
}

TEST(SerializeSnapshot, WritesMembersInDeclaredOrder) {
    struct Case {
        const char* name;
        Snapshot snapshot;
        const char* text;
    };
    // A block that is present but empty is still written, with each of its members as null,
    // whereas a block that is absent is left out entirely. The same holds for the extra usage
    // sample that follows.
    Snapshot empty_account = claude_snapshot();
    empty_account.id = CoreProvider::Codex;
    empty_account.metrics.clear();
    empty_account.codex_account = CodexAccount{};

    Snapshot all_absent_extra = claude_snapshot();
    // Drops the second metric just to keep the expected text short.
    all_absent_extra.metrics.resize(1);
    all_absent_extra.claude_extra_usage = ClaudeExtraUsage{};

    // This text cannot be read back: it has null for usedPercent, which deserialize_snapshot
    // refuses. That is why this sample is missing from the round-trip test.
    Snapshot not_finite = claude_snapshot();
    not_finite.metrics = {{"Session", kNaN, std::nullopt, std::nullopt}};
    not_finite.spend_today = kInfinity;
    not_finite.codex_account =
        CodexAccount{CodexCredits{std::nullopt, std::nullopt, kNaN}, 0, false};
    not_finite.claude_extra_usage = ClaudeExtraUsage{-kInfinity, kNaN, std::nullopt, 0};

    const Case cases[] = {
        {"eight members ending with fetchedAt; 42 keeps a fraction; negative reset",
         claude_snapshot(),
         R"({"id":"claude","name":"Claude","plan":"Max","color":"#515157","initials":"C",)"
         R"("spendToday":null,"metrics":[{"label":"Session","usedPercent":42.0,"resetAt":null},)"
         R"({"label":"Weekly","usedPercent":12.5,"resetAt":-86400000,"periodMinutes":300}],)"
         R"("fetchedAt":1700000000000})"},
        {"codex account with every member absent", empty_account,
         R"({"id":"codex","name":"Claude","plan":"Max","color":"#515157","initials":"C",)"
         R"("spendToday":null,"metrics":[],"fetchedAt":1700000000000,"codexAccount":)"
         R"({"credits":null,"availableResets":null,"includedUsageAllowed":null}})"},
        {"extra usage with every member absent", all_absent_extra,
         R"({"id":"claude","name":"Claude","plan":"Max","color":"#515157","initials":"C",)"
         R"("spendToday":null,"metrics":[{"label":"Session","usedPercent":42.0,"resetAt":null}],)"
         R"("fetchedAt":1700000000000,"claudeExtraUsage":{"spent":null,"monthlyLimit":null,)"
         R"("currency":null,"decimalPlaces":null}})"},
        {"non-finite numbers become null", not_finite,
         R"({"id":"claude","name":"Claude","plan":"Max","color":"#515157","initials":"C",)"
         R"("spendToday":null,"metrics":[{"label":"Session","usedPercent":null,"resetAt":null}],)"
         R"("fetchedAt":1700000000000,"codexAccount":{"credits":{"hasCredits":null,)"
         R"("unlimited":null,"balance":null},"availableResets":0,"includedUsageAllowed":false},)"
         R"("claudeExtraUsage":{"spent":null,"monthlyLimit":null,"currency":null,)"
         R"("decimalPlaces":0}})"},
        {"both blocks filled, texts escaped", cursor_snapshot_with_extra_usage(),
         R"({"id":"cursor","name":"Cursor","plan":"line\nbreak\u0001","color":"#b8b8bf",)"
         "\"initials\":\"\u2197\","
         R"("spendToday":3.25,"metrics":[],"fetchedAt":9223372036854775807,)"
         R"("claudeExtraUsage":{"spent":12.34,"monthlyLimit":50.0,"currency":"USD",)"
         R"("decimalPlaces":4294967295}})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(written(c.snapshot), c.text) << c.name;
    }
}

// What is already in the buffer must survive, so that a caller can build a larger document around
// a snapshot.
TEST(SerializeSnapshot, AppendsToTheBuffer) {
    std::string out = "[";
    serialize_snapshot(claude_snapshot(), out);
    EXPECT_EQ(out, "[" + written(claude_snapshot()));
}

TEST(SnapshotJson, EveryRecordRoundTripsByteForByte) {
    // Extreme numbers: 5e-324 is the smallest positive double, 1.7976931348623157e308 the largest,
    // and 0.30000000000000004 needs all 17 digits to come back as the same value. A reset time or
    // period of 0 must also stay distinct from an absent one.
    Snapshot tiny_values = claude_snapshot();
    tiny_values.metrics = {{"a", 5e-324, std::numeric_limits<std::int64_t>::min(), 0},
                           {"b", 1.7976931348623157e308, 0, std::nullopt},
                           {"c", 0.30000000000000004, std::nullopt, 10080}};
    tiny_values.spend_today = 0.0;

    // Non-finite samples have no place here: they are written as null, and a NaN would not compare
    // equal to itself anyway.
    const Snapshot snapshots[] = {claude_snapshot(), codex_snapshot(),
                                  cursor_snapshot_with_extra_usage(), tiny_values};
    for (const Snapshot& snapshot : snapshots) {
        const std::string text = written(snapshot);
        const auto read = read_snapshot_text(text);
        // An assertion that stops the test, because the lines after it dereference the result.
        ASSERT_TRUE(read.has_value()) << text << ": " << read.error();
        EXPECT_EQ(*read, snapshot) << text;
        // Writing the record again and comparing texts also catches a change in number spelling or
        // member order, which comparing records cannot show.
        EXPECT_EQ(written(*read), text);
    }
}

TEST(DeserializeSnapshot, AcceptsAnyOrderUnknownMembersAndNullOptionals) {
    // Besides the shuffled order, this mixes the two ways an optional can be absent, given as null
    // or left out, and writes doubles as integers or with an exponent.
    const char* text = R"({
        "future": {"nested": [1, {"x": null}]},
        "fetchedAt": -5,
        "metrics": [
            {"periodMinutes": null, "extra": true, "resetAt": null, "usedPercent": 42,
             "label": "Session"},
            {"resetAt": -1000, "label": "Weekly", "usedPercent": 1e2, "periodMinutes": 10080}
        ],
        "initials": "C", "color": "#515157", "plan": "Pro", "name": "Claude", "id": "claude",
        "spendToday": null,
        "codexAccount": {"includedUsageAllowed": null, "unknown": "x",
                         "credits": {"balance": 7, "hasCredits": null, "more": []}},
        "claudeExtraUsage": null
    })";
    const auto read = read_snapshot_text(text);
    ASSERT_TRUE(read.has_value()) << read.error();

    // Whole numbers widen where a double is expected: 42 becomes 42.0, 1e2 becomes 100.0 and a
    // balance of 7 becomes 7.0. Unknown members leave no trace, and a null claudeExtraUsage reads
    // as no block at all.
    Snapshot expected;
    expected.id = CoreProvider::Claude;
    expected.name = "Claude";
    expected.plan = "Pro";
    expected.color = "#515157";
    expected.initials = "C";
    expected.metrics = {{"Session", 42.0, std::nullopt, std::nullopt},
                        {"Weekly", 100.0, -1000, 10080}};
    expected.fetched_at = -5;
    // The account exists because its object was in the text, even though just the balance inside
    // it has a value.
    expected.codex_account =
        CodexAccount{CodexCredits{std::nullopt, std::nullopt, 7.0}, std::nullopt, std::nullopt};
    EXPECT_EQ(*read, expected);
}

// Each case changes one member of a valid snapshot text.
TEST(DeserializeSnapshot, RefusesWhatTheRecordCannotHold) {
    // Ends with a comma after the initials, so whatever is appended has to supply metrics and
    // fetchedAt. spendToday is left out, which the accepted cases show to be allowed.
    const std::string head =
        R"({"id":"claude","name":"Claude","plan":"Pro","color":"#515157","initials":"C",)";
    // A valid metric, put in front of the number 3 so that the refusal must come from the second
    // element.
    const std::string metric = R"({"label":"Session","usedPercent":1.0,"resetAt":null})";
    const auto with_extra = [&](const std::string& members) {
        return head + R"("metrics":[],"fetchedAt":1,"claudeExtraUsage":{)" + members + "}}";
    };
    const auto with_account = [&](const std::string& members) {
        return head + R"("metrics":[],"fetchedAt":1,"codexAccount":{)" + members + "}}";
    };
    const auto with_metric = [&](const std::string& members) {
        return head + R"("metrics":[{)" + members + R"(}],"fetchedAt":1})";
    };
    // The value is pasted in as raw JSON, so the caller decides its spelling; a text value has to
    // bring its own quotes.
    const auto with_fetched_at = [&](const std::string& value) {
        return head + R"("metrics":[],"fetchedAt":)" + value + "}";
    };

    struct Case {
        std::string name;
        std::string text;
        // The accepted cases sit next to refused ones built from the same pieces, which shows that
        // the refusal comes from the changed value and not from the surrounding text.
        bool accepted;
    };
    // Integers are judged by spelling as well as size: 1e3 and 1.0 are whole numbers but are
    // refused for fetchedAt. The range cases stand right at the edge: 9223372036854775808 is one
    // above the signed 64-bit maximum and 4294967296 one above the unsigned 32-bit maximum. A
    // repeated unknown member fails too, since the parser refuses it before unknown names could be
    // ignored.
    const Case cases[] = {
        {"upper-case id",
         R"({"id":"Claude","name":"Claude","plan":"Pro","color":"#515157","initials":"C",)"
         R"("metrics":[],"fetchedAt":1})",
         false},
        {"fetchedAt with a fraction", with_fetched_at("1.5"), false},
        {"fetchedAt with an exponent", with_fetched_at("1e3"), false},
        {"fetchedAt written 1.0", with_fetched_at("1.0"), false},
        {"fetchedAt above the signed range", with_fetched_at("9223372036854775808"), false},
        {"fetchedAt at the signed minimum", with_fetched_at("-9223372036854775808"), true},
        {"fetchedAt as text", with_fetched_at("\"1\""), false},
        {"fetchedAt null", with_fetched_at("null"), false},
        {"two labels in one metric",
         with_metric(R"("label":"a","label":"b","usedPercent":1,"resetAt":null)"), false},
        {"repeated unknown member", with_metric(R"("label":"a","usedPercent":1,"x":1,"x":2)"),
         false},
        {"repeated top-level member", head + R"("metrics":[],"fetchedAt":1,"fetchedAt":1})", false},
        {"usedPercent null", with_metric(R"("label":"a","usedPercent":null)"), false},
        {"usedPercent missing", with_metric(R"("label":"a","resetAt":1)"), false},
        {"usedPercent as text", with_metric(R"("label":"a","usedPercent":"1")"), false},
        {"label missing", with_metric(R"("usedPercent":1)"), false},
        {"label not text", with_metric(R"("label":1,"usedPercent":1)"), false},
        {"resetAt and periodMinutes missing", with_metric(R"("label":"a","usedPercent":1)"), true},
        {"resetAt with a fraction", with_metric(R"("label":"a","usedPercent":1,"resetAt":1.0)"),
         false},
        {"periodMinutes negative", with_metric(R"("label":"a","usedPercent":1,"periodMinutes":-1)"),
         false},
        {"periodMinutes at the unsigned maximum",
         with_metric(R"("label":"a","usedPercent":1,"periodMinutes":18446744073709551615)"), true},
        {"metric not an object", head + R"("metrics":[)" + metric + R"(,3],"fetchedAt":1})", false},
        {"metrics not an array", head + R"("metrics":{},"fetchedAt":1})", false},
        {"metrics missing", head + R"("fetchedAt":1})", false},
        {"plan missing",
         R"({"id":"claude","name":"Claude","color":"#515157","initials":"C","metrics":[],)"
         R"("fetchedAt":1})",
         false},
        {"spendToday as text", head + R"("spendToday":"1","metrics":[],"fetchedAt":1})", false},
        {"decimalPlaces 4294967295", with_extra(R"("decimalPlaces":4294967295)"), true},
        {"decimalPlaces 4294967296", with_extra(R"("decimalPlaces":4294967296)"), false},
        {"decimalPlaces negative", with_extra(R"("decimalPlaces":-1)"), false},
        {"currency not text", with_extra(R"("currency":1)"), false},
        {"spent as text", with_extra(R"("spent":"1")"), false},
        {"extra usage not an object", head + R"("metrics":[],"fetchedAt":1,"claudeExtraUsage":[]})",
         false},
        {"includedUsageAllowed as text", with_account(R"("includedUsageAllowed":"true")"), false},
        {"availableResets negative", with_account(R"("availableResets":-1)"), false},
        {"credits not an object", with_account(R"("credits":true)"), false},
        {"hasCredits as a number", with_account(R"("credits":{"hasCredits":1})"), false},
        {"not an object", "[]", false},
    };
    for (const Case& c : cases) {
        const auto read = read_snapshot_text(c.text);
        // Compares whether a record came back at all; the error texts are not pinned down, so
        // their wording can change freely.
        EXPECT_EQ(read.has_value(), c.accepted) << c.name << ": " << c.text;
    }
}

// The tree keeps object members sorted by name, so nested objects are reordered as well: label,
// periodMinutes, resetAt, usedPercent. Which members are omitted and which become null must match
// serialize_snapshot.
TEST(SnapshotValue, HasTheSameMembersInByteOrder) {
    struct Case {
        const char* name;
        Snapshot snapshot;
        const char* text;
    };
    Snapshot not_finite = codex_snapshot();
    not_finite.spend_today = kNaN;
    not_finite.metrics = {{"Session", kInfinity, std::nullopt, std::nullopt}};
    // Mixes all three outcomes in one credits block: a missing value and an infinite one both give
    // null, while true is kept.
    not_finite.codex_account =
        CodexAccount{CodexCredits{std::nullopt, true, -kInfinity}, std::nullopt, std::nullopt};

    Snapshot no_credits = codex_snapshot();
    // The account is present without credits, so "credits" appears as null and not as an object
    // full of nulls.
    no_credits.codex_account = CodexAccount{};

    // Sorting goes by byte, so "claudeExtraUsage" and "codexAccount" both come before "color": 'l'
    // is lower than 'o', and 'd' is lower than 'l'.
    const Case cases[] = {
        {"optional blocks left out", claude_snapshot(),
         R"({"color":"#515157","fetchedAt":1700000000000,"id":"claude","initials":"C",)"
         R"("metrics":[{"label":"Session","resetAt":null,"usedPercent":42.0},)"
         R"({"label":"Weekly","periodMinutes":300,"resetAt":-86400000,"usedPercent":12.5}],)"
         R"("name":"Claude","plan":"Max","spendToday":null})"},
        {"codex account without credits", no_credits,
         R"({"codexAccount":{"availableResets":null,"credits":null,"includedUsageAllowed":null},)"
         R"("color":"#85858c","fetchedAt":-1,"id":"codex",)"
         "\"initials\":\"\u2318\","
         R"("metrics":[{"label":"Session","periodMinutes":300,"resetAt":1767225600000,)"
         R"("usedPercent":0.1}],)"
         "\"name\":\"Codex\",\"plan\":\"Plus \\\"team\\\" \\\\ \u2318\",\"spendToday\":null}"},
        {"non-finite numbers become null", not_finite,
         R"({"codexAccount":{"availableResets":null,"credits":{"balance":null,)"
         R"("hasCredits":null,"unlimited":true},"includedUsageAllowed":null},)"
         R"("color":"#85858c","fetchedAt":-1,"id":"codex",)"
         "\"initials\":\"\u2318\","
         R"("metrics":[{"label":"Session","resetAt":null,"usedPercent":null}],)"
         "\"name\":\"Codex\",\"plan\":\"Plus \\\"team\\\" \\\\ \u2318\",\"spendToday\":null}"},
        {"extra usage block", cursor_snapshot_with_extra_usage(),
         R"({"claudeExtraUsage":{"currency":"USD","decimalPlaces":4294967295,)"
         R"("monthlyLimit":50.0,"spent":12.34},"color":"#b8b8bf",)"
         R"("fetchedAt":9223372036854775807,"id":"cursor",)"
         "\"initials\":\"\u2197\","
         R"("metrics":[],"name":"Cursor","plan":"line\nbreak\u0001","spendToday":3.25})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(write_json_compact(snapshot_to_value(c.snapshot)), c.text) << c.name;
    }
}

TEST(SnapshotValue, MetricsGoIntoAnExistingObject) {
    // A braced list of pairs that start with a string becomes an object, so this is {"id":"x"} and
    // not an array.
    nlohmann::json object = {{"id", "x"}};
    // The metrics are added next to the members already there, in the same form as inside a full
    // snapshot: the reset time is written and the absent period is left out.
    value_put_metrics(object, {{"Credits", 5.0, 7, std::nullopt}});
    EXPECT_EQ(write_json_compact(object),
              R"({"id":"x","metrics":[{"label":"Credits","resetAt":7,"usedPercent":5.0}]})");
}

} // namespace
} // namespace tessaline
