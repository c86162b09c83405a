#pragma once

#include "support/json.h"

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline {

// Log lines and extract files are parsed with simdjson's document parser, which validates the
// whole text (structure, literals, numbers, UTF-8) and is several times faster than a tree
// parser. Two things differ from what these readers need, and this wraps both:
//  - simdjson refuses an integer that fits in neither 64-bit type; here such a number is a valid
//    JSON number that simply is not a count, so the text is parsed again with those integers
//    read as doubles;
//  - simdjson refuses a string with a lone surrogate escape ("\ud83d" without its pair), which
//    the JSON grammar allows and which a writer that cuts a text inside an emoji produces; the
//    text is parsed again with each such escape read as U+FFFD;
//  - nesting is capped, as everywhere else in the program.

// Bytes after the text that the parser may read; buffers handed to parse_padded carry them.
inline constexpr std::size_t kJsonPadding = simdjson::SIMDJSON_PADDING;

// A document parser whose working memory is kept for the next text up to `keep_capacity`
// bytes; a longer text is parsed with a parser of its own that is freed again right after, so a
// rare huge text does not pin its memory for the rest of a scan.
class JsonDocumentParser {
public:
    explicit JsonDocumentParser(std::size_t keep_capacity);

    // Parses `text`, which must have kJsonPadding readable bytes after it. The element stays
    // valid until the next call. None when the text is not exactly one valid JSON value with
    // optional white space around it.
    std::optional<simdjson::dom::element> parse_padded(std::string_view text);

private:
    std::optional<simdjson::dom::element> parse_with(simdjson::dom::parser& parser,
                                                     std::string_view text);

    std::size_t keep_capacity_;
    simdjson::dom::parser parser_;
    std::unique_ptr<simdjson::dom::parser> large_;
    std::string widened_;
};

// The text with every integer that fits in neither 64-bit type followed by ".0", so that it
// reads as a double; none when there is no such integer. Strings are left alone.
std::optional<std::string> widen_oversized_integers(std::string_view text);

// The text with every lone surrogate escape in its strings replaced by "\ufffd"; none when there
// is no such escape.
std::optional<std::string> replace_lone_surrogates(std::string_view text);

// A JSON integer from 0 to 2^64 - 1 written without fraction or exponent.
std::optional<std::uint64_t> json_count(simdjson::dom::element value);

// The string value, or none for any other type.
std::optional<std::string_view> json_string(simdjson::dom::element value);

} // namespace tessaline
