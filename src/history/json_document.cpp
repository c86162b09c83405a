/*
 * Turns a padded text into a simdjson element, repairing two kinds of input that simdjson rejects.
 * parse_padded picks the kept parser or a one-off large one. parse_with then tries the text as it
 * is, and only after a number or string error has a scanner build a corrected copy and parses
 * again. That copy lives in widened_ and the parsed values in the chosen parser, so each call
 * invalidates the element of the one before. json_count and json_string read such elements without
 * throwing.
 */
#include "history/json_document.h"

#include <limits>

namespace tessaline {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Whether the decimal digits (no sign, no leading zeros beyond a single "0") exceed `limit`.
bool digits_exceed(std::string_view digits, std::uint64_t limit) {
    std::uint64_t value = 0;
    for (const char c : digits) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so value never wraps. With limit 18446744073709551615 and
        // value 1844674407370955161, a last digit 5 gives a bound of 1844674407370955161 and
        // passes, while 6 gives 1844674407370955160 and exceeds.
        if (value > (limit - digit) / 10) {
            return true;
        }
        value = value * 10 + digit;
    }
    return false;
}

// simdjson counts the document itself as one level of depth; the program's limit counts arrays
// and objects only.
constexpr std::size_t kParserDepth = kMaxJsonDepth + 1;

} // namespace

JsonDocumentParser::JsonDocumentParser(std::size_t keep_capacity) : keep_capacity_(keep_capacity) {
    // An allocation failure here surfaces again, as an error, when a text is parsed.
    if (parser_.allocate(std::min<std::size_t>(keep_capacity_, 64 * 1024), kParserDepth) !=
        simdjson::SUCCESS) {
        return;
    }
}

std::optional<simdjson::dom::element> JsonDocumentParser::parse_padded(std::string_view text) {
    if (widened_.capacity() > keep_capacity_) {
        std::string().swap(widened_);
    }
    if (text.size() <= keep_capacity_) {
        // An element from an earlier large text lives in this parser, so it can be freed only now,
        // when the next call ends that element's life.
        large_.reset();
        return parse_with(parser_, text);
    }
    large_ = std::make_unique<simdjson::dom::parser>();
    if (large_->allocate(text.size(), kParserDepth) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    return parse_with(*large_, text);
}

std::optional<simdjson::dom::element> JsonDocumentParser::parse_with(simdjson::dom::parser& parser,
                                                                     std::string_view text) {
    // Each kind of rewrite is made at most once; a text may need both.
    bool widened = false;
    bool replaced = false;
    while (true) {
        // The last argument stops simdjson from copying the text to add padding; it reads past the
        // end in place, hence the padding rule for callers.
        auto result = parser.parse(text.data(), text.size(), false);
        if (result.error() == simdjson::SUCCESS) {
            return result.value_unsafe();
        }
        std::optional<std::string> rewritten;
        // Malformed numbers can report this error too; the scanner then finds nothing to widen, or
        // the second attempt fails, and the flag ends the loop.
        if (result.error() == simdjson::NUMBER_ERROR && !widened) {
            widened = true;
            rewritten = widen_oversized_integers(text);
        } else if (result.error() == simdjson::STRING_ERROR && !replaced) {
            replaced = true;
            rewritten = replace_lone_surrogates(text);
        }
        if (!rewritten) {
            return std::nullopt;
        }
        widened_ = std::move(*rewritten);
        // Reserving may move the bytes, so the view is taken only afterwards. Until then `text`
        // may still refer to the previous copy.
        widened_.reserve(widened_.size() + kJsonPadding);
        text = widened_;
    }
}

std::optional<std::string> widen_oversized_integers(std::string_view text) {
    std::string out;
    bool changed = false;
    std::size_t copied = 0; // text[0, copied) is already in `out`
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            ++at;
            while (at < text.size() && text[at] != '"') {
                // An escape is stepped over whole, so \" does not end the string. This may pass
                // the end of a cut-off text, which the loop conditions catch.
                at += text[at] == '\\' ? 2 : 1;
            }
            ++at;
            continue;
        }
        if (c != '-' && !is_digit(c)) {
            ++at;
            continue;
        }
        const std::size_t start = at;
        const bool negative = c == '-';
        std::size_t digits_start = negative ? at + 1 : at;
        std::size_t end = digits_start;
        while (end < text.size() && is_digit(text[end])) {
            ++end;
        }
        const bool fraction_or_exponent =
            end < text.size() && (text[end] == '.' || text[end] == 'e' || text[end] == 'E');
        // Such a number is already read as a double. It is skipped whole, or the long exponent in
        // 1e99999999999999999999 would itself be taken for an integer and given ".0".
        if (fraction_or_exponent) {
            while (end < text.size() &&
                   (is_digit(text[end]) || text[end] == '.' || text[end] == 'e' ||
                    text[end] == 'E' || text[end] == '+' || text[end] == '-')) {
                ++end;
            }
            at = end;
            continue;
        }
        const std::string_view digits = text.substr(digits_start, end - digits_start);
        // The negative limit is the magnitude 2^63: -9223372036854775808 stays an integer,
        // -9223372036854775809 gets ".0".
        const std::uint64_t limit =
            negative ? static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1
                     : std::numeric_limits<std::uint64_t>::max();
        if (!digits.empty() && digits_exceed(digits, limit)) {
            out.append(text.substr(copied, end - copied));
            out.append(".0");
            copied = end;
            changed = true;
        }
        at = std::max(end, start + 1);
    }
    if (!changed) {
        return std::nullopt;
    }
    out.append(text.substr(copied));
    return out;
}

