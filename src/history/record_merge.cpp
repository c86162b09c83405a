#include "history/record_merge.h"

#include "history/key_index.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tessaline {

namespace {

// Across the files of one scan, as within one file.
constexpr std::size_t kMaxCodexKeys = 100'000;
constexpr std::size_t kMaxClaudeMessages = 100'000;

// Shard threads are woken once this many files or records wait for them, and the files taken
// from the logs may run at most this far ahead of the slowest shard.
constexpr std::size_t kWakeFiles = 16;
constexpr std::size_t kWakeRecords = 2048;
constexpr std::size_t kMaxFilesAhead = 256;

constexpr std::uint32_t kNoModel = std::numeric_limits<std::uint32_t>::max();

// A record kept by a shard: a Codex report at its first sight, or a Claude Code message with
// its largest report so far. The record itself stays in its file's extract, which the merge
// holds until it has counted.
struct KeptRecord {
    std::uint64_t sequence; // place of the first sight among all records of the scan
    const UsageRecord* record;
    std::uint32_t model; // in the shard's model list
    std::uint32_t day;   // place in the window
    bool fast;

    const TokenCounts& tokens() const { return record->tokens; }
};

// A list that grows in blocks of doubling size and never moves what it holds: the lists of a
// shard reach tens of thousands of records, and copying them at every doubling cost more than
// filling them.
template <class T> class BlockList {
public:
    std::size_t size() const { return size_; }

    T& operator[](std::size_t index) {
        const auto [block, offset] = place(index);
        return blocks_[block][offset];
    }
    const T& operator[](std::size_t index) const {
        const auto [block, offset] = place(index);
        return blocks_[block][offset];
    }

    void push_back(const T& value) {
        const auto [block, offset] = place(size_);
        if (block == blocks_.size()) {
            blocks_.push_back(std::make_unique_for_overwrite<T[]>(kFirstBlock << block));
        }
        blocks_[block][offset] = value;
        ++size_;
    }

private:
    static constexpr std::size_t kFirstBlock = 1024;

    // Block b holds kFirstBlock << b values and starts at kFirstBlock * (2^b - 1).
    static std::pair<std::size_t, std::size_t> place(std::size_t index) {
        const std::size_t scaled = index / kFirstBlock + 1;
        const auto block = static_cast<std::size_t>(std::bit_width(scaled) - 1);
        return {block, index - kFirstBlock * ((std::size_t{1} << block) - 1)};
    }

    std::vector<std::unique_ptr<T[]>> blocks_;
    std::size_t size_ = 0;
};

} // namespace

class RecordMerge::Shard {
public:
    Shard(const DayWindow& days, bool claude_scan, unsigned index, unsigned count)
        : codex_parts(count), claude_parts(count), days_(days), claude_scan_(claude_scan),
          index_(index), count_(count) {}

    void add(const LogExtract& extract, std::uint64_t first_sequence) {
        const auto& records = extract.records;
        const bool hashed = extract.key_hashes.size() == records.size();
        own_.clear();
        for (std::size_t i = 0; i < records.size(); ++i) {
            const std::uint64_t hash = hashed           ? extract.key_hashes[i]
                                       : records[i].key ? usage_key_hash(*records[i].key)
                                                        : 0;
            if (is_mine(hash)) {
                own_.push_back({static_cast<std::uint32_t>(i), hash});
            }
        }
        // The table slots and ids of the records a few places ahead are asked for while this
        // one is looked up: one look-up rarely finds its slot in the cache.
        constexpr std::size_t kAhead = 8;
        const KeyIndex& likely_index = claude_scan_ ? claude_index_ : codex_index_;
        for (std::size_t j = 0; j < own_.size(); ++j) {
            if (j + 2 * kAhead < own_.size()) {
                const UsageRecord& later = records[own_[j + 2 * kAhead].first];
                __builtin_prefetch(&later);
                __builtin_prefetch(reinterpret_cast<const char*>(&later) + 64);
            }
            if (j + kAhead < own_.size()) {
                const auto& [ahead, ahead_hash] = own_[j + kAhead];
                likely_index.prefetch(ahead_hash);
                const auto& key = records[ahead].key;
                if (const auto* id = key ? std::get_if<ClaudeKey>(&*key) : nullptr) {
                    __builtin_prefetch(id->message_id.data());
                }
            }
            const auto [at, hash] = own_[j];
            add(records[at], hash, first_sequence + at);
        }
    }

