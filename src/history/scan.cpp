#include "history/scan.h"

#include "history/pricing.h"
#include "history/record_merge.h"
#include "history/totals.h"
#include "support/unique_fd.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <numeric>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tessaline {

namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;
// One scan counts at most this much of file sizes (also of files served from a cache); the
// bytes it takes from the logs have their own budget (ScanOptions::read_budget).
constexpr std::uint64_t kScanBytes = 8ULL * 1024 * 1024 * 1024;

// The extract folder after a scan: at most this many cache files and bytes.
constexpr std::size_t kPruneReadEntries = 20'000;
constexpr std::size_t kPruneKeepFiles = 10'000;
constexpr std::uint64_t kPruneKeepBytes = 256ULL * 1024 * 1024;

// See prepare_thread_heaps.
constexpr int kThreadHeapPad = 8 * 1024 * 1024;

FileTime file_time(const struct timespec& time) {
    return {static_cast<std::int64_t>(time.tv_sec), static_cast<std::uint32_t>(time.tv_nsec)};
}

bool time_before(FileTime a, FileTime b) {
    return a.secs < b.secs || (a.secs == b.secs && a.nanos < b.nanos);
}

FileTime cutoff_time(std::int64_t now_ms, std::uint32_t days) {
    const std::int64_t now_secs = now_ms >= 0 ? now_ms / 1000 : -((-now_ms + 999) / 1000);
    const auto nanos = static_cast<std::uint32_t>((now_ms - now_secs * 1000) * 1'000'000);
    const std::int64_t span = (static_cast<std::int64_t>(days) + 1) * kSecondsPerDay;
    if (now_secs < span) {
        return {0, 0};
    }
    return {now_secs - span, nanos};
}

struct CloseListing {
    void operator()(DIR* listing) const { ::closedir(listing); }
};
using FolderListing = std::unique_ptr<DIR, CloseListing>;

// A listing of the open `folder`, which it takes over; none when that fails.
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

// ---- Reading the files ----------------------------------------------------------------------

struct ScanContext {
    bool codex;
    ExtractCache& cache;
    std::int64_t now_ms;
    std::int32_t zone;
    const ScanOptions& options;
    RecordMerge& merger;
    bool& partial;
    std::uint64_t size_left = kScanBytes;
    std::uint64_t read_left = 0;
    // Whether the scan wrote (or tried to write) a cache file.
    bool wrote = false;
    // The extract folder, opened once for all look-ups; negative without one.
    int folder_fd = -1;
};

void read_files_in_order(const std::vector<LogFile>& files, ScanContext& scan) {
    LogReadWorkspace workspace(scan.options.line_options);
    const auto take_size = [&scan](std::uint64_t size) {
        if (size > scan.size_left) {
            scan.partial = true;
            return false;
        }
        scan.size_left -= size;
        return true;
    };
    for (const auto& file : files) {
        // A log whose extract matches what the walk's stat said is not opened.
        CachedLookup lookup{&file.path, file.size, file.modified, nullptr};
        find_cached_extracts(scan.cache, scan.codex, std::span(&lookup, 1), scan.zone, workspace,
                             scan.folder_fd);
        if (lookup.extract) {
            if (take_size(file.size)) {
                scan.merger.add(std::move(lookup.extract));
            }
            continue;
        }
        auto opened = open_regular_file(file.path);
        if (!opened) {
            scan.partial = true;
            continue;
        }
        if (!take_size(opened->size)) {
            continue;
        }
        scan.wrote = true;
        // A log that changed since the walk may have an extract for what it is now.
        const bool changed = opened->size != file.size || opened->modified != file.modified;
        const auto load = changed ? load_log_extract : read_and_keep_log_extract;
        scan.merger.add(load(scan.codex, file.path, opened->size, opened->modified,
                             std::move(opened->fd), scan.cache, scan.read_left, scan.now_ms,
                             workspace));
    }
}

// A fresh extract whose cache file is still to be written.
struct ExtractWrite {
    std::filesystem::path path;
    std::uint64_t len;
    FileTime modified;
    SharedExtract extract;
};

