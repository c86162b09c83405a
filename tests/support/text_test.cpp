#include "support/text.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaline {
namespace {

TEST(Utf8, ValidityTable) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain ascii", true},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true}, // 2, 3 and 4 byte forms
        {"\xF4\x8F\xBF\xBF", true},                          // U+10FFFF
        {"\xE9t\xE9", false},                                // Latin-1
        {"\xC3", false},                                     // cut short
        {"\xC0\xAF", false},                                 // overlong "/"
        {"\xE0\x80\xAF", false},                             // overlong, three bytes
        {"\xED\xA0\x80", false},                             // surrogate half
        {"\xF4\x90\x80\x80", false},                         // above U+10FFFF
        {"\x80", false},                                     // lone continuation byte
        {std::string("a\0b", 3), true},
    };
    for (const auto& [bytes, valid] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(is_valid_utf8(bytes), valid);
    }
}

TEST(TrimUnicodeWhiteSpace, RemovesWholeWhiteSpaceCharactersAtBothEnds) {
    const std::pair<std::string, std::string> cases[] = {
        {"  token\n", "token"},
        {"\t\r\n\v\f", ""},
        {"\xC2\xA0token\xE3\x80\x80", "token"},               // no-break and ideographic space
        {"\xE2\x80\xA8\xC2\x85tok en\xE2\x80\x89", "tok en"}, // inner space stays
        {"\xE2\x80\x8Btoken", "\xE2\x80\x8Btoken"},           // zero-width space is no White_Space
        {"token\xC2", "token\xC2"},                           // a broken tail is kept as it is
        {"\xA0token", "\xA0token"},                           // a lone byte is no character
    };
    for (const auto& [text, trimmed] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(trim_unicode_white_space(text), trimmed);
    }
}

TEST(Characters, CountsScalarValuesAndFindsControls) {
    struct Case {
        std::string text;
        std::size_t characters;
        bool control;
    };
    const Case cases[] = {
        {"", 0, false},
        {"42%", 3, false},
        {"\xE2\x80\xA6", 1, false},        // "…" is one character of three bytes
        {"\xF0\x9F\x98\x80x", 2, false},   // four-byte form
        {"a\tb", 3, true},                 // C0
        {"\x7F", 1, true},                 // DEL
        {"\xC2\x85", 1, true},             // C1 (NEL)
        {"\xC2\x9F", 1, true},             // last C1
        {"\xC2\xA0", 1, false},            // no-break space is printable
        {"\xE2\x80\xA8", 1, false},        // line separator is no control character
        {std::string("a\0b", 3), 3, true}, // NUL
        {"\xC3", 1, false},                // a cut sequence counts as one
    };
    for (const auto& [text, characters, control] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(count_characters(text), characters);
        EXPECT_EQ(has_control_character(text), control);
    }
}

} // namespace
} // namespace tessaline
