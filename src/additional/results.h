#pragma once

// What every read of an additional provider ends in: a snapshot of what was read, or an error
// saying why nothing usable came back. Both travel to the page in two JSON forms: the reply form
// (members in declaration order) that a successful command answers with, and the value form
// (members in byte order of their names) used where a snapshot sits inside another document, the
// last snapshot of an error and the snapshot of a connection-change message.

#include "providers/catalog/catalog.h"
#include "providers/errors.h"
#include "providers/snapshot.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tessaline {

// One balance or count of a provider.
struct Amount {
    std::string label;
    double value = 0.0;                  // negative only for balances
    std::optional<std::string> currency; // three-letter code of a money value
    std::string unit;                    // unit word of a count; empty for money

    bool operator==(const Amount&) const = default;
};

// One reading of an additional provider. A plain value: copies are deep.
struct AdditionalSnapshot {
    std::string id;   // catalog id
    std::string name; // catalog display name
    std::optional<std::string> plan;
    std::vector<Metric> metrics;
    std::vector<Amount> amounts;
    std::int64_t fetched_at = 0; // ms since the Unix epoch of the data
    // True for values older than this read: a last snapshot attached to an error, or quota data
    // that another application saved earlier.
    bool cached = false;
    std::optional<std::string> notice;
    bool warning = false;

    bool operator==(const AdditionalSnapshot&) const = default;
};

// The failure of a refresh or connection. The code is chosen where the failure happens and is
// never derived from the message.
struct AdditionalProviderError {
    ErrorCode code = ErrorCode::Unavailable;
    std::string message;
    std::optional<std::int64_t> retry_at; // end of the running cooldown, ms since the epoch
    std::optional<AdditionalSnapshot> last_snapshot;

    bool operator==(const AdditionalProviderError&) const = default;
};

using AdditionalResult = std::expected<AdditionalSnapshot, AdditionalProviderError>;

// An empty snapshot of `spec`'s provider fetched at `now_ms`.
AdditionalSnapshot new_additional_snapshot(const ProviderSpec& spec, std::int64_t now_ms);

// Code "unavailable" with `message`, no retry time, no last snapshot.
AdditionalProviderError unavailable_additional_error(std::string message);

// The same error as a failed result.
AdditionalResult additional_failure(std::string message);

// The reply form: compact JSON with the members in declaration order.
std::string serialize_additional_snapshot(const AdditionalSnapshot& snapshot);

// The value form.
nlohmann::json additional_snapshot_to_value(const AdditionalSnapshot& snapshot);

// The error as the commands reject with it: {"code","lastSnapshot","message","retryAt"}.
nlohmann::json additional_error_to_value(const AdditionalProviderError& error);

} // namespace tessaline
