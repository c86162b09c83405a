/*
 * Pins the strict JSON reader and the two ways of writing JSON: straight into a string through
 * JsonWriter, and from a value tree through write_json_compact. The reader has to refuse deep
 * nesting, trailing text, invalid UTF-8 and, on request, repeated member names. Both writers must
 * produce the same bytes for the same value, and the last test compares them directly. Several
 * writing tests feed their output back through parse_json, so a change to number or string
 * formatting can break tests in either half.
 */
#include "support/json.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace tessaline {
namespace {

using nlohmann::json;

// A depth of 3 gives "[[[]]]". A depth of 0 gives an empty string, which is not valid JSON.
std::string nested_arrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// A depth of 2 gives {"a":{"a":1}}. The innermost value is a number, so it adds no level and the
// count of open containers equals depth.
std::string nested_objects(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) {
        text += "{\"a\":";
    }
    text += "1";
    return text + std::string(depth, '}');
}

// Writes one double directly, without a tree. It serves both the formatting tests and the
// comparison with write_json_compact.
std::string written(double value) {
    std::string out;
    JsonWriter(out).f64(value);
    return out;
}

std::string written_string(std::string_view text) {
    std::string out;
    JsonWriter(out).string(text);
    return out;
}

// ---- Reading ------------------------------------------------------------------------------

TEST(ParseJson, NestingIsCappedAt128Levels) {
    // Both sides of the limit are tried for arrays and for objects, since a counter that misses
    // one container kind would pass with the other alone.
    EXPECT_TRUE(parse_json(nested_arrays(128)).has_value());
    EXPECT_TRUE(parse_json(nested_objects(128)).has_value());
    EXPECT_FALSE(parse_json(nested_arrays(129)).has_value());
    EXPECT_FALSE(parse_json(nested_objects(129)).has_value());
    // Depth is the number of open containers, whatever sits inside the innermost one.
    EXPECT_TRUE(parse_json("[" + nested_objects(127) + "]").has_value());
    // One array around 128 objects makes 129 open containers, one too many, although neither kind
    // exceeds the limit by itself.
    EXPECT_FALSE(parse_json("[" + nested_objects(128) + "]").has_value());
    // With a limit of 0 even an empty array is one level too deep, while a bare number opens no
    // container and passes.
    EXPECT_FALSE(parse_json("[]", {.max_depth = 0}).has_value());
    EXPECT_TRUE(parse_json("7", {.max_depth = 0}).has_value());
}

TEST(ParseJson, AcceptsOnlyOneValueAndJsonWhiteSpace) {
    struct Case {
        std::string text;
        bool accepted;
    };
    // The accepted rows show that any of the four JSON white space characters may surround the
    // value and that a bare string is a complete document. Among the refused ones, 1e400 is well
    // formed but too large for a double, and it must fail instead of turning into infinity.
    const Case cases[] = {
        {" \t\r\n{\"a\":[1,true,null]} \t\r\n", true},
        {"\"text\"", true},
        {"{} x", false},
        {"{}{}", false},
        {"1 2", false},
        {"[1],", false},
        {"{}\f", false},                     // form feed is not JSON white space
        {std::string("{}\0junk", 7), false}, // nlohmann alone would stop at the NUL
        {"\xEF\xBB\xBF{}", false},           // byte-order mark
        {"", false},
        {"  ", false},
        {"{\"a\":1", false},
        {"[1,]", false},
        {"NaN", false},
        {"01", false},
        {"// note\n{}", false},
        {"1e400", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_json(c.text).has_value(), c.accepted) << c.text;
    }
}

TEST(ParseJson, RepeatedMemberNamesFailOnRequestOtherwiseLastWins) {
    // The repeat sits one level down, so a check of the outermost object alone would not find it.
    const std::string nested = R"({"outer":{"b":1,"b":2}})";
    EXPECT_FALSE(parse_json(nested, {.refuse_duplicate_keys = true}).has_value());
    const auto last_wins = parse_json(nested);
    ASSERT_TRUE(last_wins.has_value());
    EXPECT_EQ((*last_wins)["outer"]["b"], 2);

    // The later value replaces the earlier one whole. The array with its inner object must vanish,
    // leaving no trace in {"y":2} and no merge of the two.
    const auto replaced = parse_json(R"({"a":[1,{"x":1}],"a":{"y":2}})");
    ASSERT_TRUE(replaced.has_value());
    EXPECT_EQ(write_json_compact(*replaced), R"({"a":{"y":2}})");

    // The same name in sibling objects, or at another level, is not a repeat.
    EXPECT_TRUE(parse_json(R"([{"x":1},{"x":2}])", {.refuse_duplicate_keys = true}).has_value());
    // Names are tracked for each open object separately. A single set for the whole document would
    // wrongly refuse this text and the one above.
    EXPECT_TRUE(parse_json(R"({"x":{"x":1}})", {.refuse_duplicate_keys = true}).has_value());
}

