#pragma once

#include "history/stored_extract.h"

#include <cstdint>
#include <filesystem>

namespace tessaline {

struct ReadExtract {
    SharedExtract extract;
    std::uint64_t bytes_read = 0; // charged to the budget (decompressed bytes for zstd logs)
};

// Reads the log from the open `fd` (not closed here): at most `len` file bytes, at most `budget`
// stream bytes. Logs whose path ends with ".jsonl.zst" are zstd streams.
ReadExtract read_log_extract(bool codex, const std::filesystem::path& path, std::uint64_t len,
                             int fd, std::uint64_t budget, std::int64_t now_ms,
                             LogReadWorkspace& workspace);

} // namespace tessaline
