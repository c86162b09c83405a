#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tessaline {

// ---- Reading ------------------------------------------------------------------------------

// How deeply every JSON reader of the program lets arrays and objects nest: the outermost one is
// at depth 1. A limit keeps a hostile file from costing unbounded memory and time.
inline constexpr std::size_t kMaxJsonDepth = 128;

struct JsonReadOptions {
    // Records refuse a repeated member name; map-like objects (keyed entries, header sets)
    // keep the last value instead.
    bool refuse_duplicate_keys = false;
    // Depth counts open arrays and objects, as for kMaxJsonDepth.
    std::size_t max_depth = kMaxJsonDepth;
};

// Reads exactly one JSON value, optionally surrounded by JSON white space (space, tab, LF, CR).
// Anything else after the value, a byte-order mark, a raw NUL byte, invalid UTF-8 in a string
// or nesting deeper than `max_depth` is refused. Integers keep nlohmann's signed/unsigned
// distinction; integers beyond 64 bits become doubles. The error is a short English phrase for
// diagnostics; it never quotes the input, which may hold secrets. Never throws.
std::expected<nlohmann::json, std::string> parse_json(std::string_view text,
                                                      const JsonReadOptions& options = {});

// ---- Direct writing -----------------------------------------------------------------------

// Appends compact JSON text (no white space) to a caller's buffer, without building a value
// tree. Commas and colons are placed automatically; the caller supplies a key before each value
// inside an object. Command replies and store files are written this way.
class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    void key(std::string_view name);

    // Invalid UTF-8 is written as U+FFFD so the output always reads back.
    void string(std::string_view text);
    void i64(std::int64_t value);
    void u64(std::uint64_t value);
    // Shortest text that reads back as the same double; an integral value keeps ".0" ("42.0");
    // not finite: null.
    void f64(double value);
    void boolean(bool value);
    void null();
    // Splices JSON text that was already written compactly elsewhere, as one value.
    void raw(std::string_view json_text);

private:
    void before_value();
    void open_container(char bracket);
    void close_container(char bracket);

    std::string& out_;
    // True once a value or member has been written at the current level and another one would
    // need a separating comma.
    bool need_comma_ = false;
};

// Member writers shared by every direct record writer, so a given kind of member looks the same
// in every reply and store file.
void serialize_i64_field(JsonWriter& object, std::string_view key, std::int64_t value);
void serialize_optional_f64_field(JsonWriter& object, std::string_view key,
                                  std::optional<double> value);
void serialize_optional_bool_field(JsonWriter& object, std::string_view key,
                                   std::optional<bool> value);
void serialize_optional_u64_field(JsonWriter& object, std::string_view key,
                                  std::optional<std::uint64_t> value);
void serialize_string_field(JsonWriter& object, std::string_view key, std::string_view text);
void serialize_optional_string_field(JsonWriter& object, std::string_view key,
                                     std::optional<std::string_view> text);

// ---- Value trees --------------------------------------------------------------------------

// Writes a value tree compactly with the same string and number forms as JsonWriter; object
// members come in ascending byte order of their names. Never throws.
std::string write_json_compact(const nlohmann::json& value);

// Each sets one member of `object` (a JSON object, or null which becomes one).
void value_put_string(nlohmann::json& object, std::string_view key, std::string_view text);
void value_put_optional_string(nlohmann::json& object, std::string_view key,
                               std::optional<std::string_view> text);
void value_put_number(nlohmann::json& object, std::string_view key, double value);
void value_put_optional_i64(nlohmann::json& object, std::string_view key,
                            std::optional<std::int64_t> value);
void value_put_optional_u64(nlohmann::json& object, std::string_view key,
                            std::optional<std::uint64_t> value);
void value_put_fetched_at(nlohmann::json& object, std::int64_t value);

} // namespace tessaline
