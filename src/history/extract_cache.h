#pragma once

#include "history/log_records.h"
#include "history/log_stream.h"
#include "history/stored_extract.h"
#include "support/unique_fd.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace tessaline {

// Most logs do not change between two history scans. Each log's records are therefore kept
// per file: in memory for the life of the program, and as one small JSON file per log in the
// extract folder so that the next program start does not parse every log again.

// A regular file opened read-only, with what its metadata said at the open.
struct OpenedFile {
    UniqueFd fd;
    std::uint64_t size = 0;
    FileTime modified;
    // Which file it is, to know a file opened again by its path for the same one.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// Opens `path` read-only if it is a regular file. A link is not followed (O_NOFOLLOW) and a FIFO
// or device put in the file's place is refused without blocking (O_NONBLOCK): logs and cache
// files are only read when they are plain files.
std::optional<OpenedFile> open_regular_file(const std::filesystem::path& path);
// The same for `path` relative to the folder open as `dir_fd`.
std::optional<OpenedFile> open_regular_file_at(int dir_fd, const char* path);

struct ExtractCacheEntry {
    std::uint64_t len = 0;
    FileTime modified;
    std::uint64_t last_used = 0;
    SharedExtract extract;
};

// One per history service, shared by all scans. Every member is guarded by `mutex`.
struct ExtractCache {
    explicit ExtractCache(std::optional<std::filesystem::path> cache_folder)
        : folder(std::move(cache_folder)) {}
    ~ExtractCache() {
        if (trimming.joinable()) {
            trimming.join();
        }
    }
    ExtractCache(const ExtractCache&) = delete;
    ExtractCache& operator=(const ExtractCache&) = delete;

    std::mutex mutex;
    std::optional<std::filesystem::path> folder;
    // The local UTC offset the memory entries were made under; a scan empties them when it
    // changes, because every record's day depends on it.
    std::optional<std::int32_t> zone;
    // Keyed by the log kind ('c' Claude Code, 'x' Codex) followed by the log's path.
    std::unordered_map<std::string, ExtractCacheEntry> entries;
    std::uint64_t total_records = 0;
    std::uint64_t clock = 0;
    // The trimming of the folder that the last scan left running after its reply.
    std::thread trimming;
    // Whether a scan trimmed the folder (or started to) since the cache was made.
    bool trimmed = false;
};

// Memory insertion (the caller holds `cache.mutex`). Extracts of more than 62,500 records are
// not kept; past 250,000 records or 10,000 entries the least recently used go first.
void remember_extract(ExtractCache& cache, bool codex, const std::filesystem::path& path,
                      std::uint64_t len, FileTime modified, SharedExtract extract);

// ---- Finding and making the extract of a log ------------------------------------------------

// One log of a batch looked up in the caches; `extract` is what was found.
struct CachedLookup {
    const std::filesystem::path* path = nullptr;
    std::uint64_t len = 0;
    FileTime modified;
    SharedExtract extract;
};

// The extracts of `logs` from memory or from their cache files in the extract folder open as
// `folder_fd` (from open_extract_folder; no file is read when it is negative), where one
// matches the log's size and time; `zone` is the local UTC offset now. The caller does not hold
// the mutex. The memory look-ups share one lock, the cache files are read without it, and what
// they give is kept in memory under one more lock: reader threads that took the lock for every
// file would mostly wait for each other.
void find_cached_extracts(ExtractCache& cache, bool codex, std::span<CachedLookup> logs,
                          std::int32_t zone, LogReadWorkspace& workspace, int folder_fd);
// The cache's folder opened for reading; none without a folder or when it cannot be opened.
UniqueFd open_extract_folder(ExtractCache& cache);

// Writes the cache file of a reusable extract (when there is a folder); failures are ignored.
void write_extract_file(const std::optional<std::filesystem::path>& folder, bool codex,
                        const std::filesystem::path& path, std::uint64_t len, FileTime modified,
                        const LogExtract& extract, std::int32_t zone);

// Reads the log open as `fd`, whose extract neither cache holds (see find_cached_extracts),
// and keeps a reusable result in memory and in its cache file. Closes `fd` on every way out.
// `budget` is the scan's remaining read budget, reduced by what is read. Never fails.
SharedExtract read_and_keep_log_extract(bool codex, const std::filesystem::path& path,
                                        std::uint64_t len, FileTime modified, UniqueFd fd,
                                        ExtractCache& cache, std::uint64_t& budget,
                                        std::int64_t now_ms, LogReadWorkspace& workspace);

} // namespace tessaline
