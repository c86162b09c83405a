#include "history/log_walk.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <thread>

namespace tessaline {

namespace {

bool is_candidate_name(std::string_view name, const std::filesystem::path& path) {
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos && dot != 0 && name.substr(dot + 1) == "jsonl") {
        return true;
    }
    return path.native().ends_with(".jsonl.zst");
}

// Lists the open `folder`. What becomes of a subfolder is the walk's: walk.folder(dir_fd, name,
// path, depth). Before a candidate file is looked at, walk.take_file() says whether it may be
// (false stops the listing of this folder); candidates modified since the cutoff go to
// walk.found(file).
template <class Walk>
void list_folder(UniqueFd open_folder, const std::filesystem::path& folder, unsigned depth,
                 FileTime cutoff, Walk& walk, bool& partial) {
    const int dir_fd = open_folder.get();
    const FolderListing listing = list_open_folder(std::move(open_folder));
    if (!listing) {
        partial = true;
        return;
    }
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(listing.get());
        if (entry == nullptr) {
            if (errno != 0) {
                partial = true;
            }
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info {};
            if (::fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                partial = true;
                continue;
            }
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_LNK;
        }
        if (type == DT_DIR) {
            walk.folder(dir_fd, entry->d_name, folder / entry->d_name, depth + 1);
            continue;
        }
        if (type != DT_REG) {
            continue; // links, sockets, other files
        }
        std::filesystem::path path = folder / entry->d_name;
        if (!is_candidate_name(name, path)) {
            continue;
        }
        if (!walk.take_file()) {
            break;
        }
        struct stat info {};
        if (::fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            partial = true;
            continue;
        }
        const FileTime modified = file_time(info.st_mtim);
        if (time_before(modified, cutoff)) {
            continue;
        }
        if (!S_ISREG(info.st_mode)) {
            partial = true; // replaced since the listing; it could not be read either
            continue;
        }
        walk.found(LogFile{modified, std::move(path), static_cast<std::uint64_t>(info.st_size)});
    }
}

// O_NOFOLLOW: a folder swapped for a link since the listing is not followed.
constexpr int kSubfolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// A root's own link is followed.
constexpr int kRootFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The walk in listing order, depth first, on the calling thread.
struct OrderedWalk {
    LogQueue& queue;
    WalkLimits& limits;
    bool& partial;

    void folder(int dir_fd, const char* name, const std::filesystem::path& path, unsigned depth) {
        if (limits.folders_read >= limits.max_folders || depth > limits.max_depth) {
            partial = true;
            return;
        }
        UniqueFd child = open_at_retrying(dir_fd, name, kSubfolderFlags);
        ++limits.folders_read;
        if (!child) {
            partial = true;
            return;
        }
        list_folder(std::move(child), path, depth, limits.cutoff, *this, partial);
    }

    bool take_file() {
        if (limits.files_seen >= limits.max_files) {
            partial = true;
            return false;
        }
        ++limits.files_seen;
        return true;
    }

    void found(LogFile file) {
        queue.push(std::move(file));
        if (queue.size() > limits.max_kept) {
            queue.pop();
            partial = true;
        }
    }
};

// The same walk with folders shared out over threads. Below the folder and file limits it
// finds what the ordered walk finds, whatever the order: candidates, failures, folders too
// deep. Which folders and files come first decides what the limits cut, so a walk that
// reaches one gives up, and the scan walks again in order.
class SharedWalk {
public:
    explicit SharedWalk(const WalkLimits& limits) : limits_(limits) {}
    SharedWalk(const SharedWalk&) = delete;
    SharedWalk& operator=(const SharedWalk&) = delete;

    // The candidates newest first, or none when a limit was reached.
    std::optional<std::vector<LogFile>> run(const std::vector<std::filesystem::path>& roots,
                                            unsigned threads, bool& partial) {
        std::vector<Lister> listers(std::max(1U, threads), Lister{*this, {}, false});
        for (const auto& root : roots) {
            listers[0].open(AT_FDCWD, root.c_str(), root, 0, kRootFlags);
        }
        {
            std::vector<std::thread> helpers;
            helpers.reserve(listers.size());
            for (std::size_t i = 1; i < listers.size(); ++i) {
                try {
                    helpers.emplace_back([this, &lister = listers[i]] { work(lister); });
                } catch (...) {
                    break; // fewer threads list the folders
                }
            }
            work(listers[0]);
            for (auto& helper : helpers) {
                helper.join();
            }
        }
        tasks_.clear(); // folders left when the walk gave up
        if (gave_up_) {
            return std::nullopt;
        }
        std::vector<LogFile> files;
        for (auto& lister : listers) {
            partial = partial || lister.partial;
            files.insert(files.end(), std::make_move_iterator(lister.files.begin()),
                         std::make_move_iterator(lister.files.end()));
        }
        std::sort(files.begin(), files.end(),
                  [](const LogFile& a, const LogFile& b) { return log_file_older(b, a); });
        if (files.size() > limits_.max_kept) {
            files.resize(limits_.max_kept);
            partial = true;
        }
        return files;
    }

private:
    struct Task {
        UniqueFd fd;
        std::filesystem::path path;
        unsigned depth;
    };