// The machine's cores, shared out among the scans that run at once (the page asks for the
// Claude Code and the Codex history together): each may use its part, and a scan that is
// still reading takes more threads once another one is done.
class CoreShare {
public:
    static CoreShare& process() {
        static CoreShare share(std::max(1U, std::thread::hardware_concurrency()));
        return share;
    }

    // Counts a scan in for as long as it lives.
    class Member {
    public:
        explicit Member(CoreShare& share) : share_(share) { share_.scans_.fetch_add(1); }
        ~Member() { share_.scans_.fetch_sub(1); }
        Member(const Member&) = delete;
        Member& operator=(const Member&) = delete;

        // The threads this scan may use now, at most `most`.
        unsigned threads(unsigned most) const {
            const unsigned scans = std::max(1U, share_.scans_.load(std::memory_order_relaxed));
            return std::clamp(share_.cores_ / scans, 1U, std::max(1U, most));
        }

    private:
        CoreShare& share_;
    };

private:
    explicit CoreShare(unsigned cores) : cores_(cores) {}

    const unsigned cores_;
    std::atomic<unsigned> scans_{0};
};

// The same reading spread over several threads. Workers claim files largest first, so that no
// large log is left to read alone at the end, and open and extract them; the calling thread
// takes the results strictly in file order, reading itself the files no worker has claimed
// yet, and does everything that depends on that order: the two byte budgets, keeping the fresh
// extracts and merging the records. The cache files of the extracts the merge kept are listed
// for writing after the reply (see finish_extract_folder).
// Workers claim only files the read budget can still reach in file order, counting each file
// not yet read at its size; the merge reads the others itself with what is left, so the bytes
// read stay near the budget whatever the number of threads. A file whose read would have
// crossed the read budget in file order is read again with what was left, so the outcome
// equals the single-thread one.
class ParallelReader {
public:
    // `write_files`: whether the extracts read are to be written to the cache folder.
    ParallelReader(const std::vector<LogFile>& files, ScanContext& scan, bool write_files,
                   const CoreShare::Member& share)
        : files_(files), scan_(scan), share_(share), slots_(files.size()),
          main_workspace_(scan.options.line_options), write_files_(write_files) {
        order_.resize(files.size());
        std::iota(order_.begin(), order_.end(), std::size_t{0});
        std::stable_sort(order_.begin(), order_.end(), [&files](std::size_t a, std::size_t b) {
            return files[a].size > files[b].size;
        });
        charges_.reserve(files.size());
        for (const LogFile& file : files) {
            charges_.push_back(file.size);
        }
        find_reach();
    }

    // The cache files the scan leaves to write.
    std::vector<ExtractWrite> take_writes() { return std::move(writes_); }

    void run() {
        std::vector<std::thread> workers;
        // Stops and joins the workers on every way out, also when the merge throws (out of
        // resources).
        struct Stop {
            ParallelReader& reader;
            std::vector<std::thread>& workers;
            ~Stop() { reader.stop(workers); }
        } stop{*this, workers};
        // The calling thread counts as one of the scan's threads. A thread that cannot be
        // started leaves the files to the others.
        workers.reserve(std::max(1U, scan_.options.extract_threads));
        bool can_start = true;
        const auto add_workers = [&] {
            const std::size_t wanted = std::min<std::size_t>(
                share_.threads(scan_.options.extract_threads) - 1, files_.size());
            while (can_start && workers.size() < wanted && work_left()) {
                try {
                    workers.emplace_back([this] { work(); });
                } catch (...) {
                    can_start = false;
                }
            }
        };
        add_workers();
        for (std::size_t i = 0; i < files_.size(); ++i) {
            Slot& slot = wait_for(i);
            merge(files_[i], slot);
            slot.extract.reset();
            add_workers();
        }
    }

private:
    // A worker claims up to this many files at once, so that their memory look-ups share one
    // lock of the cache, as long as their logs stay within `kBatchBytes` together.
    static constexpr std::size_t kBatch = 8;
    static constexpr std::uint64_t kBatchBytes = 1024 * 1024;

