#pragma once

#include "support/unique_fd.h"

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace tessaline {

// Reads from the descriptor's current position to its end, but never more than `limit` bytes.
// Every store, sign-in file and record file is read through this so that a huge or endless file
// (a FIFO, a device, a file someone keeps appending to) cannot take unbounded memory or time.
// Callers that accept at most N bytes pass N + 1 and treat a longer result as oversized; the rest
// of the file is never read. Interrupted reads are retried; any other read error is returned.
std::expected<std::string, std::error_code> read_to_end_limited(int fd, std::size_t limit);

// Opens `path` read-only (close-on-exec) and reads it with read_to_end_limited. A missing file
// gives the "no such file or directory" code, so callers can tell an absent file from a broken one.
std::expected<std::string, std::error_code> read_file_limited(const std::filesystem::path& path,
                                                              std::size_t limit);

// read_file_limited through open_regular_file_nonblocking (support/foreign_files.h): the stores in
// the cache folder and other tools' files are read so. Without a byte read when the file is not a
// regular file.
std::expected<std::string, std::error_code>
read_regular_file_limited(const std::filesystem::path& path, std::size_t limit);

} // namespace tessaline