TEST(ParseJson, RefusesInvalidUtf8InStrings) {
    const char* const refused[] = {
        "\"\xFF\"",         // never a UTF-8 byte
        "\"\xC0\xAF\"",     // overlong
        "\"\xED\xA0\x80\"", // encoded surrogate
        "\"\xE2\x82\"",     // cut short
        "\"\\ud800\"",      // lone surrogate escape
    };
    for (const char* text : refused) {
        EXPECT_FALSE(parse_json(text).has_value()) << text;
    }
    // Well-formed sequences of two, three and four bytes, which must come through byte for byte.
    const auto accepted = parse_json("\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"");
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ(accepted->get<std::string>(), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(ParseJson, KeepsIntegerKinds) {
    // The second number is the largest 64-bit unsigned value and the third is one more. The fourth
    // is one below the smallest signed value. Numbers outside the integer ranges become doubles
    // instead of wrapping around, and 1.0 stays a double although it is whole.
    const auto value =
        parse_json("[-1,18446744073709551615,18446744073709551616,-9223372036854775809,1.0]");
    ASSERT_TRUE(value.has_value());
    // nlohmann's is_number_integer() is also true for unsigned values, so the second half is
    // needed to show that -1 is stored as signed.
    EXPECT_TRUE((*value)[0].is_number_integer() && !(*value)[0].is_number_unsigned());
    EXPECT_TRUE((*value)[1].is_number_unsigned());
    EXPECT_EQ((*value)[1].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE((*value)[2].is_number_float());
    EXPECT_TRUE((*value)[3].is_number_float());
    EXPECT_TRUE((*value)[4].is_number_float());
}

TEST(ParseJson, ErrorsDoNotQuoteTheInput) {
    // The stray x makes the text invalid after the token has been read. nlohmann's own syntax
    // errors quote the text last read, so passing them on unchanged could carry input into the
    // message.
    const auto result = parse_json(R"({"token":"sk-secret-value" x})");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().find("sk-secret"), std::string::npos) << result.error();
    // An empty message would satisfy the search above, so this makes sure that something is
    // reported.
    EXPECT_FALSE(result.error().empty());
}

// ---- Direct writing -----------------------------------------------------------------------

TEST(JsonWriter, PlacesCommasAndColonsWithoutWhiteSpace) {
    // The writer appends to the string it is given. Text already there has to stay and must not
    // lead to a comma before the first value.
    std::string out = "prefix:";
    JsonWriter writer(out);
    writer.begin_object();
    serialize_i64_field(writer, "a", -5);
    serialize_i64_field(writer, "b", 0);
    serialize_i64_field(writer, "min", std::numeric_limits<std::int64_t>::min());
    serialize_optional_u64_field(writer, "max", std::numeric_limits<std::uint64_t>::max());
    writer.key("list");
    writer.begin_array();
    writer.begin_object();
    writer.end_object();
    writer.begin_array();
    writer.end_array();
    // The text is copied in as it stands but still counts as one element, so it gets a comma
    // before it and the following false gets one too.
    writer.raw(R"({"x":[1]})");
    writer.boolean(false);
    writer.end_array();
    // A missing optional is written as null and its name is kept. Infinity on the next line ends
    // up as null too, so a reader cannot tell the two apart.
    serialize_optional_f64_field(writer, "spend", std::nullopt);
    serialize_optional_f64_field(writer, "balance", std::numeric_limits<double>::infinity());
    serialize_optional_bool_field(writer, "unlimited", true);
    serialize_optional_bool_field(writer, "hasCredits", std::nullopt);
    serialize_optional_u64_field(writer, "resets", std::nullopt);
    serialize_string_field(writer, "name", "Codex");
    serialize_optional_string_field(writer, "currency", std::nullopt);
    writer.end_object();
    EXPECT_EQ(out, "prefix:"
                   R"({"a":-5,"b":0,"min":-9223372036854775808,"max":18446744073709551615,)"
                   R"("list":[{},[],{"x":[1]},false],"spend":null,"balance":null,)"
                   R"("unlimited":true,"hasCredits":null,"resets":null,"name":"Codex",)"
                   R"("currency":null})");
}

TEST(JsonWriter, WritesDoublesShortestWithAFraction) {
    struct Case {
        double value;
        const char* text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Whole numbers get ".0", which keeps them doubles when they are read back. 0.1 + 0.2 is not
    // the same double as 0.3, so it needs all its 17 digits, while 0.1 needs just one. Zero keeps
    // its sign, and values that are not finite become null.
    const Case cases[] = {
        {42.0, "42.0"},         {0.0, "0.0"},   {-0.0, "-0.0"},
        {0.1, "0.1"},           {-2.5, "-2.5"}, {0.1 + 0.2, "0.30000000000000004"},
        {std::nan(""), "null"}, {inf, "null"},  {-inf, "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(written(c.value), c.text) << c.text;
    }
}

TEST(JsonWriter, DoublesReadBackUnchanged) {
    // Covers both ends of the range: 5e-324 is the smallest positive double and max() the largest.
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the literal is already rounded
    // before it is written.
    const double values[] = {
        42.0,
        -0.0,
        0.1,
        1e300,
        -1e-300,
        5e-324,
        1e16,
        1e15,
        123456.789,
        1.0 / 3,
        std::numeric_limits<double>::max(),
        9007199254740993.0,
    };
    for (double value : values) {
        const auto text = written(value);
        const auto back = parse_json(text);
        ASSERT_TRUE(back.has_value()) << text;
        // Text such as "42" would pass the value comparison below but come back as an integer, so
        // the kind is checked separately.
        ASSERT_TRUE(back->is_number_float()) << text;
        EXPECT_EQ(back->get<double>(), value) << text;
        // -0.0 compares equal to 0.0, so the comparison above would not notice a lost sign.
        EXPECT_EQ(std::signbit(back->get<double>()), std::signbit(value)) << text;
    }
}

TEST(JsonWriter, EscapesOnlyWhatJsonRequires) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"say \"hi\"", R"("say \"hi\"")"},
        {"a\\b", R"("a\\b")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\x00\x01\x0B\x1F", 4), R"("\u0000\u0001\u000b\u001f")"},
        {"a/b\x7F", "\"a/b\x7F\""},
        {"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        // Invalid UTF-8: one U+FFFD per ill-formed sequence, so the text always reads back.
        {"a\xFF"
         "b",
         "\"a\xEF\xBF\xBD"
         "b\""},
        {"\xE2\x82", "\"\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(written_string(c.text), c.expected) << c.expected;
        EXPECT_TRUE(parse_json(written_string(c.text)).has_value()) << c.expected;
    }

    // Member names go through the same escaping as values. A quote left bare in a name would end
    // it early.
    std::string out;
    JsonWriter writer(out);
    writer.begin_object();
    serialize_string_field(writer, "a\"b", "");
    writer.end_object();
    EXPECT_EQ(out, R"({"a\"b":""})");
}

// ---- Value trees --------------------------------------------------------------------------

TEST(WriteJsonCompact, OrdersMembersByNameBytes) {
    // The members are added in no particular order, here and below, so the expected text shows
    // that the tree sorts them, at the outer level and inside the array.
    json metric = json::object();
    value_put_string(metric, "label", "Session");
    value_put_number(metric, "usedPercent", 42.0);
    value_put_optional_i64(metric, "resetAt", -1000);
    value_put_optional_u64(metric, "periodMinutes", 300);
    json object;
    object["metrics"] = json::array({metric});
    value_put_fetched_at(object, 1700000000000);
    value_put_optional_string(object, "\xC3\xA9t\xC3\xA9", "x");
    value_put_optional_string(object, "Zone", std::nullopt);
    value_put_number(object, "spend", std::nan(""));
    value_put_optional_i64(object, "retryAt", std::nullopt);
    value_put_optional_u64(object, "count", std::nullopt);
    // The order is by byte, not by alphabet: "Zone" starts with 0x5A and comes before "count" with
    // 0x63, and the name that starts with 0xC3 follows all the ASCII names. Missing optionals and
    // NaN keep their names and get null.
    EXPECT_EQ(write_json_compact(object),
              R"({"Zone":null,"count":null,"fetchedAt":1700000000000,)"
              R"("metrics":[{"label":"Session","periodMinutes":300,"resetAt":-1000,)"
              R"("usedPercent":42.0}],"retryAt":null,"spend":null,)"
              "\"\xC3\xA9t\xC3\xA9\":\"x\"}");
}

TEST(WriteJsonCompact, MatchesTheDirectWriter) {
    const double values[] = {42.0, 0.1, -0.0, 1e300, 1e15, 1e16, 5e-324, 123456.789};
    for (double value : values) {
        // Compares the two writers with each other, not with fixed text. A new number format in
        // one has to be made in the other as well.
        EXPECT_EQ(write_json_compact(json(value)), written(value));
    }
    EXPECT_EQ(write_json_compact(json(std::numeric_limits<double>::quiet_NaN())), "null");
    // One control character, one slash that stays bare and one invalid byte, so three string rules
    // are compared at once.
    EXPECT_EQ(write_json_compact(json("\x01/\xFF")), written_string("\x01/\xFF"));

    // Already compact and sorted by name, so reading and writing it must return the same bytes. It
    // holds the largest unsigned number, a fraction, an escaped line feed and empty containers.
    const std::string canonical =
        R"({"a":[-1,0,18446744073709551615,2.5,true,false,null,"\n"],"b":{"c":{}},"d":[]})";
    const auto parsed = parse_json(canonical);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(write_json_compact(*parsed), canonical);
}

} // namespace
} // namespace tessaline
