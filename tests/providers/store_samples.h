/*
 * Builds provider readings, sign-in fingerprints and sorted folder listings that tests can compare
 * against. A test makes metrics with the small builder and passes them with a fetch time to one of
 * the two reading builders, which fill the remaining fields with constants, so equal arguments
 * give equal readings. The Codex reading starts as the Claude one and has its own fields written
 * over it. Nothing here keeps state between calls.
 */
#pragma once

#include "providers/snapshot.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaline::testing {

// A reset time or period that is left out stays empty, which is a different value from zero.
inline Metric window(std::string label, double used_percent,
                     std::optional<std::int64_t> reset_at = std::nullopt,
                     std::optional<std::uint64_t> period_minutes = std::nullopt) {
    return Metric{.label = std::move(label),
                  .used_percent = used_percent,
                  .reset_at = reset_at,
                  .period_minutes = period_minutes};
}

inline Snapshot claude_reading(std::int64_t fetched_at, std::vector<Metric> metrics) {
    return Snapshot{.id = CoreProvider::Claude,
                    .name = "Claude",
                    .plan = "Max 5x",
                    .color = "#515157",
                    .initials = "C",
                    .spend_today = std::nullopt,
                    .metrics = std::move(metrics),
                    .fetched_at = fetched_at,
                    .codex_account = std::nullopt,
                    .claude_extra_usage = std::nullopt};
}

inline Snapshot codex_reading(std::int64_t fetched_at, std::vector<Metric> metrics) {
    // Fields not overwritten below keep the Claude values: no spend, no extra usage, and the given
    // metrics and fetch time. A constant added to claude_reading therefore shows up here too.
    Snapshot reading = claude_reading(fetched_at, std::move(metrics));
    reading.id = CoreProvider::Codex;
    reading.name = "Codex";
    reading.plan = "Plus";
    reading.color = "#85858c";
    reading.initials = "\u2318";
    reading.codex_account = CodexAccount{
        .credits = CodexCredits{.has_credits = true, .unlimited = false, .balance = 12.5},
        .available_resets = std::nullopt,
        .included_usage_allowed = true};
    return reading;
}

// A sign-in fingerprint whose bytes are seed, seed + 1, ...
inline std::array<std::uint8_t, 32> fingerprint_from(std::uint8_t seed) {
    std::array<std::uint8_t, 32> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The cast wraps modulo 256, so a seed of 250 gives 250 to 255 and then 0 to 25.
        bytes[i] = static_cast<std::uint8_t>(seed + i);
    }
    return bytes;
}

// The sign-in fingerprint of the account token "abc" (SHA-256 of its 8-byte big-endian length and
// the token), and the SHA-256 of that fingerprint, which is what the stores may keep.
inline constexpr std::array<std::uint8_t, 32> kTokenFingerprint = {
    0xc3, 0x49, 0x4c, 0xa1, 0xa2, 0xcf, 0x8e, 0xeb, 0x8a, 0x11, 0xde, 0xd3, 0x16, 0xfb, 0x55, 0xb8,
    0x3c, 0x3b, 0xbb, 0xed, 0xb6, 0x31, 0x3c, 0xd5, 0x04, 0x15, 0x25, 0x1e, 0x5d, 0x09, 0xe1, 0x2f};
// The same 32 bytes as two lower-case hex digits each; change it together with the array.
inline constexpr std::string_view kTokenFingerprintHex =
    "c3494ca1a2cf8eeb8a11ded316fb55b83c3bbbedb6313cd50415251e5d09e12f";
inline constexpr std::array<std::uint8_t, 32> kTokenFingerprintDigest = {
    0x7b, 0x83, 0x0f, 0x0a, 0xa2, 0xf4, 0x27, 0x4d, 0x3c, 0x6e, 0x01, 0x3d, 0x6d, 0x0a, 0xea, 0x92,
    0x4d, 0x9a, 0xe6, 0x78, 0xe9, 0xb5, 0xa1, 0xb7, 0x3e, 0xaf, 0x0f, 0x8b, 0xe6, 0x00, 0xa3, 0x9e};
inline constexpr std::string_view kTokenFingerprintDigestHex =
    "7b830f0aa2f4274d3c6e013d6d0aea924d9ae678e9b5a1b73eaf0f8be600a39e";

// Names of the entries of a folder, sorted.
inline std::vector<std::string> file_names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    // The iterator does not descend into subfolders, but lists them as entries. It throws if the
    // folder cannot be opened.
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        names.push_back(item.path().filename().string());
    }
    // Directory order is unspecified, so without the sort a comparison with a fixed list could
    // fail on another file system.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace tessaline::testing
