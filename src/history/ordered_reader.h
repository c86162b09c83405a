#pragma once

#include "history/extract_cache.h"
#include "history/extract_folder.h"
#include "history/log_walk.h"
#include "history/record_merge.h"
#include "history/scan.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace tessaline {

// Reading a scan's logs in file order, newest first, so that the budgets, should they run out,
// cut off the oldest data: on the calling thread, or spread over several threads with the
// outcome of the one order.

// One scan counts at most this much of file sizes (also of files served from a cache); the
// bytes it takes from the logs have their own budget (ScanOptions::read_budget).
inline constexpr std::uint64_t kScanBytes = 8ULL * 1024 * 1024 * 1024;

// The steps of a parallel reading, told as they happen, so that a test can order the threads
// (the program sets none). Called without the reader's lock held.
class ReadingSteps {
public:
    virtual ~ReadingSteps() = default;
    // A worker has read file `index` (its result is settled).
    virtual void worker_read(std::size_t index) = 0;
    // The merge is about to take the result of file `index`, or read the file itself.
    virtual void before_merge(std::size_t index) = 0;
};

// What the reading of one scan works with and on.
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
    ReadingSteps* steps = nullptr;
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

    // A share of `cores` of its own (a test's, whatever the machine has).
    explicit CoreShare(unsigned cores) : cores_(std::max(1U, cores)) {}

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
    const unsigned cores_;
    std::atomic<unsigned> scans_{0};
};

// Reads `files` in order on the calling thread, into the scan's merger.
void read_files_in_order(const std::vector<LogFile>& files, ScanContext& scan);

// The same reading spread over the threads `share` gives the scan, with the same outcome.
// `write_files`: whether the extracts read are to be written to the cache folder; the cache
// files left to write are returned.
std::vector<ExtractWrite> read_files_in_parallel(const std::vector<LogFile>& files,
                                                 ScanContext& scan, bool write_files,
                                                 const CoreShare::Member& share);

} // namespace tessaline
