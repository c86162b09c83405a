#pragma once

#include "history/stored_extract.h"
#include "support/unique_fd.h"

#include <cstdint>
#include <ctime>
#include <dirent.h>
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

// ---- Listing helpers, also used for the extract folder --------------------------------------

FileTime file_time(const struct timespec& time);
bool time_before(FileTime a, FileTime b);

struct CloseListing {
    void operator()(DIR* listing) const { ::closedir(listing); }
};
using FolderListing = std::unique_ptr<DIR, CloseListing>;

// A listing of the open `folder`, which it takes over; none when that fails.
FolderListing list_open_folder(UniqueFd folder);

} // namespace tessaline
