#pragma once

// Strict reading of the JSON records that the provider catalog and the signed provider list are
// made of. Both documents are taken whole or not at all, so every reader below only notes that
// something was wrong and the caller gives up once, at the end, instead of after every member.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tessaline {

// A name to value map of extra request headers; iterated in ascending byte order of name, which is
// the order the request engine sends them in.
using HeaderSet = std::map<std::string, std::string>;

// The document as a value tree, or none when it is not exactly one JSON value (white space around
// it allowed), nests deeper than 128 levels, or repeats a member name in any object other than a
// header set (the value of a member named "headers"), where the last value of a name counts.
// Refusing repeats elsewhere keeps a record from meaning two things to two readers.
std::optional<nlohmann::json> parse_record_document(std::string_view text);

// Reads the members of one record (a JSON object). Members the reader is not asked about are
// skipped. A missing required member, a member of another JSON type, or a record that is not an
// object marks the reader as failed; the accessors then return empty values, and `ok` tells.
class RecordReader {
public:
    // What a JSON null stands for in an optional member.
    enum class Null { refused, absent };

    explicit RecordReader(const nlohmann::json& record);

    bool ok() const { return ok_; }
    // The record built from the members, or none when anything was wrong with them.
    template <typename Record>
    std::optional<std::remove_cvref_t<Record>> result(Record&& record) const {
        if (!ok_) {
            return std::nullopt;
        }
        return std::forward<Record>(record);
    }
    // For checks of the caller's own (a word outside a member's allowed set, say).
    void fail() { ok_ = false; }

    std::string string(std::string_view name);
    std::optional<std::string> optional_string(std::string_view name, Null null);
    // An unsigned JSON integer no larger than `max`.
    std::uint64_t unsigned_integer(std::string_view name, std::uint64_t max);
    // The member's value, any JSON type; none when absent (null is a value here).
    const nlohmann::json* any(std::string_view name);
    // An array or object member; nullptr when optional and absent (or null where null means
    // absent) or when the reader failed.
    const nlohmann::json* array(std::string_view name);
    const nlohmann::json* optional_array(std::string_view name, Null null);
    const nlohmann::json* optional_object(std::string_view name, Null null);
    // An object whose every value is a string.
    std::optional<HeaderSet> optional_header_set(std::string_view name, Null null);

private:
    const nlohmann::json* member(std::string_view name);
    const nlohmann::json* typed(std::string_view name, nlohmann::json::value_t type, bool required,
                                Null null);

    const nlohmann::json& record_;
    bool ok_;
};

// Reads each element of `array` with `read_element` (a function from an element to an optional
// record): all of them, or none as soon as one is unreadable. No array (an optional member that
// is absent) reads as an empty list.
template <typename ReadElement>
auto read_records(const nlohmann::json* array, ReadElement read_element) -> std::optional<
    std::vector<typename std::invoke_result_t<ReadElement, const nlohmann::json&>::value_type>> {
    std::vector<typename std::invoke_result_t<ReadElement, const nlohmann::json&>::value_type>
        records;
    if (array == nullptr) {
        return records;
    }
    records.reserve(array->size());
    for (const auto& element : *array) {
        auto record = read_element(element);
        if (!record) {
            return std::nullopt;
        }
        records.push_back(std::move(*record));
    }
    return records;
}

} // namespace tessaline