    // A log whose extract was found is not opened: the walk's stat said what it was made for.
    // Otherwise the log was opened and read, and closed after its read: `device` and `inode`
    // say which file it was, should the merge have to read it again.
    struct Slot {
        bool found = false; // a file to count: its extract was found or its log opened
        std::uint64_t size = 0;
        FileTime modified;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        SharedExtract extract;
        bool from_cache = false;
        std::uint64_t bytes_read = 0;
    };

    // Whether a file is still to be claimed; a worker that finds none ends.
    bool work_left() {
        std::lock_guard lock(mutex_);
        skip_taken();
        for (std::size_t at = next_; at < order_.size(); ++at) {
            if (states_[order_[at]] == State::Free && order_[at] < reach_) {
                return true;
            }
        }
        return false;
    }

    // The first file in file order that the read budget cannot reach: the files before it,
    // counted at what they were charged or, not read yet, at their size, take it all. The
    // mutex is held.
    void find_reach() {
        std::uint64_t charged = 0;
        reach_ = 0;
        while (reach_ < charges_.size() && charged < scan_.options.read_budget) {
            charged += charges_[reach_++];
        }
        if (charged < scan_.options.read_budget) {
            reach_ = charges_.size();
        }
    }

    // Takes the result of file `index` (the mutex is held).
    void settle(std::size_t index, Slot&& result) {
        charges_[index] = result.from_cache ? 0 : result.bytes_read;
        slots_[index] = std::move(result);
        states_[index] = State::Done;
        find_reach();
    }

    // Moves past the files at the front of the claim order that are taken (the mutex is held).
    void skip_taken() {
        while (next_ < order_.size() && states_[order_[next_]] != State::Free) {
            ++next_;
        }
    }

    void stop(std::vector<std::thread>& workers) noexcept {
        {
            std::lock_guard lock(mutex_);
            next_ = order_.size(); // nothing more is claimed
        }
        for (auto& worker : workers) {
            worker.join();
        }
    }

    // The next files for a worker, in claim order, skipping those taken and those the read
    // budget does not reach (yet: it reaches further when files read turn out smaller or come
    // from a cache).
    std::size_t claim(std::array<std::size_t, kBatch>& batch) {
        std::size_t count = 0;
        std::uint64_t bytes = 0;
        skip_taken();
        for (std::size_t at = next_; at < order_.size() && count < kBatch; ++at) {
            const std::size_t index = order_[at];
            if (states_[index] != State::Free || index >= reach_) {
                continue;
            }
            const std::uint64_t size = files_[index].size;
            if (count > 0 && bytes + size > kBatchBytes) {
                break;
            }
            bytes += size;
            states_[index] = State::Claimed;
            batch[count++] = index;
        }
        return count;
    }

    enum class State : std::uint8_t { Free, Claimed, Done };

    void work() {
        std::optional<LogReadWorkspace> workspace;
        std::array<Slot, kBatch> results;
        try {
            workspace.emplace(scan_.options.line_options);
        } catch (...) {
            // Without its buffers this thread takes no files; the others and the merge do.
            return;
        }
        std::array<std::size_t, kBatch> batch{};
        std::unique_lock lock(mutex_);
        while (true) {
            const std::size_t count = claim(batch);
            if (count == 0) {
                return;
            }
            lock.unlock();
            extract(std::span(batch.data(), count), scan_.options.read_budget, *workspace, results);
            lock.lock();
            bool wake = false;
            for (std::size_t i = 0; i < count; ++i) {
                settle(batch[i], std::move(results[i]));
                wake = wake || batch[i] == waiting_for_;
            }
            if (wake) {
                ready_.notify_one();
            }
        }
    }

