/*
 * Turns JSON text into nlohmann values and writes JSON text back out. For reading, parse_json
 * screens the raw text, then lets nlohmann's event parser drive a TreeBuilder, which hands back
 * either the finished tree or an error message. For writing, JsonWriter appends straight to a
 * string and tracks commas with one flag; write_json_compact walks a tree through it, and the
 * serialize helpers write one member at a time. The writer does not check call order here: inside
 * an object a key must come before its value, and every begin needs its matching end. The
 * value_put helpers set members of a tree instead of writing text.
 */
#include "support/json.h"

#include "support/text.h"

#include <cmath>
#include <exception>
#include <iterator>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace tessaline {

namespace {

using Json = nlohmann::json;

std::string malformed_at(std::size_t position) {
    return fmt::format("malformed JSON at byte {}", position);
}

// Builds the value tree from nlohmann's parse events, adding the checks its own builder lacks:
// a nesting limit and, on request, refusal of repeated member names.
class TreeBuilder {
public:
    // Keeps only a reference, so the options must outlive the builder.
    explicit TreeBuilder(const JsonReadOptions& options) : options_(options) {}

    // The parser goes on as long as these event methods return true; a false return stops it and
    // makes sax_parse return false.
    bool null() { return put(Json(nullptr)); }
    bool boolean(bool value) { return put(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return put(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return put(Json(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t& /*text*/) {
        return put(Json(value));
    }
    bool string(Json::string_t& value) { return put(Json(std::move(value))); }
    // JSON text never yields binary values; only the binary formats do.
    bool binary(Json::binary_t& /*value*/) { return fail("unexpected binary value"); }

    bool start_object(std::size_t /*elements*/) { return open(Json::object()); }
    bool start_array(std::size_t /*elements*/) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    // Runs while the object is the innermost open container, so the duplicate check sees only that
    // object's earlier members. For {"a":1,"a":2} the second key fails when duplicates are
    // refused; otherwise 2 replaces 1. The same name in a nested object is no repeat.
    bool key(Json::string_t& name) {
        // The name itself stays out of the error: keys of map-like objects can be credentials'
        // fingerprints.
        if (options_.refuse_duplicate_keys && open_.back()->contains(name)) {
            return fail("repeated member name");
        }
        key_ = std::move(name);
        return true;
    }

    bool parse_error(std::size_t position, const std::string& /*last_token*/,
                     const nlohmann::detail::exception& error) {
        // nlohmann's own message quotes the input, which may hold secrets; say where instead.
        if (root_done_) {
            // A complete root means that the parser tripped over something behind it, as with the
            // second number in "1 2".
            error_ = "text after the JSON value";
        } else if (error.id == 406) {
            // 406 is nlohmann's id for a number too large for a double, such as 1e999.
            error_ = fmt::format("number out of range at byte {}", position);
        } else {
            error_ = malformed_at(position);
        }
        return false;
    }

    Json take_root() { return std::move(root_); }
    std::string take_error() { return std::move(error_); }

private:
    // Puts `value` where the parser stands: the root, the next element of the open array, or
    // the member named by the last key (replacing an earlier member of that name).
    Json* place(Json&& value) {
        // With no container open, the value can only be the root. A scalar root is complete at
        // once, while an array or object is complete only when close() empties the stack.
        if (open_.empty()) {
            root_ = std::move(value);
            root_done_ = !root_.is_structured();
            return &root_;
        }
        Json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        // Indexing creates the member when it is missing, so new and repeated names take the same
        // path.
        Json& member = parent[key_];
        member = std::move(value);
        return &member;
    }

    bool put(Json&& value) {
        place(std::move(value));
        return true;
    }

    bool open(Json&& container) {
        // The size counts the containers already around this one. With max_depth 2, "[[1]]"
        // passes, but a third bracket finds two open and fails; with 0 only a scalar root is
        // accepted.
        if (open_.size() >= options_.max_depth) {
            return fail("JSON nested too deeply");
        }
        // The container is placed first, because place() finds the parent at the top of the stack.
        // What is pushed is the address of the stored value, so later children land in the tree
        // itself and not in a copy.
        open_.push_back(place(std::move(container)));
        return true;
    }

    bool close() {
        open_.pop_back();
        root_done_ = open_.empty();
        return true;
    }

    bool fail(std::string message) {
        error_ = std::move(message);
        return false;
    }

    const JsonReadOptions& options_;
    Json root_;
    // The arrays and objects being filled, outermost first. An array's element pointer stays
    // valid while it is open because nothing is appended to that array until it is closed.
    std::vector<Json*> open_;
    // One name is enough for any depth: a nested container is placed under its key before its own
    // keys overwrite this.
    std::string key_;
    bool root_done_ = false;
    std::string error_;
};

// Appends `text` as a JSON string. Valid non-ASCII characters are copied as they are, not escaped,
// and each invalid sequence becomes the replacement character.
void append_quoted(std::string& out, std::string_view text) {
    out += '"';
    std::size_t at = 0;
    while (at < text.size()) {
        // Where char is signed, bytes from 0x80 up would be negative and miss the UTF-8 branch
        // without this cast.
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80) {
            const auto sequence = decode_utf8(text.substr(at));
            out += sequence.valid ? text.substr(at, sequence.length) : kReplacementCharacter;
            // The loop advances by this length for invalid input too, so it has to be at least 1.
            at += sequence.length;
            continue;
        }
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (byte < 0x20) {
                fmt::format_to(std::back_inserter(out), "\\u{:04x}", byte);
            } else {
                out += static_cast<char>(byte);
            }
        }
        ++at;
    }
    out += '"';
}

// Recurses once per nesting level, so stack use grows with the depth of the value.
void write_value(JsonWriter& writer, const Json& value) {
    switch (value.type()) {
    case Json::value_t::object:
        writer.begin_object();
        for (const auto& [name, member] : value.get_ref<const Json::object_t&>()) {
            writer.key(name);
            write_value(writer, member);
        }
        writer.end_object();
        return;
    case Json::value_t::array:
        writer.begin_array();
        for (const auto& element : value.get_ref<const Json::array_t&>()) {
            write_value(writer, element);
        }
        writer.end_array();
        return;
    case Json::value_t::string:
        writer.string(value.get_ref<const std::string&>());
        return;
    case Json::value_t::boolean:
        writer.boolean(value.get<bool>());
        return;
    case Json::value_t::number_integer:
        writer.i64(value.get<std::int64_t>());
        return;
    case Json::value_t::number_unsigned:
        writer.u64(value.get<std::uint64_t>());
        return;
    case Json::value_t::number_float:
        writer.f64(value.get<double>());
        return;
    case Json::value_t::null:
    case Json::value_t::binary:
    case Json::value_t::discarded:
        // Binary and discarded values have no JSON form; writing null keeps the text around them
        // well formed.
        writer.null();
        return;
    }
}

} // namespace

std::expected<nlohmann::json, std::string> parse_json(std::string_view text,
                                                      const JsonReadOptions& options) {
    // nlohmann's lexer skips a leading byte-order mark and takes a NUL byte for the end of the
    // input (so "{}\0junk" would pass). Neither belongs in JSON text: a raw NUL is invalid
    // everywhere, even inside strings.
    if (text.starts_with("\xEF\xBB\xBF")) {
        return std::unexpected("byte-order mark before the JSON value");
    }
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        return std::unexpected(malformed_at(nul));
    }
    try {
        TreeBuilder builder(options);
        // Parse errors arrive through TreeBuilder::parse_error, not as exceptions. The whole text
        // must be consumed, and empty text is refused the same way.
        if (!Json::sax_parse(text.data(), text.data() + text.size(), &builder)) {
            return std::unexpected(builder.take_error());
        }
        return builder.take_root();
    } catch (const std::exception&) {
        return std::unexpected("JSON could not be read");
    }
}

// For [1,2] the flag is false after the bracket, so 1 gets no comma; writing 1 sets it, so 2 gets
// one.
void JsonWriter::before_value() {
    if (need_comma_) {
        out_ += ',';
    }
    need_comma_ = true;
}

void JsonWriter::open_container(char bracket) {
    before_value();
    out_ += bracket;
    need_comma_ = false;
}

void JsonWriter::close_container(char bracket) {
    out_ += bracket;
    // The closed container is itself a value of its parent, so whatever follows needs a comma,
    // even after an empty one. This is why no stack of flags is needed.
    need_comma_ = true;
}

void JsonWriter::begin_object() {
    open_container('{');
}
void JsonWriter::end_object() {
    close_container('}');
}
void JsonWriter::begin_array() {
    open_container('[');
}
void JsonWriter::end_array() {
    close_container(']');
}

void JsonWriter::key(std::string_view name) {
    if (need_comma_) {
        out_ += ',';
    }
    append_quoted(out_, name);
    out_ += ':';
    // The key has already written the comma for the whole member; clearing the flag keeps
    // before_value() from putting another after the colon.
    need_comma_ = false;
}

void JsonWriter::string(std::string_view text) {
    before_value();
    append_quoted(out_, text);
}

void JsonWriter::i64(std::int64_t value) {
    before_value();
    fmt::format_to(std::back_inserter(out_), "{}", value);
}

void JsonWriter::u64(std::uint64_t value) {
    before_value();
    fmt::format_to(std::back_inserter(out_), "{}", value);
}

void JsonWriter::f64(double value) {
    if (!std::isfinite(value)) {
        // Must come before before_value(), since null() calls it itself and a second call would
        // add a stray comma.
        null();
        return;
    }
    before_value();
    const auto start = out_.size();
    // fmt gives the shortest text that reads back as the same double, but writes an integral
    // value bare ("42"); the page and our readers tell integers from doubles by the fraction.
    fmt::format_to(std::back_inserter(out_), "{}", value);
    // Searches from `start` only, as earlier output may hold a dot or an "e". 42 becomes 42.0,
    // while 0.5 and 1e+20 stay as they are.
    if (out_.find_first_of(".e", start) == std::string::npos) {
        out_ += ".0";
    }
}

void JsonWriter::boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
}

