#pragma once

#include <string_view>

namespace tessaline {

// Whether `bytes` is well-formed UTF-8: shortest forms only, no surrogate halves, nothing above
// U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// `text` without Unicode White_Space at either end (the ASCII controls tab to carriage return,
// space, U+0085, no-break spaces, the U+2000 block, line and paragraph separators, ideographic
// space). Values copied out of other programs often carry a stray no-break space or line end;
// only whole characters are removed, so a text that is not UTF-8 keeps its bytes.
std::string_view trim_unicode_white_space(std::string_view text);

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

} // namespace tessaline
