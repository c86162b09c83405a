#include "history/ordered_reader.h"

#include <array>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <span>

namespace tessaline {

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
        if (opened->size != file.size || opened->modified != file.modified) {
            lookup = {&file.path, opened->size, opened->modified, nullptr};
            find_cached_extracts(scan.cache, scan.codex, std::span(&lookup, 1), scan.zone,
                                 workspace, scan.folder_fd);
            if (lookup.extract) {
                scan.merger.add(std::move(lookup.extract));
                continue;
            }
        }
        scan.merger.add(read_and_keep_log_extract(
            scan.codex, file.path, opened->size, opened->modified, std::move(opened->fd),
            scan.cache, scan.read_left, scan.now_ms, workspace));
    }
}

namespace {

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
            if (scan_.steps != nullptr) {
                scan_.steps->before_merge(i);
            }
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
        bool to_count = false; // its extract was found or its log opened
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

    // Moves `reach_` to the first file in file order that the read budget cannot reach: the
    // files before it, counted at what they were charged or, not read yet, at their size, take
    // it all. `charged_` is the sum of the charges before `reach_`. The mutex is held.
    void find_reach() {
        const std::uint64_t budget = scan_.options.read_budget;
        // A file read more than its size (it grew, or is compressed) draws the reach back.
        while (reach_ > 0 && charged_ - charges_[reach_ - 1] >= budget) {
            charged_ -= charges_[--reach_];
        }
        while (reach_ < charges_.size() && charged_ < budget) {
            charged_ += charges_[reach_++];
        }
    }

    // Takes the result of file `index` (the mutex is held).
    void settle(std::size_t index, Slot&& result) {
        const std::uint64_t charge = result.from_cache ? 0 : result.bytes_read;
        if (index < reach_) {
            charged_ = charged_ - charges_[index] + charge;
        }
        charges_[index] = charge;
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
            if (scan_.steps != nullptr) {
                lock.unlock();
                for (std::size_t i = 0; i < count; ++i) {
                    scan_.steps->worker_read(batch[i]);
                }
                lock.lock();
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
                result.to_count = true;
                result.from_cache = true;
                result.size = file.size;
                result.modified = file.modified;
                continue;
            }
            const std::optional<OpenedFile> log = open_regular_file(file.path);
            if (!log) {
                continue;
            }
            result.to_count = true;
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
        if (!slot.to_count) {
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
    std::uint64_t charged_ = 0;
    std::size_t next_ = 0;
    std::size_t waiting_for_ = kNobody;
};

} // namespace

std::vector<ExtractWrite> read_files_in_parallel(const std::vector<LogFile>& files,
                                                 ScanContext& scan, bool write_files,
                                                 const CoreShare::Member& share) {
    ParallelReader reader(files, scan, write_files, share);
    reader.run();
    return reader.take_writes();
}

} // namespace tessaline
