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
    auto result = parser.parse(text.data(), text.size(), false);
    if (result.error() == simdjson::SUCCESS) {
        return result.value_unsafe();
    }
    if (result.error() != simdjson::NUMBER_ERROR) {
        return std::nullopt;
    }
    auto widened = widen_oversized_integers(text);
    if (!widened) {
        return std::nullopt;
    }
    widened_ = std::move(*widened);
    widened_.reserve(widened_.size() + kJsonPadding);
    auto again = parser.parse(widened_.data(), widened_.size(), false);
    if (again.error() != simdjson::SUCCESS) {
        return std::nullopt;
    }
    return again.value_unsafe();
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
    return value.get_string().value_unsafe();
}

} // namespace tessaline
