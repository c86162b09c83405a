/*
 * Loads, ages, trims and rewrites the cached quota readings, one per connection key. Loading
 * parses the file's records, prunes them by the clock and writes back only when something went.
 * Remembering prunes first, makes room if needed, then inserts and writes, while forgetting writes
 * only after a real removal. The age helpers depend only on the reading and a time passed in, so
 * one prune judges its entries against the same moment. No function here takes a lock.
 */
#include "providers/snapshot_store.h"

#include "providers/json_integers.h"
#include "providers/store_file.h"
#include "support/hash.h"

#include <algorithm>
#include <span>
#include <utility>

namespace tessaline {

namespace {

// Weight of the store as the prune sees it: a removed entry or a removed window both change it.
std::size_t store_weight(const Snapshots& store) {
    // Each entry counts one plus its windows, so two entries with 2 and 3 windows weigh 7. Pruning
    // only removes, so an equal weight before and after proves that nothing went.
    std::size_t weight = 0;
    for (const auto& [key, saved] : store.entries) {
        weight += 1 + saved.snapshot.metrics.size();
    }
    return weight;
}

std::optional<Sha256Digest> read_fingerprint(const nlohmann::json& value) {
    if (!value.is_array() || value.size() != 32) {
        return std::nullopt;
    }
    Sha256Digest digest{};
    for (std::size_t i = 0; i < digest.size(); ++i) {
        const auto byte = json_exact_i64(value[i]);
        // The range test has to come before the narrowing cast: 256 would otherwise wrap to 0 and
        // read as a different digest.
        if (!byte || *byte < 0 || *byte > 255) {
            return std::nullopt;
        }
        digest[i] = static_cast<std::uint8_t>(*byte);
    }
    return digest;
}

// An empty result here makes read_store_records give up the whole store, not just this record.
// Members other than the two looked up are ignored.
std::optional<Saved> read_saved(const nlohmann::json& value) {
    const nlohmann::json* fingerprint = find_member(value, "fingerprint");
    const nlohmann::json* snapshot = find_member(value, "snapshot");
    if (fingerprint == nullptr || snapshot == nullptr) {
        return std::nullopt;
    }
    auto digest = read_fingerprint(*fingerprint);
    if (!digest) {
        return std::nullopt;
    }
    auto reading = deserialize_snapshot(*snapshot);
    if (!reading) {
        return std::nullopt;
    }
    return Saved{.fingerprint = *digest, .snapshot = std::move(*reading)};
}

void write_saved(JsonWriter& writer, const Saved& saved) {
    writer.key("fingerprint");
    writer.begin_array();
    for (std::uint8_t byte : saved.fingerprint) {
        writer.u64(byte);
    }
    writer.end_array();
    writer.key("snapshot");
    // write_store_text has already opened the record's object, so only members are written here.
    // serialize_snapshot yields finished JSON text, which therefore goes in raw as the member's
    // value.
    std::string snapshot_text;
    serialize_snapshot(saved.snapshot, snapshot_text);
    writer.raw(snapshot_text);
}

} // namespace

Sha256Digest fingerprint_digest(const Fingerprint& fingerprint) {
    return sha256_digest(std::span<const std::uint8_t>(fingerprint));
}

std::optional<std::int64_t> saved_snapshot_age_ms(const Snapshot& snapshot, std::int64_t now_ms) {
    std::int64_t age = 0;
    // fetched_at may come from the file and hold any 64-bit value, so the subtraction is checked
    // rather than left to signed overflow. An age of 86,400,000 still passes and 86,400,001 does
    // not.
    if (__builtin_sub_overflow(now_ms, snapshot.fetched_at, &age) || age < 0 ||
        age > kSavedSnapshotMaxAgeMs) {
        return std::nullopt;
    }
    return age;
}

bool window_still_current(const Metric& metric, std::int64_t age_ms, std::int64_t now_ms) {
    // A reset that falls exactly on now_ms counts as passed. A window without a reset time is kept
    // at an age of 300,000 ms and dropped at 300,001.
    const bool reset_ahead = metric.reset_at && *metric.reset_at > now_ms;
    if (age_ms <= kUntimedWindowMaxAgeMs) {
        return !metric.reset_at || reset_ahead;
    }
    return reset_ahead;
}

Snapshots load_snapshots(std::optional<std::filesystem::path> path, const Clock& clock) {
    Snapshots store;
    store.path = std::move(path);
    // The store keeps only the address, so the clock must outlive it.
    store.clock = &clock;
    if (!store.path) {
        return store;
    }
    store.entries = read_store_records<Saved>(*store.path, kSnapshotCacheMaxBytes, read_saved);
    // After a failed read the map is empty, the weight is 0 before and after, and the prune
    // returns false. That is what keeps an unreadable file from being overwritten.
    if (prune_snapshots(store, clock.now_ms())) {
        save_snapshots(store);
    }
    return store;
}

bool prune_snapshots(Snapshots& store, std::int64_t now_ms) {
    const std::size_t before = store_weight(store);
    for (auto it = store.entries.begin(); it != store.entries.end();) {
        auto& metrics = it->second.snapshot.metrics;
        const auto age = saved_snapshot_age_ms(it->second.snapshot, now_ms);
        // Without a valid age the windows are not examined, because the whole entry is erased
        // below.
        if (age) {
            std::erase_if(metrics, [&](const Metric& metric) {
                return !window_still_current(metric, *age, now_ms);
            });
        }
        if (!age || metrics.empty()) {
            it = store.entries.erase(it);
        } else {
            ++it;
        }
    }
    // More entries than the store ever keeps means the file was not ours to trust: start over
    // rather than guess which ones matter.
    if (store.entries.size() > kMaxSavedSnapshots) {
        store.entries.clear();
    }
    return store_weight(store) != before;
}

void save_snapshots(const Snapshots& store) {
    if (!store.path) {
        return;
    }
    write_store_file(store.path, write_store_text(store.entries, write_saved));
}

void remember_snapshot(Snapshots& store, std::string key, const Fingerprint& fingerprint,
                       Snapshot snapshot) {
    // The parameter is this function's own object, so clearing the field here keeps it out of both
    // the map and the file without touching a copy the caller kept.
    snapshot.claude_extra_usage.reset();
    if (snapshot.metrics.empty()) {
        forget_saved_snapshot(store, key);
        return;
    }
    prune_snapshots(store, store.clock->now_ms());
    // Pruning first lets expired entries go before a current one is evicted. It also leaves at
    // most 16, so one erase is enough: 16 becomes 15, then 16 again. A key already present is
    // replaced in place and needs no room.
    if (store.entries.size() >= kMaxSavedSnapshots && !store.entries.contains(key)) {
        // The oldest reading makes room; the map's byte order settles ties.
        auto oldest = std::min_element(
            store.entries.begin(), store.entries.end(), [](const auto& left, const auto& right) {
                return left.second.snapshot.fetched_at < right.second.snapshot.fetched_at;
            });
        store.entries.erase(oldest);
    }
    store.entries.insert_or_assign(
        std::move(key),
        Saved{.fingerprint = fingerprint_digest(fingerprint), .snapshot = std::move(snapshot)});
    save_snapshots(store);
}

void forget_saved_snapshot(Snapshots& store, std::string_view key) {
    auto it = store.entries.find(key);
    if (it == store.entries.end()) {
        return;
    }
    store.entries.erase(it);
    save_snapshots(store);
}

} // namespace tessaline