void JsonWriter::null() {
    before_value();
    out_ += "null";
}

// The text goes in unchecked and unescaped, so it must be exactly one complete JSON value.
void JsonWriter::raw(std::string_view json_text) {
    before_value();
    out_ += json_text;
}

void serialize_i64_field(JsonWriter& object, std::string_view key, std::int64_t value) {
    object.key(key);
    object.i64(value);
}

// An absent value still writes the member, as null, so the key is present either way. The other
// optional helpers do the same.
void serialize_optional_f64_field(JsonWriter& object, std::string_view key,
                                  std::optional<double> value) {
    object.key(key);
    value ? object.f64(*value) : object.null();
}

void serialize_optional_bool_field(JsonWriter& object, std::string_view key,
                                   std::optional<bool> value) {
    object.key(key);
    value ? object.boolean(*value) : object.null();
}

void serialize_optional_u64_field(JsonWriter& object, std::string_view key,
                                  std::optional<std::uint64_t> value) {
    object.key(key);
    value ? object.u64(*value) : object.null();
}

void serialize_string_field(JsonWriter& object, std::string_view key, std::string_view text) {
    object.key(key);
    object.string(text);
}

void serialize_optional_string_field(JsonWriter& object, std::string_view key,
                                     std::optional<std::string_view> text) {
    object.key(key);
    text ? object.string(*text) : object.null();
}

