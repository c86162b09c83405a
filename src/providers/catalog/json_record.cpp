#include "providers/catalog/json_record.h"

#include "support/json.h"

#include <set>
#include <vector>

namespace tessaline {

namespace {

using Json = nlohmann::json;

// Parse events of a document that has already been read once: only the member names matter here.
class RepeatedNameFinder {
public:
    bool null() { return value(); }
    bool boolean(bool /*value*/) { return value(); }
    bool number_integer(Json::number_integer_t /*value*/) { return value(); }
    bool number_unsigned(Json::number_unsigned_t /*value*/) { return value(); }
    bool number_float(Json::number_float_t /*value*/, const Json::string_t& /*text*/) {
        return value();
    }
    bool string(Json::string_t& /*value*/) { return value(); }
    bool binary(Json::binary_t& /*value*/) { return false; }

    bool start_object(std::size_t /*elements*/) {
        const bool header_set =
            !open_.empty() && open_.back().is_object && open_.back().last_name == "headers";
        value();
        open_.push_back(Frame{true, header_set, {}, {}});
        return true;
    }
    bool start_array(std::size_t /*elements*/) {
        value();
        open_.push_back(Frame{false, false, {}, {}});
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(Json::string_t& name) {
        Frame& frame = open_.back();
        if (!frame.repeats_allowed && !frame.names.insert(name).second) {
            repeated_ = true;
            return false;
        }
        frame.last_name = std::move(name);
        return true;
    }

    bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                     const nlohmann::detail::exception& /*error*/) {
        return false;
    }

    bool repeated() const { return repeated_; }

private:
    struct Frame {
        bool is_object;
        bool repeats_allowed;
        std::set<std::string, std::less<>> names;
        std::string last_name; // of the member whose value comes next (objects only)
    };

    static bool value() { return true; }
    bool close() {
        open_.pop_back();
        return true;
    }

    std::vector<Frame> open_;
    bool repeated_ = false;
};

} // namespace

std::optional<nlohmann::json> parse_record_document(std::string_view text) {
    auto tree = parse_json(text);
    if (!tree) {
        return std::nullopt;
    }
    // The text is known to be sound JSON within the depth limit, so this second pass can only
    // stop at a repeated name.
    RepeatedNameFinder finder;
    const bool complete = Json::sax_parse(text, &finder, Json::input_format_t::json, true, false);
    if (!complete || finder.repeated()) {
        return std::nullopt;
    }
    return std::move(*tree);
}

RecordReader::RecordReader(const nlohmann::json& record)
    : record_(record), ok_(record.is_object()) {}

const nlohmann::json* RecordReader::member(std::string_view name) {
    if (!ok_) {
        return nullptr;
    }
    const auto found = record_.find(name);
    return found == record_.end() ? nullptr : &*found;
}

const nlohmann::json* RecordReader::typed(std::string_view name, nlohmann::json::value_t type,
                                          bool required, Null null) {
    const nlohmann::json* value = member(name);
    if (value == nullptr || (value->is_null() && null == Null::absent)) {
        if (required) {
            ok_ = false;
        }
        return nullptr;
    }
    if (value->type() != type) {
        ok_ = false;
        return nullptr;
    }
    return value;
}

std::string RecordReader::string(std::string_view name) {
    const auto* value = typed(name, Json::value_t::string, true, Null::refused);
    return value == nullptr ? std::string() : value->get<std::string>();
}

std::optional<std::string> RecordReader::optional_string(std::string_view name, Null null) {
    const auto* value = typed(name, Json::value_t::string, false, null);
    if (value == nullptr) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

std::uint64_t RecordReader::unsigned_integer(std::string_view name, std::uint64_t max) {
    // The reader keeps every non-negative integer unsigned, so a negative number, a fraction or
    // an exponent form ends up with another type here.
    const auto* value = typed(name, Json::value_t::number_unsigned, true, Null::refused);
    if (value == nullptr) {
        return 0;
    }
    const auto number = value->get<std::uint64_t>();
    if (number > max) {
        ok_ = false;
        return 0;
    }
    return number;
}

const nlohmann::json* RecordReader::any(std::string_view name) {
    return member(name);
}

const nlohmann::json* RecordReader::array(std::string_view name) {
    return typed(name, Json::value_t::array, true, Null::refused);
}

const nlohmann::json* RecordReader::optional_array(std::string_view name, Null null) {
    return typed(name, Json::value_t::array, false, null);
}

const nlohmann::json* RecordReader::optional_object(std::string_view name, Null null) {
    return typed(name, Json::value_t::object, false, null);
}

std::optional<HeaderSet> RecordReader::optional_header_set(std::string_view name, Null null) {
    const auto* object = optional_object(name, null);
    if (object == nullptr) {
        return std::nullopt;
    }
    HeaderSet headers;
    for (const auto& [header, value] : object->items()) {
        if (!value.is_string()) {
            ok_ = false;
            return std::nullopt;
        }
        headers.emplace(header, value.get<std::string>());
    }
    return headers;
}

} // namespace tessaline
