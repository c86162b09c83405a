/*
 * Writes the extracts handed over by a scan to their cache files, then deletes the oldest cache
 * files until the folder is back within its bounds. Both steps form one job, run either in the
 * calling thread or in a thread kept in the cache's `trimming` member. Each background job first
 * joins the one before it, so they run in order and the cache's destructor has only the last one
 * to join.
 */
#include "history/extract_folder.h"

#include "history/log_walk.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tessaline {

namespace {

// The extract folder after a scan: at most this many cache files and bytes.
constexpr std::size_t kPruneReadEntries = 20'000;
constexpr std::size_t kPruneKeepFiles = 10'000;
constexpr std::uint64_t kPruneKeepBytes = 256ULL * 1024 * 1024;

} // namespace

void finish_extract_folder(ExtractCache& cache, const std::filesystem::path& folder, bool codex,
                           std::int32_t zone, std::vector<ExtractWrite> writes,
                           bool in_background) {
    // Owns its folder path and the list of writes, since a background run goes on after the
    // function that made it has returned.
    struct Job {
        std::filesystem::path folder;
        bool codex;
        std::int32_t zone;
        std::vector<ExtractWrite> writes;

        void run() noexcept {
            for (const auto& write : writes) {
                // Caught per write, so one failure does not cost the remaining files; an exception
                // leaving this noexcept function would end the program.
                try {
                    write_extract_file(folder, codex, write.path, write.len, write.modified,
                                       *write.extract, zone);
                } catch (...) {
                }
            }
            try {
                prune_extract_folder(folder);
            } catch (...) {
            }
        }
    };
    auto job = std::make_shared<Job>(Job{folder, codex, zone, std::move(writes)});
    if (!in_background) {
        job->run();
        return;
    }
    std::shared_ptr<std::thread> previous;
    {
        std::lock_guard lock(cache.mutex);
        // Assigning to a std::thread that is still joinable terminates the program, so the old
        // handle is moved out first. Sharing it keeps it reachable below when the new thread
        // cannot be started.
        previous = std::make_shared<std::thread>(std::move(cache.trimming));
        try {
            cache.trimming = std::thread([previous, job]() noexcept {
                if (previous->joinable()) {
                    previous->join();
                }
                job->run();
            });
            return;
        } catch (...) {
            // No thread to spare: the job runs here.
        }
    }
    // Reached only when no thread could be started. The mutex is released by now, so other scans
    // are not held up by this wait.
    if (previous->joinable()) {
        previous->join();
    }
    job->run();
}

void prune_extract_folder(const std::filesystem::path& folder) {
    UniqueFd open_folder = open_retrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = open_folder.get();
    // The listing takes over the descriptor, while `fd` keeps its number for the calls below;
    // `listing` must therefore outlive them.
    const FolderListing listing = list_open_folder(std::move(open_folder));
    if (!listing) {
        return;
    }
    struct CacheFile {
        FileTime modified;
        std::uint64_t size;
        std::string name;
    };
    std::vector<CacheFile> files;
    // Entries past this limit are neither counted nor deleted in this pass.
    for (std::size_t read = 0; read < kPruneReadEntries;) {
        const dirent* entry = ::readdir(listing.get());
        if (entry == nullptr) {
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        ++read;
        // 64 hex digits plus the five characters of ".json" make 69; the length test comes first
        // so that `begin() + 64` stays inside the name.
        if (name.size() != 69 || !name.ends_with(".json") ||
            !std::all_of(name.begin(), name.begin() + 64,
                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
            continue;
        }
        struct stat info {};
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode)) {
            continue;
        }
        files.push_back(
            {file_time(info.st_mtim), static_cast<std::uint64_t>(info.st_size), std::string(name)});
    }
    std::stable_sort(files.begin(), files.end(), [](const CacheFile& a, const CacheFile& b) {
        return time_before(a.modified, b.modified);
    });
    std::size_t count = files.size();
    std::uint64_t size = 0;
    for (const auto& file : files) {
        size += file.size;
    }
    for (const auto& file : files) {
        // Both bounds must hold: with 10,003 small files, the three oldest go.
        if (count <= kPruneKeepFiles && size <= kPruneKeepBytes) {
            break;
        }
        // Another scan may have deleted it already; then the counts stay as they are.
        if (::unlinkat(fd, file.name.c_str(), 0) == 0) {
            --count;
            size -= std::min(size, file.size);
        }
    }
}

} // namespace tessaline
