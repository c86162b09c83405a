#pragma once

#include "providers/fingerprints.h"
#include "support/clock.h"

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

// Rate-limit cooldowns survive a restart so that a provider that asked us to wait is not asked
// again early. Two stores of this shape exist, each in its own file in the cache folder: the
// built-in providers' (keyed by connection key) and the additional providers' (keyed by catalog
// id).
inline constexpr std::string_view kCoreCooldownsFileName = "usage-cooldowns-v2.json";
inline constexpr std::string_view kAdditionalCooldownsFileName = "additional-cooldowns-v1.json";

inline constexpr std::size_t kCooldownsMaxBytes = 65'536;
inline constexpr std::size_t kMaxCooldowns = 64;
// Connection keys are at most 71 bytes and catalog ids at most 48.
inline constexpr std::size_t kMaxCooldownKeyBytes = 80;
// No provider is held back longer than six hours, whatever it answered.
inline constexpr std::uint64_t kMaxCooldownSeconds = 21'600;
// Bounds of a wait taken from a Retry-After value, and the wait when there is no usable value.
inline constexpr std::uint64_t kMinRetryAfterSeconds = 30;
inline constexpr std::uint64_t kDefaultRetryAfterSeconds = 300;

// One store. The owner keeps it behind a mutex and calls every operation, file writes included,
// while holding it.
struct Cooldowns {
    struct Entry {
        std::int64_t until = 0; // end of the cooldown, ms since the Unix epoch
        // Lower-case hex of SHA-256 over the credential fingerprint: which sign-in the cooldown
        // belongs to, without keeping the fingerprint itself.
        std::string credential;

        bool operator==(const Entry&) const = default;
    };

    std::optional<std::filesystem::path> path;         // none: nothing is read or written
    std::map<std::string, Entry, std::less<>> entries; // keyed by connection key, byte order
    const Clock* clock = &system_clock();              // never null
};

// Builds a store at start. A missing, unreadable, oversized or malformed file gives an empty store
// and is left alone until the next save; when pruning changes anything the file is rewritten.
Cooldowns load_cooldowns(std::optional<std::filesystem::path> path,
                         const Clock& clock = system_clock());

// Keeps only well-formed running cooldowns, shortens any that ends more than six hours ahead,
// and empties a store holding more than kMaxCooldowns. True when anything changed.
bool retain_active_cooldowns(Cooldowns& store, std::int64_t now_ms);

// Writes the whole store to its file; failures are silent.
void save_cooldowns(const Cooldowns& store);

// Holds `key` back for `seconds` (at most six hours) for the sign-in of `fingerprint`. A later
// end already recorded for the same sign-in is kept. A full store records no new key.
void record_cooldown(Cooldowns& store, std::string_view key, const Fingerprint& fingerprint,
                     std::uint64_t seconds);

// The end of the key's cooldown when it still runs and was recorded for the same sign-in.
std::optional<std::int64_t> active_cooldown_until(const Cooldowns& store, std::string_view key,
                                                  const Fingerprint& fingerprint);

// Removes the key's cooldown; writes the file only when there was one.
void forget_cooldown(Cooldowns& store, std::string_view key);

// Seconds to wait from an HTTP Retry-After value (a count of seconds or an HTTP date), kept
// within kMinRetryAfterSeconds..kMaxCooldownSeconds; kDefaultRetryAfterSeconds when there is no
// value or it cannot be understood.
std::uint64_t retry_after_seconds(std::optional<std::string_view> value, std::int64_t now_ms);

} // namespace tessaline
