#include "history/json_document.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaline {
namespace {

std::string nested(std::size_t depth, bool objects) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) {
        text += objects ? "{\"a\":" : "[";
    }
    text += "1";
    for (std::size_t i = 0; i < depth; ++i) {
        text += objects ? "}" : "]";
    }
    return text;
}

// Logs and extract files nest no deeper than any other JSON the program reads; a small parser
// and a large one (a text past what it keeps) both hold to that.
TEST(JsonDocument, NestingIsCappedAtTheProgramsDepth) {
    const std::pair<std::size_t, bool> cases[] = {
        {1, true},
        {kMaxJsonDepth - 1, true},
        {kMaxJsonDepth, true},
        {kMaxJsonDepth + 1, false},
    };
    for (const std::size_t keep : {std::size_t{1} << 16, std::size_t{0}}) {
        JsonDocumentParser parser(keep);
        for (const bool objects : {false, true}) {
            for (const auto& [depth, accepted] : cases) {
                SCOPED_TRACE(testing::Message()
                             << "depth " << depth << (objects ? " objects" : " arrays") << ", keep "
                             << keep);
                std::string text = nested(depth, objects);
                const std::size_t size = text.size();
                text.append(kJsonPadding, '\0');
                EXPECT_EQ(parser.parse_padded(std::string_view(text).substr(0, size)).has_value(),
                          accepted);
            }
        }
    }
}

// A lone surrogate escape is valid JSON and reads as U+FFFD; a pair, escapes that only look
// like one and text outside strings stay as they are.
TEST(JsonDocument, LoneSurrogateEscapesReadAsReplacementCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {R"("a\ud83d")", "a\xef\xbf\xbd"},
        {R"("\ud83dz")", "\xef\xbf\xbdz"},
        {R"("\ude00")", "\xef\xbf\xbd"},
        {R"("\ud83d\ud83d\ude00")", "\xef\xbf\xbd\xf0\x9f\x98\x80"},
        {R"("\ud83d\u0041")", "\xef\xbf\xbd"
                              "A"},
        {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
        {R"("\\ud83d")", "\\ud83d"},
        {R"("\"\ud83d")", "\"\xef\xbf\xbd"},
        {R"("\uDC00\uD83D")", "\xef\xbf\xbd\xef\xbf\xbd"},
    };
    JsonDocumentParser parser(1U << 16);
    for (const auto& [string, value] : cases) {
        SCOPED_TRACE(string);
        // As a key and as a value, beside a number that needs the other rewrite.
        std::string text = "{" + string + ":[" + string + ",18446744073709551616]}";
        const std::size_t size = text.size();
        text.append(kJsonPadding, '\0');
        const auto root = parser.parse_padded(std::string_view(text).substr(0, size));
        ASSERT_TRUE(root);
        const auto object = root->get_object().value();
        ASSERT_EQ(object.size(), 1U);
        EXPECT_EQ(std::string((*object.begin()).key), value);
        const auto array = (*object.begin()).value.get_array().value();
        EXPECT_EQ(std::string(array.at(0).get_string().value()), value);
        EXPECT_TRUE(array.at(1).is_double());
    }
    EXPECT_FALSE(replace_lone_surrogates(R"({"\ud83d\ude00":"\\ud83d"} \ud83d)"));
}

} // namespace
} // namespace tessaline