    // The files `indices` into `results`: looked up in the caches together by what the walk's
    // stat said, and the others opened and read from their logs with at most `budget` bytes
    // each. A file that fails here for want of memory is left out like one that cannot be
    // opened.
    void extract(std::span<const std::size_t> indices, std::uint64_t budget,
                 LogReadWorkspace& workspace, std::span<Slot> results) noexcept {
        std::array<CachedLookup, kBatch> lookups;
        for (std::size_t i = 0; i < indices.size(); ++i) {
            const LogFile& file = files_[indices[i]];
            results[i] = Slot{};
            lookups[i] = {&file.path, file.size, file.modified, nullptr};
        }
        try {
            find_cached_extracts(scan_.cache, scan_.codex,
                                 std::span(lookups.data(), indices.size()), scan_.zone, workspace,
                                 scan_.folder_fd);
        } catch (...) {
            // Without memory for the look-ups the logs are read, as far as memory allows.
        }
        for (std::size_t i = 0; i < indices.size(); ++i) {
            const LogFile& file = files_[indices[i]];
            Slot& result = results[i];
            result.extract = std::move(lookups[i].extract);
            if (result.extract) {
                result.found = true;
                result.from_cache = true;
                result.size = file.size;
                result.modified = file.modified;
                continue;
            }
            const std::optional<OpenedFile> log = open_regular_file(file.path);
            if (!log) {
                continue;
            }
            result.found = true;
            result.size = log->size;
            result.modified = log->modified;
            result.device = log->device;
            result.inode = log->inode;
            try {
                auto read = read_log_extract(scan_.codex, file.path, log->size, log->fd.get(),
                                             budget, scan_.now_ms, workspace);
                result.extract = std::move(read.extract);
                result.bytes_read = read.bytes_read;
            } catch (...) {
                result = Slot{};
            }
        }
    }

    // The result of file `index`: a worker's, or the merge's own when no worker claimed the
    // file yet, read with what is left of the budget now that every file before it is counted.
    Slot& wait_for(std::size_t index) {
        std::unique_lock lock(mutex_);
        if (states_[index] == State::Free) {
            states_[index] = State::Claimed;
            lock.unlock();
            const std::size_t indices[] = {index};
            Slot result;
            extract(indices, scan_.read_left, main_workspace_, std::span(&result, 1));
            lock.lock();
            settle(index, std::move(result));
            return slots_[index];
        }
        waiting_for_ = index;
        ready_.wait(lock, [&] { return states_[index] == State::Done; });
        waiting_for_ = kNobody;
        return slots_[index];
    }

    void merge(const LogFile& file, Slot& slot) {
        if (!slot.found) {
            scan_.partial = true;
            return;
        }
        if (slot.size > scan_.size_left) {
            scan_.partial = true;
            return;
        }
        scan_.size_left -= slot.size;
        SharedExtract extract = slot.extract;
        if (!slot.from_cache) {
            if (slot.bytes_read > scan_.read_left) {
                // Only more than the whole read budget of logs gets here: the file is read
                // again with what is left, if it is still the file that was read.
                const std::optional<OpenedFile> log = open_regular_file(file.path);
                if (!log || log->device != slot.device || log->inode != slot.inode ||
                    log->size != slot.size || log->modified != slot.modified) {
                    scan_.partial = true;
                    scan_.read_left = 0;
                    return;
                }
                auto again = read_log_extract(scan_.codex, file.path, slot.size, log->fd.get(),
                                              scan_.read_left, scan_.now_ms, main_workspace_);
                extract = std::move(again.extract);
                scan_.read_left -= std::min(scan_.read_left, again.bytes_read);
            } else {
                scan_.read_left -= slot.bytes_read;
            }
            if (extract->reusable) {
                {
                    std::lock_guard lock(scan_.cache.mutex);
                    remember_extract(scan_.cache, scan_.codex, file.path, slot.size, slot.modified,
                                     extract);
                }
                if (write_files_) {
                    scan_.wrote = true;
                    writes_.push_back({file.path, slot.size, slot.modified, extract});
                }
            }
        }
        scan_.merger.add(std::move(extract));
    }

    static constexpr std::size_t kNobody = static_cast<std::size_t>(-1);

