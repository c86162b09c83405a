#pragma once

#include "providers/fingerprints.h"
#include "providers/snapshot.h"
#include "support/clock.h"
#include "support/hash.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline {

// The last good reading of each built-in provider connection, kept so that a failed refresh can
// still show it. File name inside the application's cache folder.
inline constexpr std::string_view kSnapshotCacheFileName = "quota-snapshots-v1.json";
// A larger cache file is not read at all: sixteen entries never come near it.
inline constexpr std::size_t kSnapshotCacheMaxBytes = 1'048'576;
inline constexpr std::size_t kMaxSavedSnapshots = 16;
// A reading older than a day is no use as a stand-in for a fresh one.
inline constexpr std::int64_t kSavedSnapshotMaxAgeMs = 86'400'000;
// After five minutes only windows whose reset still lies ahead can still be true.
inline constexpr std::int64_t kUntimedWindowMaxAgeMs = 300'000;

// One entry of the cache.
struct Saved {
    // SHA-256 of the 32-byte sign-in fingerprint: the file never holds the fingerprint itself.
    Sha256Digest fingerprint{};
    Snapshot snapshot;

    bool operator==(const Saved&) const = default;
};

// The cache: in memory, and mirrored in its file when a path is known. Every operation but
// load_snapshots expects the caller to hold the mutex that guards the store.
struct Snapshots {
    std::optional<std::filesystem::path> path; // none: no cache folder, nothing is ever written
    std::map<std::string, Saved, std::less<>> entries; // keyed by connection key, byte order
    const Clock* clock = &system_clock();              // never null
};

// Builds the store at start. A missing, unreadable, oversized or malformed file gives an empty
// store (the file is left alone); stale entries are pruned and the file rewritten when any went.
Snapshots load_snapshots(std::optional<std::filesystem::path> path,
                         const Clock& clock = system_clock());

// Drops what could never stand in for a fresh reading: entries older than a day or from the
// future, windows that are no longer true, entries left without windows, and everything when more
// than kMaxSavedSnapshots remain. True when anything was removed.
bool prune_snapshots(Snapshots& store, std::int64_t now_ms);

// Writes the whole store to its file; failures are silent.
void save_snapshots(const Snapshots& store);

// Keeps the reading of a connection (never its Claude extra usage) under `key`, with the digest
// of `fingerprint`, the sign-in fingerprint that produced it. A reading without windows removes
// the key's entry instead.
void remember_snapshot(Snapshots& store, std::string key, const Fingerprint& fingerprint,
                       Snapshot snapshot);

// Removes the key's entry; writes the file only when there was one.
void forget_saved_snapshot(Snapshots& store, std::string_view key);

// The digest the store keeps in place of a sign-in fingerprint.
Sha256Digest fingerprint_digest(const Fingerprint& fingerprint);

// How old a saved reading is, when it may still stand in for a fresh one: 0 to
// kSavedSnapshotMaxAgeMs inclusive. Nothing for older readings, readings from the future and
// ages that do not fit 64 bits.
std::optional<std::int64_t> saved_snapshot_age_ms(const Snapshot& snapshot, std::int64_t now_ms);

// Whether a window of a reading `age_ms` old can still be true at `now_ms`: a young reading keeps
// windows without a reset time; an older one only windows whose reset still lies ahead.
bool window_still_current(const Metric& metric, std::int64_t age_ms, std::int64_t now_ms);

} // namespace tessaline