    // What the shard kept, each list in the order of first sight.
    BlockList<KeptRecord> codex;
    BlockList<KeptRecord> claude;
    std::vector<std::string> models;
    // Model ids of the aggregate, found when counting.
    std::vector<std::uint32_t> aggregate_models;
    // Places in `codex` and `claude` by the part of the window their day falls in (the day's
    // place modulo the number of shards), each in the order of first sight: the counting
    // threads share the days out that way.
    std::vector<std::vector<std::uint32_t>> codex_parts;
    std::vector<std::vector<std::uint32_t>> claude_parts;
    // The totals of all records met, added up without passing 2^64 - 1: a bound of what the
    // kept records add up to.
    std::uint64_t seen_total = 0;
    bool keyless = false; // a record without a key was met
    // A new key was met while the shard already held as many as a scan may count.
    bool codex_overflow = false;
    bool claude_overflow = false;

private:
    // The shard of a key, from the hash bits that the table slots do not start from.
    bool is_mine(std::uint64_t hash) const {
        const auto high = static_cast<std::uint64_t>(static_cast<std::uint32_t>(hash >> 32));
        return ((high * count_) >> 32) == index_;
    }

    void add(const UsageRecord& record, std::uint64_t hash, std::uint64_t sequence) {
        const auto day = day_of(record.date);
        if (!day) {
            return;
        }
        if (!record.key) {
            keyless = true;
            return;
        }
        if (__builtin_add_overflow(seen_total, record.tokens.total, &seen_total)) {
            seen_total = std::numeric_limits<std::uint64_t>::max();
        }
        if (const auto* key = std::get_if<CodexKey>(&*record.key)) {
            add_codex(record, *key, hash, sequence, *day);
        } else {
            add_claude(record, std::get<ClaudeKey>(*record.key).message_id, hash, sequence, *day);
        }
    }

    // Below the limit one probe finds a key or takes its place; at the limit a key that is not
    // there yet is only looked for.
    void add_codex(const UsageRecord& record, const CodexKey& key, std::uint64_t hash,
                   std::uint64_t sequence, std::uint32_t day) {
        const auto same_key = [&](std::uint32_t stored) {
            return std::get<CodexKey>(*codex[stored].record->key) == key;
        };
        if (codex.size() >= kMaxCodexKeys) {
            if (!codex_index_.find(hash, same_key)) {
                codex_overflow = true;
            }
            return;
        }
        if (codex_index_.find_or_insert(hash, static_cast<std::uint32_t>(codex.size()), same_key)) {
            return;
        }
        codex_parts[day % count_].push_back(static_cast<std::uint32_t>(codex.size()));
        codex.push_back({sequence, &record, model_of(record), day, record.fast});
    }

    void add_claude(const UsageRecord& record, std::string_view id, std::uint64_t hash,
                    std::uint64_t sequence, std::uint32_t day) {
        const auto same_id = [&](std::uint32_t stored) {
            return std::get<ClaudeKey>(*claude[stored].record->key).message_id == id;
        };
        std::optional<std::uint32_t> found;
        if (claude.size() >= kMaxClaudeMessages) {
            found = claude_index_.find(hash, same_id);
            if (!found) {
                claude_overflow = true;
                return;
            }
        } else {
            found = claude_index_.find_or_insert(hash, static_cast<std::uint32_t>(claude.size()),
                                                 same_id);
        }
        if (found) {
            KeptRecord& message = claude[*found];
            if (record.tokens.total > message.tokens().total) {
                message.record = &record;
            }
            message.fast = message.fast || record.fast;
            return;
        }
        claude_parts[day % count_].push_back(static_cast<std::uint32_t>(claude.size()));
        claude.push_back({sequence, &record, model_of(record), day, record.fast});
    }

