#include "support/text.h"

#include <cstdint>
#include <optional>

namespace tessaline {

namespace {

struct Decoded {
    char32_t code_point;
    std::size_t length;
};

// The character at the start of `bytes`, or none when they do not begin with a well-formed
// UTF-8 sequence.
std::optional<Decoded> decode_first(std::string_view bytes) {
    if (bytes.empty()) {
        return std::nullopt;
    }
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    if (lead < 0x80) {
        return Decoded{lead, 1};
    }
    std::size_t length = 0;
    char32_t code_point = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code_point = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code_point = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code_point = lead & 0x07;
        smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    if (bytes.size() < length) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<std::uint8_t>(bytes[i]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        code_point = (code_point << 6) | (next & 0x3F);
    }
    if (code_point < smallest || code_point > 0x10FFFF ||
        (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        return std::nullopt;
    }
    return Decoded{code_point, length};
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The length of the white-space character that ends `text`, or 0. White space is at most three
// bytes long in UTF-8.
std::size_t trailing_white_space_length(std::string_view text) {
    for (std::size_t length = 1; length <= 3 && length <= text.size(); ++length) {
        auto decoded = decode_first(text.substr(text.size() - length));
        if (decoded && decoded->length == length) {
            return is_white_space(decoded->code_point) ? length : 0;
        }
    }
    return 0;
}

} // namespace

bool is_valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        auto decoded = decode_first(bytes);
        if (!decoded) {
            return false;
        }
        bytes.remove_prefix(decoded->length);
    }
    return true;
}

std::string_view trim_unicode_white_space(std::string_view text) {
    for (auto decoded = decode_first(text); decoded && is_white_space(decoded->code_point);
         decoded = decode_first(text)) {
        text.remove_prefix(decoded->length);
    }
    while (std::size_t length = trailing_white_space_length(text)) {
        text.remove_suffix(length);
    }
    return text;
}

namespace {

bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Whether any well-formed character of `text` satisfies `test`; bytes that begin no well-formed
// sequence are skipped one at a time.
template <typename Test> bool any_character(std::string_view text, Test test) {
    while (!text.empty()) {
        const auto decoded = decode_first(text);
        if (!decoded) {
            text.remove_prefix(1);
            continue;
        }
        if (test(decoded->code_point)) {
            return true;
        }
        text.remove_prefix(decoded->length);
    }
    return false;
}

} // namespace

bool contains_white_space_or_control(std::string_view text) {
    return any_character(text, [](char32_t c) { return is_white_space(c) || is_control(c); });
}

std::size_t count_characters(std::string_view text) {
    std::size_t count = 0;
    while (!text.empty()) {
        const auto decoded = decode_first(text);
        text.remove_prefix(decoded ? decoded->length : 1);
        ++count;
    }
    return count;
}

bool has_control_character(std::string_view text) {
    return any_character(text, is_control);
}

} // namespace tessaline