    const std::vector<LogFile>& files_;
    ScanContext& scan_;
    const CoreShare::Member& share_;
    // File indices in the order workers claim them: largest first.
    std::vector<std::size_t> order_;
    std::vector<Slot> slots_;
    LogReadWorkspace main_workspace_;
    // Only the merge touches these.
    bool write_files_ = false;
    std::vector<ExtractWrite> writes_;
    // Guarded by the mutex.
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<State> states_ = std::vector<State>(files_.size(), State::Free);
    // What each file takes of the read budget: its size until it is read, then what was read
    // (nothing from a cache). Files from `reach_` on are left to the merge.
    std::vector<std::uint64_t> charges_;
    std::size_t reach_ = 0;
    std::size_t next_ = 0;
    std::size_t waiting_for_ = kNobody;
};

// ---- The reply ------------------------------------------------------------------------------

std::vector<ModelTotal> model_list(const HistoryAggregate& aggregate) {
    std::vector<ModelTotal> models;
    models.reserve(aggregate.models.size());
    for (const ModelTally& model : aggregate.models) {
        if (model.counted) {
            models.push_back({model.name, model.total});
        }
    }
    std::sort(models.begin(), models.end(), [](const ModelTotal& a, const ModelTotal& b) {
        if (a.total_tokens != b.total_tokens) {
            return a.total_tokens > b.total_tokens;
        }
        return a.name < b.name;
    });
    return models;
}

std::vector<HistoryDay> day_list(const HistoryAggregate& aggregate,
                                 const std::optional<LocalDate>& coverage_start) {
    std::vector<HistoryDay> days;
    days.reserve(aggregate.days.size());
    for (const auto& [date, totals] : aggregate.days) {
        HistoryDay day;
        day.date = format_local_date(date);
        day.input_tokens = totals.input;
        day.cached_input_tokens = totals.cached_input;
        day.cache_write_tokens = totals.cache_write;
        day.output_tokens = totals.output;
        day.total_tokens = totals.total;
        for (const auto& [name, tokens] : totals.unpriced_models) {
            day.unpriced_tokens += tokens;
        }
        // Before the first day with tokens the value is unknown rather than zero; a day whose
        // every token was unpriced has no value either.
        if (coverage_start && date >= *coverage_start &&
            (totals.total == 0 || totals.total > day.unpriced_tokens)) {
            day.estimated_cost_usd = totals.cost_usd;
        }
        day.unpriced_models = totals.unpriced_models;
        days.push_back(std::move(day));
    }
    return days;
}

// glibc gives each thread a heap of its own and grows it a page at a time, with one mprotect
// call per step, each serialised with the other threads' page faults on the process's
// address-space lock: the reader threads of a first scan made thousands of them, a fifth of a
// warm scan's time. A larger top pad makes new heaps start with room for a scan's extracts.
// Room that is never touched is address space only; the cost is that up to the pad of freed
// memory stays with each heap instead of going back at once. Set once, before the first
// threads of the first scan that uses them.
void prepare_thread_heaps() {
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] { ::mallopt(M_TOP_PAD, kThreadHeapPad); });
#endif
}