    // Records of one file share their model text while it does not change; the text is kept
    // alive here, so that the same address is the same text.
    std::uint32_t model_of(const UsageRecord& record) {
        if (record.model != last_model_) {
            last_model_ = record.model;
            const auto found = model_ids_.find(*record.model);
            if (found != model_ids_.end()) {
                last_model_id_ = found->second;
            } else {
                last_model_id_ = static_cast<std::uint32_t>(models.size());
                models.push_back(*record.model);
                aggregate_models.push_back(kNoModel);
                model_ids_.emplace(*record.model, last_model_id_);
            }
        }
        return last_model_id_;
    }

    // Records come in runs of one day.
    std::optional<std::uint32_t> day_of(LocalDate date) {
        if (last_date_ != date) {
            last_date_ = date;
            const auto place = days_.place_of(date);
            last_day_ = place ? std::optional(static_cast<std::uint32_t>(*place)) : std::nullopt;
        }
        return last_day_;
    }

    const DayWindow& days_;
    bool claude_scan_;
    unsigned index_;
    unsigned count_;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> own_;
    KeyIndex codex_index_;
    KeyIndex claude_index_;
    std::unordered_map<std::string, std::uint32_t, TransparentStringHash, std::equal_to<>>
        model_ids_;
    std::shared_ptr<const std::string> last_model_;
    std::uint32_t last_model_id_ = 0;
    std::optional<LocalDate> last_date_;
    std::optional<std::uint32_t> last_day_;
};

RecordMerge::RecordMerge(HistoryAggregate& aggregate, unsigned shards) : aggregate_(aggregate) {
    const unsigned count = std::max(1U, shards);
    shards_.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        shards_.push_back(std::make_unique<Shard>(aggregate.days, aggregate.claude, i, count));
    }
    if (count == 1) {
        return;
    }
    progress_.assign(count, 0);
    threads_.reserve(count);
    try {
        for (unsigned i = 0; i < count; ++i) {
            threads_.emplace_back([this, i] { work(i); });
        }
    } catch (...) {
        // Without all its threads the merge runs every shard on the calling thread.
        stop();
        threads_.clear();
        finished_ = false;
        phase_ = Phase::Merge;
        drained_ = 0;
    }
}

RecordMerge::~RecordMerge() {
    stop();
}

void RecordMerge::stop() noexcept {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
        if (phase_ == Phase::Merge) {
            phase_ = Phase::Exit;
        }
    }
    more_.notify_all();
    phase_changed_.notify_all();
    for (auto& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

void RecordMerge::add(SharedExtract extract) {
    if (extract->partial) {
        aggregate_.partial = true;
    }
    const std::uint64_t first = next_sequence_;
    next_sequence_ += extract->records.size();
    held_.push_back(extract);
    if (threads_.empty()) {
        for (auto& shard : shards_) {
            shard->add(*extract, first);
        }
        return;
    }
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return published_ - released_ < kMaxFilesAhead || failure_; });
    queue_.emplace_back(std::move(extract), first);
    ++published_;
    waiting_records_ += queue_.back().first->records.size();
    if (idle_ > 0 && (published_ - woken_at_ >= kWakeFiles || waiting_records_ >= kWakeRecords)) {
        woken_at_ = published_;
        waiting_records_ = 0;
        lock.unlock();
        more_.notify_all();
    }
}

