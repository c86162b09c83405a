// The reading of a scan's logs in file order, on one thread and spread over several: the two
// budgets cut off the oldest logs, and the outcome is the one-thread one however the threads
// share the files out.

#include "history/ordered_reader.h"

#include "fixtures/temp_dir.h"
#include "history/totals.h"
#include "history_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Holds the merge before log `held` until workers have read the logs `awaited`, so that the
// workers are sure to have their turn whatever the scheduler does, and notes every log a
// worker reads.
class WorkersReadFirst final : public ReadingSteps {
public:
    WorkersReadFirst(std::size_t held, std::vector<std::size_t> awaited)
        : held_(held), awaited_(std::move(awaited)) {}

    void worker_read(std::size_t index) override {
        std::lock_guard lock(mutex_);
        read_.push_back(index);
        ready_.notify_all();
    }

    void before_merge(std::size_t index) override {
        if (index != held_) {
            return;
        }
        std::unique_lock lock(mutex_);
        const bool all_read = ready_.wait_for(lock, std::chrono::seconds(60), [this] {
            return std::ranges::all_of(awaited_, [this](std::size_t awaited) {
                return std::ranges::find(read_, awaited) != read_.end();
            });
        });
        if (!all_read) {
            ADD_FAILURE() << "within 60 s workers read logs " << ::testing::PrintToString(read_)
                          << ", not all of " << ::testing::PrintToString(awaited_);
        }
    }

    // The logs workers read, in file order.
    std::vector<std::size_t> read() {
        std::lock_guard lock(mutex_);
        std::vector<std::size_t> read = read_;
        std::ranges::sort(read);
        return read;
    }

private:
    const std::size_t held_;
    const std::vector<std::size_t> awaited_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::size_t> read_;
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
        WorkersReadFirst steps(3, {3});
        EXPECT_EQ(read(threads, budget, kScanBytes, &steps), single);
    }
}

TEST_F(OrderedReader, WorkersReadOnlyTheLogsTheReadBudgetReachesInFileOrder) {
    // The budget runs out at the end of log 2: the logs after it are the merge's to look at,
    // with nothing left to read. Workers claim the largest logs first, which come after it, so
    // a budget counted in their order, or not at all, has them read those.
    add_logs({5, 6, 7, 8, 30, 30, 30, 30});
    const std::uint64_t budget = size_of(0, 3);
    const Outcome single = read(1, budget, kScanBytes);
    EXPECT_EQ(single, (Outcome{18, true}));
    for (const unsigned threads : {2U, 4U}) {
        SCOPED_TRACE(fmt::format("{} threads", threads));
        // The merge waits at the first log until workers have read what the budget reaches.
        WorkersReadFirst steps(0, {0, 1, 2});
        EXPECT_EQ(read(threads, budget, kScanBytes, &steps), single);
        EXPECT_EQ(steps.read(), (std::vector<std::size_t>{0, 1, 2}))
            << "the logs workers read, each once: those within the read budget in file order";
    }
}

} // namespace
} // namespace tessaline
