#pragma once

#include "providers/cooldowns.h"
#include "providers/failure_text.h"
#include "providers/snapshot.h"
#include "providers/snapshot_store.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline {

// "rate_limited", "sign_in_required" or "unavailable".
std::string_view error_code_text(ErrorCode code);

// "cli_missing", "sign_in" or "other".
std::string_view failure_kind_text(FailureKind kind);

// The failure of a built-in provider's refresh or token connection, as the panel receives it.
struct ProviderError {
    ErrorCode code = ErrorCode::Unavailable;
    FailureKind kind = FailureKind::Other;
    std::string message;                   // an English sentence for the user
    std::optional<std::int64_t> retry_at;  // when the provider may be asked again, ms since epoch
    std::optional<Snapshot> last_snapshot; // last good reading of the same sign-in, when useful

    bool operator==(const ProviderError&) const = default;
};

// The two persisted stores of the provider service, each with the mutex that guards it there.
// A failure reply takes the mutexes one after the other, never both at once.
struct ProviderStores {
    std::mutex& cooldowns_mutex;
    const Cooldowns& cooldowns;
    std::mutex& snapshots_mutex;
    const Snapshots& snapshots;
};

// Makes the error record of one of our failure texts: its code and kind are the text's
// declaration, the code "rate_limited" when a retry time is known.
ProviderError build_provider_error(const FailureText& failure, std::optional<std::int64_t> retry_at,
                                   std::optional<Snapshot> last_snapshot);

// Makes the error record of a message that travelled as plain text: a declared failure text gets
// its declaration, any other message the code "unavailable" and the kind "other", whatever its
// words.
ProviderError build_provider_error(std::string message, std::optional<std::int64_t> retry_at,
                                   std::optional<Snapshot> last_snapshot);

// The error for a failed read of the connection `key` with the sign-in of `fingerprint`: with the
// end of its running cooldown, and with a copy of the last good reading of the same sign-in and
// provider when that is at most a day old and still holds a window that can be true. The saved
// reading is never changed. "Now" is the snapshot store's clock.
ProviderError fail_with_last_snapshot(const ProviderStores& stores, std::string message,
                                      std::string_view key, const Fingerprint& fingerprint,
                                      CoreProvider provider);

// Removes, in place and keeping order, the windows of a saved reading `age_ms` old that no longer
// say anything true at `now_ms`, or that the panel cannot show.
void prune_stale_windows(std::vector<Metric>& metrics, std::int64_t age_ms, std::int64_t now_ms);

// The error's JSON value {code, kind, message, retryAt, lastSnapshot}, members in name order.
nlohmann::json provider_error_to_value(const ProviderError& error);

// A command's outcome for the page: a failure becomes its rejection value (the error's JSON
// object); a success passes through untouched.
std::expected<Snapshot, nlohmann::json>
serialize_refresh_error(std::expected<Snapshot, ProviderError> result);

// The reply body of a successful refresh or connection: the snapshot's JSON text.
std::string serialize_refresh_result(const Snapshot& snapshot);

} // namespace tessaline
