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

} // namespace
} // namespace tessaline
