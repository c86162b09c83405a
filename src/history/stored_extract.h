#pragma once

#include "history/log_records.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline {

// What one log file yields, shared by the memory cache and every scan that uses it.
struct LogExtract {
    std::vector<UsageRecord> records;
    bool partial = false;
    // False when the result must be neither kept in memory nor written to a file.
    bool reusable = true;
    // usage_key_hash of each record's key (0 without one), worked out by the thread that made
    // the extract so that the scan's in-order merge need not; empty when not worked out.
    std::vector<std::uint64_t> key_hashes;
};

// Fills `key_hashes`.
void hash_extract_keys(LogExtract& extract);

using SharedExtract = std::shared_ptr<const LogExtract>;

// A file's modification time as the file system gives it.
struct FileTime {
    std::int64_t secs = 0;
    std::uint32_t nanos = 0;

    friend bool operator==(const FileTime&, const FileTime&) = default;
};

// Files of the extract folder are at most this large, written and read.
inline constexpr std::size_t kMaxExtractFileBytes = 16 * 1024 * 1024;

// The cache file of a log: the lower-case hex SHA-256 of one kind byte (1 Claude Code, 0 Codex)
// and the path's bytes as the scan passes them, with ".json".
std::filesystem::path extract_file_path(const std::filesystem::path& folder, bool codex,
                                        const std::filesystem::path& path);
// Its name alone.
std::string extract_file_name(bool codex, const std::filesystem::path& path);

// Nanoseconds since 1970-01-01T00:00:00Z in decimal; none for a time before it.
std::optional<std::string> modified_nanos_text(std::int64_t secs, std::uint32_t nanos);

// The text of a cache file for `extract` of a log of `len` bytes, or none when the log time has
// no text (before 1970).
std::optional<std::string> write_stored_extract(const LogExtract& extract, std::uint64_t len,
                                                FileTime modified, std::int32_t zone);

// The extract a cache file holds when it is a valid file for exactly this log (size, time) and
// local UTC offset; none otherwise. Text in the writer's own form is read directly; any other
// text goes through the document reader below, with the same outcome.
std::optional<LogExtract> read_stored_extract(std::string text, std::uint64_t len,
                                              FileTime modified, std::int32_t zone);
// The same for a text with kJsonPadding readable and initialised bytes behind it.
std::optional<LogExtract> read_stored_extract_padded(std::string_view text, std::uint64_t len,
                                                     FileTime modified, std::int32_t zone,
                                                     LogReadWorkspace& workspace);
// The document reader alone: any member order and white space, unknown members ignored, a
// missing "key" read as null. The direct reader must agree with it on every text.
std::optional<LogExtract> read_stored_extract_document(std::string text, std::uint64_t len,
                                                       FileTime modified, std::int32_t zone);

} // namespace tessaline
