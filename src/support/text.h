#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessaline {

// ---- UTF-8 ------------------------------------------------------------------------------------

// U+FFFD, which stands in for bytes that are not UTF-8 wherever text must be well-formed.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// What the bytes at the start of a text hold: one well-formed character, or an ill-formed
// sequence. An ill-formed sequence spans its longest prefix that could still have begun a
// character (at least one byte), so replacing each one with U+FFFD follows the common practice
// of UTF-8 decoders and text read after it resumes at the byte that broke the sequence.
struct Utf8Sequence {
    std::size_t length = 0;
    bool valid = false;
    char32_t code_point = 0; // when valid
};

// The sequence at the start of `bytes`, which must not be empty. Well-formed means shortest form
// only, no surrogate halves, nothing above U+10FFFF.
Utf8Sequence decode_utf8(std::string_view bytes);

// Whether `bytes` is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// `bytes` with each ill-formed sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// ---- Unicode white space and control characters ----------------------------------------------

// `text` without Unicode White_Space at either end (the ASCII controls tab to carriage return,
// space, U+0085, no-break spaces, the U+2000 block, line and paragraph separators, ideographic
// space). Values copied out of other programs often carry a stray no-break space or line end;
// only whole characters are removed, so a text that is not UTF-8 keeps its bytes.
std::string_view trim_unicode_white_space(std::string_view text);

// `text` without ASCII spaces, tabs, carriage returns and line feeds at either end: the white
// space of line-based formats (HTTP header fields, desktop entries, JSON lines).
std::string_view trim_ascii_white_space(std::string_view text);

// Whether `text` holds a character with the Unicode White_Space property or a control character
// (U+0000 to U+001F, U+007F to U+009F). Bytes that are not UTF-8 are skipped one at a time.
bool contains_white_space_or_control(std::string_view text);

// The number of characters (Unicode scalar values) in `text`; a byte that begins no well-formed
// UTF-8 sequence counts as one. Limits that users read ("at most 48 characters") count these,
// not bytes.
std::size_t count_characters(std::string_view text);

// Whether `text` holds a control character: C0 (U+0000 to U+001F), DEL or C1 (U+0080 to
// U+009F). Short texts that end up on one line of the screen refuse them.
bool has_control_character(std::string_view text);

// ---- ASCII case -------------------------------------------------------------------------------

// Only A to Z change: protocol words (header names, host names, month names) are compared
// without regard to case, and no locale may change what they mean.
constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string ascii_lowercase(std::string_view text);

// The same into a caller's buffer, whose capacity is kept for the next text.
void assign_ascii_lowercase(std::string& out, std::string_view text);

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

} // namespace tessaline