std::string write_json_compact(const nlohmann::json& value) {
    std::string out;
    JsonWriter writer(out);
    write_value(writer, value);
    return out;
}

// Sets or replaces the member. nlohmann turns a null `object` into an object here, but throws for
// other non-object types.
void value_put_string(nlohmann::json& object, std::string_view key, std::string_view text) {
    object[std::string(key)] = std::string(text);
}

void value_put_optional_string(nlohmann::json& object, std::string_view key,
                               std::optional<std::string_view> text) {
    object[std::string(key)] = text ? Json(std::string(*text)) : Json(nullptr);
}

void value_put_number(nlohmann::json& object, std::string_view key, double value) {
    // Both branches are spelled as Json so that the conditional has one type. NaN and the
    // infinities are stored as null in the tree itself.
    object[std::string(key)] = std::isfinite(value) ? Json(value) : Json(nullptr);
}

void value_put_optional_i64(nlohmann::json& object, std::string_view key,
                            std::optional<std::int64_t> value) {
    object[std::string(key)] = value ? Json(*value) : Json(nullptr);
}

void value_put_optional_u64(nlohmann::json& object, std::string_view key,
                            std::optional<std::uint64_t> value) {
    // Stored as an unsigned number, so values above the signed 64-bit maximum survive and are
    // written through u64().
    object[std::string(key)] = value ? Json(*value) : Json(nullptr);
}

void value_put_fetched_at(nlohmann::json& object, std::int64_t value) {
    object["fetchedAt"] = value;
}

} // namespace tessaline
