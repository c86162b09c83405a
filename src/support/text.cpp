/*
 * Decodes UTF-8 one sequence at a time and builds on that one decoder. Validation, repair,
 * counting, Unicode trimming and character searches mostly walk a view from the front, decoding a
 * sequence and removing its bytes. They differ at ill-formed input: validation and trimming stop
 * there, repair substitutes a replacement, and counting and searching step over one byte. The
 * ASCII helpers compare and change single bytes without decoding. No state is kept between calls,
 * and the trimming functions return views into the caller's text, which must outlive them.
 */
#include "support/text.h"

#include <algorithm>
#include <cstdint>

namespace tessaline {

namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The length of the white-space character that ends `text`, or 0. White space is at most three
// bytes long in UTF-8.
std::size_t trailing_white_space_length(std::string_view text) {
    // Tries the shortest suffix first. A suffix cut inside a character starts with a continuation
    // byte and does not decode: for U+3000 (E3 80 80), lengths 1 and 2 fail and length 3 matches.
    for (std::size_t length = 1; length <= 3 && length <= text.size(); ++length) {
        const auto sequence = decode_utf8(text.substr(text.size() - length));
        // The lengths must agree because the decoder reads just the first character of the suffix.
        // For a space followed by a stray 0x80, the two-byte suffix decodes as a space of length
        // 1, so nothing is trimmed.
        if (sequence.valid && sequence.length == length) {
            return is_white_space(sequence.code_point) ? length : 0;
        }
    }
    return 0;
}

// Whether any well-formed character of `text` satisfies `test`; bytes that begin no well-formed
// sequence are skipped one at a time.
template <typename Test> bool any_character(std::string_view text, Test test) {
    while (!text.empty()) {
        const auto sequence = decode_utf8(text);
        if (!sequence.valid) {
            text.remove_prefix(1);
            continue;
        }
        if (test(sequence.code_point)) {
            return true;
        }
        text.remove_prefix(sequence.length);
    }
    return false;
}

} // namespace

Utf8Sequence decode_utf8(std::string_view bytes) {
    // Reads the first byte unchecked, so each loop that calls this tests for an empty view first.
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    if (lead < 0x80) {
        return {1, true, lead};
    }
    std::size_t length = 0;
    char32_t code_point = 0;
    // The second byte's range also refuses overlong forms, surrogate halves and code points
    // above U+10FFFF, so that a sequence is known to be ill-formed at the byte that makes it so.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    // C0 and C1 could only begin overlong forms, so they fall through to the ill-formed case with
    // the lone continuation bytes and F5 to FF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : low;   // overlong forms
        high = lead == 0xED ? 0x9F : high; // surrogate halves
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : low;   // overlong forms
        high = lead == 0xF4 ? 0x8F : high; // above U+10FFFF
    } else {
        return {1, false, 0};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) {
            // A sequence cut off by the end reports just the bytes present, so callers can remove
            // `length` bytes without passing the end.
            return {i, false, 0};
        }
        const auto next = static_cast<std::uint8_t>(bytes[i]);
        if (next < low || next > high) {
            // The offending byte is left out of the length, as it may start a character: E2 82 41
            // gives an ill-formed sequence of 2, then "A".
            return {i, false, 0};
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code_point = (code_point << 6) | (next & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return {length, true, code_point};
}

bool is_valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto sequence = decode_utf8(bytes);
        if (!sequence.valid) {
            return false;
        }
        bytes.remove_prefix(sequence.length);
    }
    return true;
}

std::string to_valid_utf8(std::string_view bytes) {
    std::string text;
    // A first estimate: the result can grow beyond it, since a single bad byte becomes three.
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const auto sequence = decode_utf8(bytes);
        text.append(sequence.valid ? bytes.substr(0, sequence.length) : kReplacementCharacter);
        bytes.remove_prefix(sequence.length);
    }
    return text;
}

std::string_view trim_unicode_white_space(std::string_view text) {
    while (!text.empty()) {
        const auto sequence = decode_utf8(text);
        if (!sequence.valid || !is_white_space(sequence.code_point)) {
            break;
        }
        text.remove_prefix(sequence.length);
    }
    while (std::size_t length = trailing_white_space_length(text)) {
        text.remove_suffix(length);
    }
    return text;
}

bool contains_white_space_or_control(std::string_view text) {
    return any_character(text, [](char32_t c) { return is_white_space(c) || is_control(c); });
}

std::size_t count_characters(std::string_view text) {
    std::size_t count = 0;
    while (!text.empty()) {
        const auto sequence = decode_utf8(text);
        // Here a truncated E2 82 counts as two, although to_valid_utf8 replaces it with one
        // character.
        text.remove_prefix(sequence.valid ? sequence.length : 1);
        ++count;
    }
    return count;
}

bool has_control_character(std::string_view text) {
    return any_character(text, is_control);
}

std::string_view trim_ascii_white_space(std::string_view text) {
    constexpr std::string_view kWhiteSpace = " \t\r\n";
    const auto first = text.find_first_not_of(kWhiteSpace);
    // Blank or empty text has to leave here, because substr throws when its start is npos. Past
    // this point the search from the end is sure to find something.
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

std::string ascii_lowercase(std::string_view text) {
    std::string out;
    assign_ascii_lowercase(out, text);
    return out;
}

void assign_ascii_lowercase(std::string& out, std::string_view text) {
    out.assign(text);
    std::ranges::transform(out, out.begin(), ascii_lower);
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    // Bytes outside A to Z and a to z must match exactly, so accented letters that differ in case
    // are unequal.
    return a.size() == b.size() && std::ranges::equal(a, b, [](char x, char y) {
               return ascii_lower(x) == ascii_lower(y);
           });
}

} // namespace tessaline