void RecordMerge::work(std::size_t index) noexcept {
    Shard& shard = *shards_[index];
    std::size_t next = 0;
    std::vector<std::pair<SharedExtract, std::uint64_t>> batch;
    std::unique_lock lock(mutex_);
    try {
        while (true) {
            progress_[index] = next;
            // Extracts every shard is past are let go.
            const std::size_t slowest =
                std::min(published_, *std::min_element(progress_.begin(), progress_.end()));
            if (slowest > released_) {
                for (std::size_t i = released_; i < slowest; ++i) {
                    queue_[i].first.reset();
                }
                released_ = slowest;
                room_.notify_one();
            }
            ++idle_;
            more_.wait(lock, [&] { return published_ > next || finished_; });
            --idle_;
            if (published_ == next) {
                break;
            }
            batch.assign(queue_.begin() + static_cast<std::ptrdiff_t>(next),
                         queue_.begin() + static_cast<std::ptrdiff_t>(published_));
            lock.unlock();
            for (const auto& [extract, first] : batch) {
                shard.add(*extract, first);
            }
            next += batch.size();
            batch.clear();
            lock.lock();
        }
    } catch (...) {
        if (!lock.owns_lock()) {
            lock.lock();
        }
        if (!failure_) {
            failure_ = std::current_exception();
        }
        progress_[index] = std::numeric_limits<std::size_t>::max();
        room_.notify_one();
    }
    // The same thread then counts a part of the days, when the merge asks for it.
    ++drained_;
    phase_changed_.notify_all();
    phase_changed_.wait(lock, [&] { return phase_ != Phase::Merge; });
    if (phase_ == Phase::Count) {
        lock.unlock();
        count_part_(index);
        lock.lock();
        ++counted_;
        phase_changed_.notify_all();
    }
}

void RecordMerge::finish() {
    if (!threads_.empty()) {
        std::unique_lock lock(mutex_);
        finished_ = true;
        more_.notify_all();
        phase_changed_.wait(lock, [&] { return drained_ == threads_.size(); });
    }
    if (failure_) {
        stop();
        std::rethrow_exception(failure_);
    }
    for (const auto& shard : shards_) {
        if (shard->keyless) {
            aggregate_.partial = true;
        }
        for (std::size_t model = 0; model < shard->models.size(); ++model) {
            shard->aggregate_models[model] = aggregate_.model_id(shard->models[model]);
        }
    }
    std::size_t codex_total = 0;
    std::size_t claude_total = 0;
    std::uint64_t seen_total = 0;
    bool overflow = false;
    for (const auto& shard : shards_) {
        codex_total += shard->codex.size();
        claude_total += shard->claude.size();
        overflow = overflow || shard->codex_overflow || shard->claude_overflow;
        if (__builtin_add_overflow(seen_total, shard->seen_total, &seen_total)) {
            seen_total = std::numeric_limits<std::uint64_t>::max();
        }
    }
    // Days are counted apart from each other when every record is counted and no sum can reach
    // 2^53: then no check of a model's or a day's total depends on the other days.
    constexpr std::uint64_t kExactLimit = std::uint64_t{1} << 53;
    if (!threads_.empty() && !overflow && codex_total <= kMaxCodexKeys &&
        claude_total <= kMaxClaudeMessages && seen_total < kExactLimit) {
        count_by_days();
    } else {
        stop();
        count_in_order(false);
        count_in_order(true);
    }
    std::vector<SharedExtract>().swap(held_); // counted: the records are no longer looked at
}

// The Codex reports or the Claude Code messages in the order of first sight, as many as a scan
// counts.
void RecordMerge::count_in_order(bool claude) {
    const auto list = claude ? &Shard::claude : &Shard::codex;
    const auto overflow = claude ? &Shard::claude_overflow : &Shard::codex_overflow;
    const std::size_t limit = claude ? kMaxClaudeMessages : kMaxCodexKeys;
    std::size_t total = 0;
    for (const auto& shard : shards_) {
        total += ((*shard).*list).size();
        if ((*shard).*overflow) {
            aggregate_.partial = true;
        }
    }
    if (total > limit) {
        aggregate_.partial = true;
    }
    std::vector<std::size_t> heads(shards_.size(), 0);
    for (std::size_t counted = 0; counted < std::min(total, limit); ++counted) {
        std::size_t from = shards_.size();
        for (std::size_t s = 0; s < shards_.size(); ++s) {
            const auto& kept = (*shards_[s]).*list;
            if (heads[s] < kept.size() &&
                (from == shards_.size() ||
                 kept[heads[s]].sequence < ((*shards_[from]).*list)[heads[from]].sequence)) {
                from = s;
            }
        }
        Shard& shard = *shards_[from];
        const KeptRecord& record = (shard.*list)[heads[from]++];
        add_model_record(aggregate_, record.day, shard.aggregate_models[record.model],
                         record.tokens(), record.fast);
    }
}

