#include "support/text.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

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

// Each row: the bytes at the start of a text, how many of them the first sequence takes, whether
// it is a character and which one.
TEST(Utf8, DecodesOneSequenceAtATime) {
    struct Case {
        std::string bytes;
        std::size_t length;
        bool valid;
        char32_t code_point;
    };
    const Case cases[] = {
        {"A", 1, true, U'A'},
        {std::string("\0x", 2), 1, true, 0},
        {"\x7F", 1, true, 0x7F},
        {"\xC2\x80", 2, true, 0x80}, // smallest two-byte form
        {"\xDF\xBF", 2, true, 0x7FF},
        {"\xE0\xA0\x80", 3, true, 0x800},  // smallest three-byte form
        {"\xED\x9F\xBF", 3, true, 0xD7FF}, // just below the surrogates
        {"\xEE\x80\x80", 3, true, 0xE000}, // just above them
        {"\xEF\xBF\xBDz", 3, true, 0xFFFD},
        {"\xF0\x90\x80\x80", 4, true, 0x10000},
        {"\xF4\x8F\xBF\xBF", 4, true, 0x10FFFF},
        // Ill-formed: the sequence ends at the byte that breaks it, which is not taken.
        {"\x80", 1, false, 0},     // continuation byte without a lead
        {"\xC0\xAF", 1, false, 0}, // a lead that only makes overlong forms
        {"\xC1\xBF", 1, false, 0},
        {"\xF5\x80\x80\x80", 1, false, 0}, // a lead beyond U+10FFFF
        {"\xFF", 1, false, 0},
        {"\xC3", 1, false, 0}, // cut short
        {"\xC3"
         "A",
         1, false, 0},
        {"\xE2\x82", 2, false, 0},
        {"\xE2\x82\xC3\xA9", 2, false, 0}, // a new lead ends the broken sequence
        {"\xF0\x9F\x98", 3, false, 0},
        {"\xE0\x9F\xBF", 1, false, 0},     // overlong three-byte form
        {"\xED\xA0\x80", 1, false, 0},     // surrogate half
        {"\xF0\x8F\xBF\xBF", 1, false, 0}, // overlong four-byte form
        {"\xF4\x90\x80\x80", 1, false, 0}, // above U+10FFFF
    };
    for (const auto& [bytes, length, valid, code_point] : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        const auto sequence = decode_utf8(bytes);
        EXPECT_EQ(sequence.length, length);
        EXPECT_EQ(sequence.valid, valid);
        if (valid) {
            EXPECT_EQ(sequence.code_point, code_point);
        }
    }
}

TEST(Utf8, ReplacesEachIllFormedSequenceOnce) {
    const std::string fffd(kReplacementCharacter);
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"a\x80"
         "b",
         "a" + fffd + "b"},
        {"\xE2\x82", fffd},                      // one for the cut sequence
        {"\xE2\x82\xC3\xA9", fffd + "\xC3\xA9"}, // and reading resumes at the new lead
        {"\xC0\xAF", fffd + fffd},               // overlong: every byte on its own
        {"\xED\xA0\x80", fffd + fffd + fffd},    // surrogate half
        {"\xF0\x9F\x98z", fffd + "z"},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        EXPECT_EQ(to_valid_utf8(bytes), text);
        EXPECT_TRUE(is_valid_utf8(to_valid_utf8(bytes)));
    }
}

TEST(TrimUnicodeWhiteSpace, RemovesWholeWhiteSpaceCharactersAtBothEnds) {
    const std::pair<std::string, std::string> cases[] = {
        {"  token\n", "token"},
        {"\t\r\n\v\f", ""},
        {"\xC2\xA0token\xE3\x80\x80", "token"},               // no-break and ideographic space
        {"\xE2\x80\xA8\xC2\x85tok en\xE2\x80\x89", "tok en"}, // inner space stays
        {"\xE1\x9A\x80 7 \xE2\x81\x9F", "7"},                 // ogham and medium mathematical space
        {"\xE2\x80\x80\xE2\x80\x8A"
         "7\xE2\x80\xAF\xE2\x80\xA9",
         "7"},                                       // ends of the U+2000 block
        {"\xE2\x80\x8Btoken", "\xE2\x80\x8Btoken"},  // zero-width space is no White_Space
        {"\xE2\x80\x8B", "\xE2\x80\x8B"},            // right after the U+2000 block
        {"\xC2\x84x\xC2\x86", "\xC2\x84x\xC2\x86"},  // the neighbours of U+0085
        {"\x08x\x0E", "\x08x\x0E"},                  // the neighbours of tab to CR
        {"\xC0\xA0token\xC2 ", "\xC0\xA0token\xC2"}, // an overlong space is no space
        {"token\xC2", "token\xC2"},                  // a broken tail is kept as it is
        {"\xA0token", "\xA0token"},                  // a lone byte is no character
    };
    for (const auto& [text, trimmed] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(trim_unicode_white_space(text), trimmed);
    }
}

TEST(TrimAsciiWhiteSpace, RemovesSpacesTabsAndLineEndsAtBothEndsOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"\tExec = a b \r\n", "Exec = a b"},
        {"x", "x"},
        {"\v x \f", "\v x \f"},                     // vertical tab and form feed stay
        {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"}, // so does a no-break space
    };
    for (const auto& [text, trimmed] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(trim_ascii_white_space(text), trimmed);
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

TEST(AsciiCase, ChangesOnlyAToZ) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"Content-Type", "content-type"},
        {"AZaz09@[`{", "azaz09@[`{"},               // the bytes around both letter ranges stay
        {"\xC3\x89T\xC3\x89", "\xC3\x89t\xC3\x89"}, // no letter outside ASCII changes
    };
    for (const auto& [text, lower] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ascii_lowercase(text), lower);
        std::string buffer = "longer text that was here before";
        assign_ascii_lowercase(buffer, text);
        EXPECT_EQ(buffer, lower);
        EXPECT_TRUE(equals_ignoring_ascii_case(text, lower));
    }
    const std::tuple<std::string_view, std::string_view, bool> comparisons[] = {
        {"Authorization", "AUTHORIZATION", true},
        {"Authorization", "Authorizatio", false}, // a prefix is not the same name
        {"Authorization", "Authorizations", false},
        {"@", "`", false}, // one below "A" and one below "a"
        {"[", "{", false}, // one above "Z" and one above "z"
        {"\xC3\xA9", "\xC3\x89", false},
    };
    for (const auto& [a, b, equal] : comparisons) {
        SCOPED_TRACE(std::string(a) + " / " + std::string(b));
        EXPECT_EQ(equals_ignoring_ascii_case(a, b), equal);
    }
}

} // namespace
} // namespace tessaline
