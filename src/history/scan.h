#pragma once

#include "history/extract_cache.h"
#include "history/log_records.h"
#include "history/usage_history.h"
#include "providers/snapshot.h"
#include "support/clock.h"
#include "support/time.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <queue>
#include <vector>

namespace tessaline {

// The bounded walk over a profile's log folders. Heavy users keep thousands of conversations;
// the bounds keep a scan's time and memory fixed whatever the folders hold, and the newest
// files are kept when something has to give.
struct WalkLimits {
    std::uint64_t folders_read = 0;
    std::uint64_t files_seen = 0;
    std::uint64_t max_kept = 2'000;
    std::uint64_t max_files = 200'000;
    std::uint64_t max_folders = 5'000;
    unsigned max_depth = 16;
    // Files last modified before this cannot hold records of the window and are never opened.
    FileTime cutoff;
};

struct LogFile {
    FileTime modified;
    std::filesystem::path path;
    // The size the walk's stat gave; with `modified` it finds the log's extract without
    // opening the log.
    std::uint64_t size = 0;
};

// Whether `a` counts as older than `b`: earlier modification, then the smaller path compared
// component by component.
bool log_file_older(const LogFile& a, const LogFile& b);

struct NewerFirst {
    bool operator()(const LogFile& a, const LogFile& b) const { return log_file_older(b, a); }
};

// Candidates of one scan; the top is the oldest, which is the one dropped past `max_kept`.
using LogQueue = std::priority_queue<LogFile, std::vector<LogFile>, NewerFirst>;

struct ScanOptions {
    // Threads that walk the log folders, read and parse log files, and merge and count their
    // records at once, at most: scans that run at once share the machine's cores, and one takes
    // more of them when another is done. The reply is the same for any count: what depends on
    // order is done in the one order a single thread would use.
    unsigned extract_threads = 1;
    // Bytes one scan takes from the logs at most (decompressed bytes for zstd logs); the logs it
    // cannot read within them are left out and the reply is partial.
    std::uint64_t read_budget = 8ULL * 1024 * 1024 * 1024;
    LineParseOptions line_options;
};

// The usage history of one Claude Code or Codex profile for the `days` local days ending with
// `today`, from the logs under `roots`. Never fails: whatever cannot be read leaves "available"
// false or sets "partial".
UsageHistory scan_history_logs(CoreProvider provider,
                               const std::vector<std::filesystem::path>& roots, LocalDate today,
                               std::uint32_t days, const std::shared_ptr<ExtractCache>& extracts,
                               const Clock& clock, const ScanOptions& options = {});

// Adds the log files under `folder` (a root at depth 0) that were modified since the cutoff.
void collect_log_files(const std::filesystem::path& folder, unsigned depth, LogQueue& queue,
                       WalkLimits& limits, bool& partial);

// The same walk over several roots (each at depth 0) with the folders shared out over `threads`
// threads: the candidates newest first, the oldest dropped past `max_kept`. Below the folder
// and file limits it finds what collect_log_files finds, in any order; it gives none when it
// reaches one of them, since only the listing order says what those limits cut.
std::optional<std::vector<LogFile>>
collect_log_files_shared(const std::vector<std::filesystem::path>& roots, const WalkLimits& limits,
                         unsigned threads, bool& partial);

// Keeps the extract folder within 10,000 cache files and 256 MiB, deleting the oldest first.
// Only files named like cache files are counted or deleted.
void prune_extract_folder(const std::filesystem::path& folder);

} // namespace tessaline