    // One thread's part: what it found and whether something failed.
    struct Lister {
        SharedWalk& walk;
        std::vector<LogFile> files;
        bool partial = false;

        void folder(int dir_fd, const char* name, const std::filesystem::path& path,
                    unsigned depth) {
            open(dir_fd, name, path, depth, kSubfolderFlags);
        }

        void open(int dir_fd, const char* name, const std::filesystem::path& path, unsigned depth,
                  int flags) {
            if (walk.gave_up_.load(std::memory_order_relaxed)) {
                return;
            }
            if (depth > walk.limits_.max_depth) {
                partial = true;
                return;
            }
            if (walk.folders_.fetch_add(1) >= walk.limits_.max_folders) {
                walk.give_up();
                return;
            }
            UniqueFd child = open_at_retrying(dir_fd, name, flags);
            if (!child) {
                partial = true;
                return;
            }
            // Folders are handed to idle threads; past a few waiting ones this thread lists
            // them itself, which bounds the folders held open.
            std::unique_lock lock(walk.mutex_);
            if (walk.tasks_.size() < kMaxWaitingFolders && !walk.gave_up_) {
                walk.tasks_.push_back({std::move(child), path, depth});
                lock.unlock();
                walk.more_.notify_one();
                return;
            }
            lock.unlock();
            list_folder(std::move(child), path, depth, walk.limits_.cutoff, *this, partial);
        }

        bool take_file() {
            if (walk.gave_up_.load(std::memory_order_relaxed)) {
                return false;
            }
            if (walk.files_.fetch_add(1) >= walk.limits_.max_files) {
                walk.give_up();
                return false;
            }
            return true;
        }

        void found(LogFile file) { files.push_back(std::move(file)); }
    };

    void work(Lister& lister) noexcept {
        std::unique_lock lock(mutex_);
        while (true) {
            more_.wait(lock, [&] { return !tasks_.empty() || busy_ == 0 || gave_up_; });
            if (tasks_.empty() || gave_up_) {
                more_.notify_all();
                return;
            }
            Task task = std::move(tasks_.back());
            tasks_.pop_back();
            ++busy_;
            lock.unlock();
            try {
                list_folder(std::move(task.fd), task.path, task.depth, limits_.cutoff, lister,
                            lister.partial);
            } catch (...) {
                give_up(); // the ordered walk tries again
            }
            lock.lock();
            --busy_;
        }
    }

    void give_up() {
        std::lock_guard lock(mutex_);
        gave_up_ = true;
        more_.notify_all();
    }

    static constexpr std::size_t kMaxWaitingFolders = 64;

    const WalkLimits& limits_;
    std::atomic<std::uint64_t> folders_{0};
    std::atomic<std::uint64_t> files_{0};
    std::mutex mutex_;
    std::condition_variable more_;
    std::vector<Task> tasks_;
    std::size_t busy_ = 0;
    std::atomic<bool> gave_up_{false};
};

} // namespace

FileTime file_time(const struct timespec& time) {
    return {static_cast<std::int64_t>(time.tv_sec), static_cast<std::uint32_t>(time.tv_nsec)};
}

bool time_before(FileTime a, FileTime b) {
    return a.secs < b.secs || (a.secs == b.secs && a.nanos < b.nanos);
}

FolderListing list_open_folder(UniqueFd folder) {
    if (!folder) {
        return nullptr;
    }
    FolderListing listing(::fdopendir(folder.get()));
    if (listing) {
        (void)folder.release(); // closed with the listing
    }
    return listing;
}

bool log_file_older(const LogFile& a, const LogFile& b) {
    if (a.modified != b.modified) {
        return time_before(a.modified, b.modified);
    }
    return a.path.compare(b.path) < 0;
}

void collect_log_files(const std::filesystem::path& folder, unsigned depth, LogQueue& queue,
                       WalkLimits& limits, bool& partial) {
    if (limits.folders_read >= limits.max_folders || depth > limits.max_depth) {
        partial = true;
        return;
    }
    ++limits.folders_read;
    UniqueFd fd = open_retrying(folder.c_str(), kRootFlags);
    if (!fd) {
        partial = true;
        return;
    }
    OrderedWalk walk{queue, limits, partial};
    list_folder(std::move(fd), folder, depth, limits.cutoff, walk, partial);
}

std::optional<std::vector<LogFile>>
collect_log_files_shared(const std::vector<std::filesystem::path>& roots, const WalkLimits& limits,
                         unsigned threads, bool& partial) {
    bool found_partial = false;
    auto files = SharedWalk(limits).run(roots, threads, found_partial);
    if (files) {
        partial = partial || found_partial;
    }
    return files;
}

} // namespace tessaline