namespace {

// The value of the four hex digits at `at`, or none.
std::optional<unsigned> hex4(std::string_view text, std::size_t at) {
    if (at + 4 > text.size()) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        const int digit = is_digit(c)            ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
}

bool is_high_surrogate(unsigned unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(unsigned unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::optional<std::string> replace_lone_surrogates(std::string_view text) {
    std::string out;
    bool changed = false;
    std::size_t copied = 0; // text[0, copied) is already in `out`
    bool in_string = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            // Only unescaped quotes get here, because the character after a backslash is skipped
            // below.
            in_string = !in_string;
            continue;
        }
        if (!in_string || c != '\\') {
            continue;
        }
        const auto unit = text.substr(at + 1, 1) == "u" ? hex4(text, at + 2) : std::nullopt;
        if (!unit || (!is_high_surrogate(*unit) && !is_low_surrogate(*unit))) {
            ++at; // the escaped character
            continue;
        }
        const auto next = text.substr(at + 6, 2) == "\\u" ? hex4(text, at + 8) : std::nullopt;
        if (is_high_surrogate(*unit) && next && is_low_surrogate(*next)) {
            // A pair is 12 characters; the loop's own step adds the last one.
            at += 11; // a pair
            continue;
        }
        out.append(text.substr(copied, at - copied));
        out.append("\\ufffd");
        copied = at + 6;
        changed = true;
        at += 5;
    }
    if (!changed) {
        return std::nullopt;
    }
    out.append(text.substr(copied));
    return out;
}

// simdjson types an integer as INT64 when it fits and as UINT64 only above that, so 7 arrives as
// INT64 and both cases are needed. A widened integer is a double and therefore gives none.
std::optional<std::uint64_t> json_count(simdjson::dom::element value) {
    switch (value.type()) {
    case simdjson::dom::element_type::UINT64:
        return value.get_uint64().value_unsafe();
    case simdjson::dom::element_type::INT64: {
        const std::int64_t signed_value = value.get_int64().value_unsafe();
        if (signed_value < 0) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(signed_value);
    }
    default:
        return std::nullopt;
    }
}

std::optional<std::string_view> json_string(simdjson::dom::element value) {
    if (value.type() != simdjson::dom::element_type::STRING) {
        return std::nullopt;
    }
    // The view points into the parser's memory, so it must be copied to outlive the next parse.
    return value.get_string().value_unsafe();
}

} // namespace tessaline
