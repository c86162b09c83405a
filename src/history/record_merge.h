#pragma once

#include "history/extract_cache.h"
#include "history/totals.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaline {

// Merges the records of a scan's files, taken newest file first, and counts them into the
// scan's aggregate. What several files repeat is counted once: a Codex report at its first
// sight; a Claude Code message with the model and day of its first sight, the counts of its
// largest report and fast mode when any report had it. At most 100,000 Codex reports and
// 100,000 Claude Code messages are counted, the first ones seen; more mark the result partial.
//
// The de-duplication tables of a large profile outgrow the processor's caches, so with
// `shards` > 1 they are split by key over as many threads, each of which sees its keys in the
// files' order. The kept records are counted at the end in the order of their first sight,
// by day on the shard threads when no limit and no 2^53 bound can be reached, otherwise on the
// calling thread; the sums are thus the same to the last bit for any number of shards.
class RecordMerge {
public:
    RecordMerge(HistoryAggregate& aggregate, unsigned shards);
    ~RecordMerge();
    RecordMerge(const RecordMerge&) = delete;
    RecordMerge& operator=(const RecordMerge&) = delete;

    // The extract of the next file; a partial one makes the aggregate partial.
    void add(SharedExtract extract);
    // Waits for the shards and counts the kept records; once, after the last add.
    void finish();

    class Shard;

private:
    void work(std::size_t shard) noexcept;
    void stop() noexcept;
    void count_in_order(bool claude);
    void count_by_days();

    HistoryAggregate& aggregate_;
    std::vector<std::unique_ptr<Shard>> shards_;
    std::uint64_t next_sequence_ = 0;
    // Every extract added: the shards keep pointers to their records instead of copies, so
    // they live until the merge has counted (the memory cache holds most of them anyway).
    std::vector<SharedExtract> held_;

    // Extracts handed to the shard threads, in file order; one is let go once every shard is
    // past it.
    std::mutex mutex_;
    std::condition_variable more_;
    std::condition_variable room_;
    std::vector<std::pair<SharedExtract, std::uint64_t>> queue_;
    std::size_t published_ = 0;
    std::size_t released_ = 0;
    // How far each shard is, and what was published since the idle ones were last woken.
    std::vector<std::size_t> progress_;
    std::size_t woken_at_ = 0;
    std::size_t waiting_records_ = 0;
    std::size_t idle_ = 0;
    bool finished_ = false;
    std::exception_ptr failure_;
    // After merging, the shard threads wait to count a part of the days each, or to end.
    enum class Phase { Merge, Count, Exit };
    Phase phase_ = Phase::Merge;
    std::condition_variable phase_changed_;
    std::size_t drained_ = 0;
    std::size_t counted_ = 0;
    std::function<void(std::size_t)> count_part_;
    std::vector<std::thread> threads_;
};

} // namespace tessaline
