#include "history/extract_cache.h"

#include "history/json_document.h"
#include "support/atomic_file.h"
#include "support/json.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tessaline {

namespace {

// Memory bounds of the cache: one extract is kept only up to this many records; past the high
// marks the least recently used entries go until the low marks hold.
constexpr std::size_t kMaxKeptRecords = 62'500;
constexpr std::uint64_t kRecordsHigh = 250'000;
constexpr std::uint64_t kRecordsLow = 187'500;
constexpr std::size_t kEntriesHigh = 10'000;
constexpr std::size_t kEntriesLow = 7'500;

std::string entry_key(bool codex, const std::filesystem::path& path) {
    std::string key(1, codex ? 'x' : 'c');
    key += path.native();
    return key;
}

// ---- Cache file I/O -------------------------------------------------------------------------

// Reads the `size` bytes the file's metadata gave at its open into `text`, whose capacity is
// kept from file to file: a warm scan reads thousands of these files. A file larger than
// `limit` is not read. Cache files are replaced whole by a rename and never written in place,
// so the read stops at that size instead of asking for the end with one more call. The text is
// followed by kJsonPadding zeros, which are part of `text`.
bool read_sized(int fd, std::uint64_t size, std::size_t limit, std::string& text) {
    if (size > limit) {
        return false;
    }
    const auto wanted = static_cast<std::size_t>(size);
    bool failed = false;
    text.clear();
    text.reserve(wanted + kJsonPadding);
    text.resize_and_overwrite(wanted, [&](char* data, std::size_t room) {
        std::size_t got = 0;
        while (got < room) {
            const auto read = read_retrying(fd, std::span(data + got, room - got));
            if (!read) {
                failed = true;
                break;
            }
            if (*read == 0) {
                break; // shorter than it was: what there is, which its reader then refuses
            }
            got += *read;
        }
        return got;
    });
    if (failed) {
        return false;
    }
    // Zeros behind the text for the readers that look at a word at a time.
    text.append(kJsonPadding, '\0');
    return true;
}

// The text of the cache file `name` in the folder open as `folder_fd` when it is a regular file
// (not a link: O_NOFOLLOW) of at most 16 MiB.
bool read_extract_file(int folder_fd, const std::string& name, std::string& text) {
    const auto opened = open_regular_file_at(folder_fd, name.c_str());
    if (!opened) {
        return false;
    }
    return read_sized(opened->fd.get(), opened->size, kMaxExtractFileBytes, text);
}

} // namespace

std::optional<OpenedFile> open_regular_file(const std::filesystem::path& path) {
    return open_regular_file_at(AT_FDCWD, path.c_str());
}