// Each thread counts the days of one part of the window, Codex reports first, then Claude Code
// messages, each in the order of first sight: every day gets its additions in the order of one
// thread. Model totals and the record count are summed up afterwards.
void RecordMerge::count_by_days() {
    struct PartTotals {
        std::vector<std::uint64_t> model_totals;
        std::uint64_t records = 0;
        std::exception_ptr failure;
    };
    const std::size_t parts = shards_.size();
    std::vector<PartTotals> totals(parts);
    const auto count_part = [&](std::size_t part) noexcept {
        PartTotals& mine = totals[part];
        try {
            mine.model_totals.assign(aggregate_.models.size(), 0);
            for (const auto& [list, places] : {std::pair{&Shard::codex, &Shard::codex_parts},
                                               std::pair{&Shard::claude, &Shard::claude_parts}}) {
                // Each shard's next record of this part, by its place of first sight.
                struct Cursor {
                    const Shard* shard;
                    const std::vector<std::uint32_t>* order;
                    std::size_t at;
                    std::uint64_t sequence;
                };
                constexpr std::uint64_t kDone = std::numeric_limits<std::uint64_t>::max();
                const auto advance = [&](Cursor& cursor) {
                    cursor.sequence =
                        cursor.at < cursor.order->size()
                            ? ((*cursor.shard).*list)[(*cursor.order)[cursor.at]].sequence
                            : kDone;
                };
                std::vector<Cursor> cursors;
                cursors.reserve(parts);
                for (const auto& shard : shards_) {
                    cursors.push_back({shard.get(), &((*shard).*places)[part], 0, kDone});
                    advance(cursors.back());
                }
                while (true) {
                    Cursor* next = &cursors[0];
                    for (auto& cursor : cursors) {
                        if (cursor.sequence < next->sequence) {
                            next = &cursor;
                        }
                    }
                    if (next->sequence == kDone) {
                        break;
                    }
                    const Shard& shard = *next->shard;
                    const KeptRecord& record = (shard.*list)[(*next->order)[next->at++]];
                    advance(*next);
                    const TokenCounts& tokens = record.tokens();
                    if (tokens.total == 0) {
                        continue;
                    }
                    const std::uint32_t model = shard.aggregate_models[record.model];
                    add_to_day(aggregate_.days.at(record.day), aggregate_.models[model], tokens,
                               record.fast);
                    mine.model_totals[model] += tokens.total;
                    ++mine.records;
                }
            }
        } catch (...) {
            mine.failure = std::current_exception();
        }
    };
    // The shard threads, done with their merging, count a part each.
    count_part_ = count_part;
    {
        std::unique_lock lock(mutex_);
        phase_ = Phase::Count;
        phase_changed_.notify_all();
        phase_changed_.wait(lock, [&] { return counted_ == threads_.size(); });
    }
    stop();
    for (const PartTotals& part : totals) {
        if (part.failure) {
            std::rethrow_exception(part.failure);
        }
        for (std::size_t model = 0; model < part.model_totals.size(); ++model) {
            if (part.model_totals[model] != 0) {
                aggregate_.models[model].total += part.model_totals[model];
                aggregate_.models[model].counted = true;
            }
        }
        aggregate_.record_count += part.records;
    }
}

} // namespace tessaline
