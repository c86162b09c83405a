#pragma once

#include "providers/fingerprints.h"
#include "providers/snapshot.h"
#include "support/clock.h"
#include "support/ticket_lock.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tessaline {

// Keys of the account-token connections.
inline constexpr std::string_view kCodexTokenKey = "token:codex";
inline constexpr std::string_view kCursorTokenKey = "token:cursor";

// "<provider id>:<SHA-256 hex of the folder's canonical path>". The canonical path makes a link
// and its target, or "dir" and "dir/.", one connection; a folder that cannot be resolved is
// keyed by its text as given. Cooldowns and saved snapshots are stored under these keys, so
// the form must stay stable across runs.
std::string build_provider_key(CoreProvider provider, const std::filesystem::path& folder);

// The key of the provider's account-token connection; Claude has none.
std::optional<std::string_view> token_provider_key(CoreProvider provider);

// A path as UTF-8 text, each invalid byte sequence replaced by U+FFFD.
std::string path_text_lossy(const std::filesystem::path& path);

// One lock per connection key, serialising the refreshes and connection changes of that
// connection. The built-in providers key it by ProviderKey, the additional ones by catalog id.
using KeyLock = AsyncLock<std::monostate>;
using KeyLocks = LockMap<std::monostate, LockPruning::EveryLookup>;

std::shared_ptr<KeyLock> get_key_lock(KeyLocks& locks, std::string_view key);

// The last Codex CLI lookup of one profile folder. Result is the Codex road's outcome.
template <typename Result> struct CodexSlot {
    Result result;
    Clock::Instant started_at;
    Clock::Instant completed_at;
    std::optional<Fingerprint> fingerprint; // the sign-in's, taken before the lookup
};

// Per Codex folder key, a lock that serialises CLI lookups and guards the folder's last one.
template <typename Result>
using CodexSlots = LockMap<std::optional<CodexSlot<Result>>, LockPruning::AtCapacity>;

template <typename Result>
std::shared_ptr<AsyncLock<std::optional<CodexSlot<Result>>>>
get_codex_slot(CodexSlots<Result>& slots, std::string_view key) {
    return slots.handle(key);
}

} // namespace tessaline