std::optional<OpenedFile> open_regular_file_at(int dir_fd, const char* path) {
    UniqueFd fd = open_at_retrying(dir_fd, path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (!fd) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return OpenedFile{std::move(fd), static_cast<std::uint64_t>(info.st_size),
                      FileTime{static_cast<std::int64_t>(info.st_mtim.tv_sec),
                               static_cast<std::uint32_t>(info.st_mtim.tv_nsec)},
                      static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

void remember_extract(ExtractCache& cache, bool codex, const std::filesystem::path& path,
                      std::uint64_t len, FileTime modified, SharedExtract extract) {
    const std::string key = entry_key(codex, path);
    if (const auto old = cache.entries.find(key); old != cache.entries.end()) {
        cache.total_records -= old->second.extract->records.size();
        cache.entries.erase(old);
    }
    const std::size_t count = extract->records.size();
    if (count > kMaxKeptRecords) {
        return;
    }
    cache.total_records += count;
    ++cache.clock;
    cache.entries.insert_or_assign(
        key, ExtractCacheEntry{len, modified, cache.clock, std::move(extract)});
    if (cache.total_records <= kRecordsHigh && cache.entries.size() <= kEntriesHigh) {
        return;
    }
    std::vector<std::pair<std::uint64_t, std::string>> by_age;
    by_age.reserve(cache.entries.size());
    for (const auto& [entry_name, entry] : cache.entries) {
        by_age.emplace_back(entry.last_used, entry_name);
    }
    std::sort(by_age.begin(), by_age.end());
    for (const auto& [last_used, entry_name] : by_age) {
        if (cache.total_records <= kRecordsLow && cache.entries.size() <= kEntriesLow) {
            break;
        }
        const auto entry = cache.entries.find(entry_name);
        cache.total_records -= entry->second.extract->records.size();
        cache.entries.erase(entry);
    }
}

namespace {

// The memory part of find_cached_extracts, under one lock; whether the cache has a folder.
bool find_in_memory(ExtractCache& cache, bool codex, std::span<CachedLookup> logs) {
    std::vector<std::string> keys;
    keys.reserve(logs.size());
    for (const auto& log : logs) {
        keys.push_back(entry_key(codex, *log.path));
    }
    std::lock_guard lock(cache.mutex);
    for (std::size_t i = 0; i < logs.size(); ++i) {
        ++cache.clock;
        if (const auto entry = cache.entries.find(keys[i]);
            entry != cache.entries.end() && entry->second.len == logs[i].len &&
            entry->second.modified == logs[i].modified) {
            entry->second.last_used = cache.clock;
            logs[i].extract = entry->second.extract;
        }
    }
    return cache.folder.has_value();
}

// The cache files of the logs memory did not answer, in the folder open as `folder_fd`.
void find_in_files(ExtractCache& cache, bool codex, std::span<CachedLookup> logs, std::int32_t zone,
                   LogReadWorkspace& workspace, int folder_fd) {
    // The files are read and checked without the lock so that scans of other logs go on; a file
    // being replaced at the same time is read either whole before or whole after the rename.
    bool found = false;
    std::vector<bool> from_file(logs.size(), false);
    for (std::size_t i = 0; i < logs.size(); ++i) {
        if (logs[i].extract) {
            continue;
        }
        std::string& text = workspace.file_text();
        const bool read =
            read_extract_file(folder_fd, extract_file_name(codex, *logs[i].path), text);
        auto stored = read ? read_stored_extract_padded(
                                 std::string_view(text).substr(0, text.size() - kJsonPadding),
                                 logs[i].len, logs[i].modified, zone, workspace)
                           : std::nullopt;
        workspace.trim();
        if (stored) {
            hash_extract_keys(*stored);
            logs[i].extract = std::make_shared<const LogExtract>(std::move(*stored));
            from_file[i] = true;
            found = true;
        }
    }
    if (!found) {
        return;
    }
    std::lock_guard lock(cache.mutex);
    for (std::size_t i = 0; i < logs.size(); ++i) {
        if (from_file[i]) {
            remember_extract(cache, codex, *logs[i].path, logs[i].len, logs[i].modified,
                             logs[i].extract);
        }
    }
}

} // namespace

UniqueFd open_extract_folder(ExtractCache& cache) {
    std::optional<std::filesystem::path> folder;
    {
        std::lock_guard lock(cache.mutex);
        folder = cache.folder;
    }
    if (!folder) {
        return {};
    }
    return open_retrying(folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void find_cached_extracts(ExtractCache& cache, bool codex, std::span<CachedLookup> logs,
                          std::int32_t zone, LogReadWorkspace& workspace, int folder_fd) {
    if (find_in_memory(cache, codex, logs) && folder_fd >= 0) {
        find_in_files(cache, codex, logs, zone, workspace, folder_fd);
    }
}

void write_extract_file(const std::optional<std::filesystem::path>& folder, bool codex,
                        const std::filesystem::path& path, std::uint64_t len, FileTime modified,
                        const LogExtract& extract, std::int32_t zone) {
    if (!folder) {
        return;
    }
    const auto text = write_stored_extract(extract, len, modified, zone);
    if (!text || text->size() > kMaxExtractFileBytes) {
        return;
    }
    const auto target = extract_file_path(*folder, codex, path);
    const auto temporary = atomic_write_temp_path(target);
    // Exclusive: a temporary file of this process that already exists belongs to a write in
    // progress (or one that died); it is left alone and this write is skipped.
    UniqueFd file = open_retrying(temporary.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (!file) {
        return;
    }
    const bool written = write_all(file.get(), *text).has_value();
    file.reset();
    if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
    }
}

SharedExtract read_and_keep_log_extract(bool codex, const std::filesystem::path& path,
                                        std::uint64_t len, FileTime modified, UniqueFd fd,
                                        ExtractCache& cache, std::uint64_t& budget,
                                        std::int64_t now_ms, LogReadWorkspace& workspace) {
    const std::int32_t zone = local_utc_offset_seconds(now_ms);
    auto read = read_log_extract(codex, path, len, fd.get(), budget, now_ms, workspace);
    budget -= std::min(budget, read.bytes_read);
    if (read.extract->reusable) {
        std::optional<std::filesystem::path> folder;
        {
            std::lock_guard lock(cache.mutex);
            folder = cache.folder;
        }
        // Written without the lock: other scans' lookups go on meanwhile, and readers see the
        // old file or the new one, never a part.
        write_extract_file(folder, codex, path, len, modified, *read.extract, zone);
        std::lock_guard lock(cache.mutex);
        remember_extract(cache, codex, path, len, modified, read.extract);
    }
    return read.extract;
}

} // namespace tessaline