// Writing the scan's new cache files and trimming the folder change nothing in the reply, so
// with threads to spare they run on after it. Such jobs run one after the other: each first
// waits for the one before, and the end of the cache waits for the last. Failures there are of
// no consequence: a cache file that is not written costs a read of its log next time.
void finish_extract_folder(ExtractCache& cache, const std::filesystem::path& folder, bool codex,
                           std::int32_t zone, std::vector<ExtractWrite> writes,
                           bool in_background) {
    struct Job {
        std::filesystem::path folder;
        bool codex;
        std::int32_t zone;
        std::vector<ExtractWrite> writes;

        void run() noexcept {
            for (const auto& write : writes) {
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
    if (previous->joinable()) {
        previous->join();
    }
    job->run();
}

} // namespace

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

void prune_extract_folder(const std::filesystem::path& folder) {
    UniqueFd open_folder = open_retrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = open_folder.get();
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

UsageHistory scan_history_logs(CoreProvider provider,
                               const std::vector<std::filesystem::path>& roots, LocalDate today,
                               std::uint32_t days, const std::shared_ptr<ExtractCache>& extracts,
                               const Clock& clock, const ScanOptions& options) {
    const bool codex = provider == CoreProvider::Codex;
    HistoryAggregate aggregate;
    aggregate.claude = provider == CoreProvider::Claude;
    aggregate.days = DayWindow(today, days);

    const std::int64_t now_ms = clock.now_ms();
    WalkLimits limits;
    limits.cutoff = cutoff_time(now_ms, days);
    bool available = false;
    bool partial = false;
    std::vector<std::filesystem::path> folders;
    for (const auto& root : roots) {
        struct stat info {};
        if (::stat(root.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            available = true;
            folders.push_back(root);
        }
    }
    // The threads the scan may use now; more once other scans are done.
    const CoreShare::Member share(CoreShare::process());
    const unsigned threads = share.threads(options.extract_threads);
    // Files are read newest first, so that the budgets, should they run out, cut off the oldest
    // data.
    std::optional<std::vector<LogFile>> found;
    if (options.extract_threads > 1) {
        prepare_thread_heaps();
    }
    if (threads > 1) {
        found = collect_log_files_shared(folders, limits, threads, partial);
    }
    if (!found) {
        LogQueue queue;
        for (const auto& folder : folders) {
            collect_log_files(folder, 0, queue, limits, partial);
        }
        found.emplace();
        found->reserve(queue.size());
        while (!queue.empty()) {
            found->push_back(queue.top());
            queue.pop();
        }
        // The queue gives the oldest first.
        std::reverse(found->begin(), found->end());
    }
    const std::vector<LogFile>& files = *found;

    const std::int32_t zone = local_utc_offset_seconds(now_ms);
    {
        std::lock_guard lock(extracts->mutex);
        if (extracts->zone && *extracts->zone != zone) {
            extracts->entries.clear();
            extracts->total_records = 0;
        }
        extracts->zone = zone;
    }

    const bool threaded = options.extract_threads > 1 && files.size() > 1;
    // The merge's shards run beside the readers on the same cores: half as many as the scan's
    // threads keep them from crowding the readers out.
    RecordMerge merger(aggregate, threaded ? (threads + 1) / 2 : 1);
    ScanContext scan{codex, *extracts, now_ms, zone, options, merger, partial};
    scan.read_left = options.read_budget;
    const UniqueFd folder_fd = open_extract_folder(*extracts);
    scan.folder_fd = folder_fd.get();
    std::optional<std::filesystem::path> folder;
    {
        std::lock_guard lock(extracts->mutex);
        folder = extracts->folder;
    }
    std::vector<ExtractWrite> writes;
    if (threaded) {
        ParallelReader reader(files, scan, folder.has_value(), share);
        reader.run();
        writes = reader.take_writes();
    } else {
        read_files_in_order(files, scan);
    }

    // The folder grows only by what scans write: it is trimmed after a scan that wrote to it,
    // and once per process for what an earlier one may have left.
    bool trim = false;
    {
        std::lock_guard lock(extracts->mutex);
        if (scan.wrote || !extracts->trimmed) {
            trim = true;
            extracts->trimmed = true;
        }
    }
    // (A scan that leaves files to write has written: `trim` is set then.)
    if (folder && trim) {
        finish_extract_folder(*extracts, *folder, codex, zone, std::move(writes),
                              options.extract_threads > 1);
    }

    merger.finish();

    std::optional<LocalDate> coverage_start;
    for (const auto& [date, totals] : aggregate.days) {
        if (totals.total > 0) {
            coverage_start = date;
            break;
        }
    }

    UsageHistory history;
    history.rate_table_date = std::string(RATE_TABLE_DATE);
    history.period_days = static_cast<std::uint32_t>(aggregate.days.size());
    history.available = available;
    history.partial = partial || aggregate.partial;
    history.record_count = aggregate.record_count;
    history.today = format_local_date(today);
    if (coverage_start) {
        history.coverage_start = format_local_date(*coverage_start);
    }
    history.days = day_list(aggregate, coverage_start);
    history.models = model_list(aggregate);
    history.scanned_at = clock.now_ms();
    return history;
}

} // namespace tessaline
