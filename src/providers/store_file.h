#pragma once

#include "support/json.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tessaline {

// The snapshot cache and the cooldown stores share one file shape: a JSON object whose member
// "entries" maps connection keys to records. These two helpers hold what both do with the file.

// Reads the store file (at most `max_bytes`) and returns its "entries" object. A missing,
// unreadable, oversized or malformed file gives nothing, and the file is left as it is; so does
// anything but a regular file (a FIFO there is never waited on). Repeated
// member names make the file malformed, except among the keys of "entries", where the later entry
// wins.
std::optional<nlohmann::json> read_store_entries(const std::filesystem::path& path,
                                                 std::size_t max_bytes);

// The member `name` of a JSON object, or null when the value is no object or lacks the member.
const nlohmann::json* find_member(const nlohmann::json& object, std::string_view name);

// A store's records by key, in byte order of the keys.
template <typename Record> using StoreRecords = std::map<std::string, Record, std::less<>>;

// Reads the store file's records with `read_record` (JSON value -> optional Record). Any fault
// anywhere, one bad record included, gives an empty store: a half-trusted cache is worse than an
// empty one.
template <typename Record, typename ReadRecord>
StoreRecords<Record> read_store_records(const std::filesystem::path& path, std::size_t max_bytes,
                                        ReadRecord read_record) {
    auto entries = read_store_entries(path, max_bytes);
    if (!entries) {
        return {};
    }
    StoreRecords<Record> records;
    for (const auto& [key, value] : entries->items()) {
        std::optional<Record> record = read_record(value);
        if (!record) {
            return {};
        }
        records.insert_or_assign(key, std::move(*record));
    }
    return records;
}

// The store file's text: {"entries":{key:{...},...}} with each record's members written by
// `write_record(writer, record)`.
template <typename Record, typename WriteRecord>
std::string write_store_text(const StoreRecords<Record>& records, WriteRecord write_record) {
    std::string text;
    JsonWriter writer(text);
    writer.begin_object();
    writer.key("entries");
    writer.begin_object();
    for (const auto& [key, record] : records) {
        writer.key(key);
        writer.begin_object();
        write_record(writer, record);
        writer.end_object();
    }
    writer.end_object();
    writer.end_object();
    return text;
}

// Replaces the store file with `bytes` through a sibling temporary file. Without a path, or with a
// path that names no folder, nothing is written. Failures are silent: the store keeps working in
// memory and the previous file stays in place.
void write_store_file(const std::optional<std::filesystem::path>& path, std::string_view bytes);

} // namespace tessaline
