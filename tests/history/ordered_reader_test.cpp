// The reading of a scan's logs in file order, on one thread and spread over several: the two
// budgets cut off the oldest logs, and the outcome is the one-thread one however the threads
// share the files out.

#include "history/ordered_reader.h"

#include "fixtures/temp_dir.h"
#include "history/totals.h"
#include "history_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tessaline {
namespace {

using testing::claude_line;
using testing::kHourMs;
using testing::kNowMs;

// What one reading counted.
struct Outcome {
    std::uint64_t records = 0;
    bool partial = false;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
    *out << outcome.records << " records" << (outcome.partial ? ", partial" : "");
}

class OrderedReader : public testing::UtcTest {
protected:
    // Claude Code logs, newest first, of `records` records each.
    void add_logs(std::initializer_list<int> records) {
        for (const int count : records) {
            const std::size_t index = files_.size();
            std::string text;
            for (int j = 0; j < count; ++j) {
                text += claude_line(fmt::format("m{}-{}", index, j), "claude-sonnet-4-5",
                                    kNowMs - static_cast<std::int64_t>(index) * kHourMs - j * 1000);
            }
            const auto path = temp_.path() / fmt::format("{}.jsonl", index);
            testing::write_file(path, text);
            files_.push_back({FileTime{}, path, text.size()});
        }
    }

    std::uint64_t size_of(std::size_t first, std::size_t end) const {
        std::uint64_t size = 0;
        for (std::size_t i = first; i < end; ++i) {
            size += files_[i].size;
        }
        return size;
    }

    // Reads the logs with the budgets given: on the calling thread with `threads` 1, otherwise
    // spread over that many threads of a share of as many cores.
    Outcome read(unsigned threads, std::uint64_t read_budget, std::uint64_t size_bound,
                 ReadingSteps* steps = nullptr) const {
        HistoryAggregate aggregate;
        aggregate.claude = true;
        aggregate.days = DayWindow(local_date_of(kNowMs), 30);
        RecordMerge merger(aggregate, 1);
        ExtractCache cache(std::nullopt);
        ScanOptions options;
        options.extract_threads = threads;
        options.read_budget = read_budget;
        bool partial = false;
        ScanContext scan{false, cache, kNowMs, 0, options, merger, partial};
        scan.read_left = read_budget;
        scan.size_left = size_bound;
        scan.steps = steps;
        if (threads == 1) {
            read_files_in_order(files_, scan);
        } else {
            CoreShare cores(threads);
            const CoreShare::Member share(cores);
            read_files_in_parallel(files_, scan, false, share);
        }
        merger.finish();
        return {aggregate.record_count, partial || aggregate.partial};
    }

    testing::TempDir temp_;
    std::vector<LogFile> files_;
};

TEST_F(OrderedReader, TheSizeBoundTakesWholeLogsInFileOrderAndMarksTheRestLeftOut) {
    add_logs({5, 6, 7, 8, 9, 10});
    const std::uint64_t all = size_of(0, files_.size());
    struct Case {
        std::uint64_t size_bound;
        Outcome outcome;
    };
    const Case cases[] = {
        {all, {45, false}},
        {all - 1, {35, true}},
        {size_of(0, 3) + files_[3].size / 2, {18, true}},
        {files_[0].size - 1, {0, true}},
    };
    for (const auto& c : cases) {
        for (const unsigned threads : {1U, 2U, 4U}) {
            SCOPED_TRACE(fmt::format("bound {} of {}, {} threads", c.size_bound, all, threads));
            EXPECT_EQ(read(threads, kScanBytes, c.size_bound), c.outcome);
        }
    }
}

// Holds the merge before the log the read budget runs out in until a worker has read that log
// whole, so that the merge has to read it again with what is left of the budget.
class WorkerReadsFirst final : public ReadingSteps {
public:
    explicit WorkerReadsFirst(std::size_t edge) : edge_(edge) {}

    void worker_read(std::size_t index) override {
        if (index == edge_) {
            std::lock_guard lock(mutex_);
            read_ = true;
            ready_.notify_all();
        }
    }

    void before_merge(std::size_t index) override {
        if (index != edge_) {
            return;
        }
        std::unique_lock lock(mutex_);
        if (!ready_.wait_for(lock, std::chrono::seconds(60), [this] { return read_; })) {
            ADD_FAILURE() << "no worker read log " << edge_ << " within 60 s";
        }
    }

private:
    const std::size_t edge_;
    std::mutex mutex_;
    std::condition_variable ready_;
    bool read_ = false;
};

TEST_F(OrderedReader, ALogAWorkerReadPastTheReadBudgetIsReadAgainWithWhatIsLeft) {
    // The budget runs out halfway through log 3, the largest, which workers claim first.
    add_logs({5, 6, 7, 40, 8, 9});
    const std::uint64_t budget = size_of(0, 3) + files_[3].size / 2;
    const Outcome single = read(1, budget, kScanBytes);
    EXPECT_TRUE(single.partial);
    EXPECT_GT(single.records, 18U + 15U);
    EXPECT_LT(single.records, 18U + 25U);
    for (const unsigned threads : {2U, 4U}) {
        SCOPED_TRACE(fmt::format("{} threads", threads));
        WorkerReadsFirst steps(3);
        EXPECT_EQ(read(threads, budget, kScanBytes, &steps), single);
    }
}

// Notes the logs workers read.
class WorkerReads final : public ReadingSteps {
public:
    void worker_read(std::size_t index) override {
        std::lock_guard lock(mutex_);
        read_.push_back(index);
    }
    void before_merge(std::size_t) override {}

    std::vector<std::size_t> read() {
        std::lock_guard lock(mutex_);
        return read_;
    }

private:
    std::mutex mutex_;
    std::vector<std::size_t> read_;
};

TEST_F(OrderedReader, WorkersReadOnlyTheLogsTheReadBudgetReachesInFileOrder) {
    // The budget runs out at the end of log 2: the logs after it are the merge's to look at,
    // with nothing left to read.
    add_logs({5, 6, 7, 8, 30, 30, 30, 30});
    const std::uint64_t budget = size_of(0, 3);
    for (const unsigned threads : {2U, 4U}) {
        SCOPED_TRACE(fmt::format("{} threads", threads));
        WorkerReads steps;
        EXPECT_EQ(read(threads, budget, kScanBytes, &steps), read(1, budget, kScanBytes));
        for (const std::size_t index : steps.read()) {
            EXPECT_LT(index, 3U) << "a worker read log " << index << " beyond the read budget";
        }
    }
}

} // namespace
} // namespace tessaline
