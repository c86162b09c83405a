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

} // namespace tessaline
