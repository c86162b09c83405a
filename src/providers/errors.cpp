/*
 * Turns a failed provider refresh into the record and JSON value the panel receives, and a
 * successful one into its reply text. fail_with_last_snapshot collects the cooldown end and the
 * last good reading from the two stores; both build_provider_error overloads then settle the kind
 * and meet in failure_record. The stores are only read here, each under its own mutex, and a
 * reading leaves them as a copy.
 */
#include "providers/errors.h"

#include "support/json.h"

#include <cmath>
#include <utility>

namespace tessaline {

namespace {

// A saved reading with a longer plan name or more windows than the panel ever shows is not ours
// to trust; a longer window label would not fit the card.
constexpr std::size_t kMaxPlanBytes = 120;
constexpr std::size_t kMaxWindows = 16;
// A longer label costs only its own window, in prune_stale_windows, while a breach of the two
// limits above rejects the whole reading.
constexpr std::size_t kMaxLabelBytes = 99;

// A retry time changes the code but not the kind: a SignIn failure with retry_at set gets the code
// RateLimited and still carries the kind SignIn.
ProviderError failure_record(std::string message, FailureKind kind,
                             std::optional<std::int64_t> retry_at,
                             std::optional<Snapshot> last_snapshot) {
    return ProviderError{.code = failure_code(kind, retry_at.has_value()),
                         .kind = kind,
                         .message = std::move(message),
                         .retry_at = retry_at,
                         .last_snapshot = std::move(last_snapshot)};
}

// The caller holds the snapshots mutex for the whole call, because `saved` below refers straight
// into the store.
std::optional<Snapshot> usable_last_snapshot(const Snapshots& store, std::string_view key,
                                             const Fingerprint& fingerprint,
                                             CoreProvider provider) {
    auto it = store.entries.find(key);
    if (it == store.entries.end()) {
        return std::nullopt;
    }
    const Saved& saved = it->second;
    // The key alone is not enough: the entry may stem from another sign-in on the same connection,
    // whose numbers must not appear under this one.
    if (saved.fingerprint != fingerprint_digest(fingerprint) || saved.snapshot.id != provider) {
        return std::nullopt;
    }
    // Read once, so that the age check and the pruning judge the reading at the same moment.
    const std::int64_t now_ms = store.clock->now_ms();
    const auto age = saved_snapshot_age_ms(saved.snapshot, now_ms);
    if (!age || saved.snapshot.plan.size() > kMaxPlanBytes ||
        saved.snapshot.metrics.size() > kMaxWindows) {
        return std::nullopt;
    }
    // Pruning erases in place, so it works on a copy and the stored reading keeps its windows.
    Snapshot copy = saved.snapshot;
    prune_stale_windows(copy.metrics, *age, now_ms);
    if (copy.metrics.empty()) {
        return std::nullopt;
    }
    return copy;
}

} // namespace

std::string_view error_code_text(ErrorCode code) {
    switch (code) {
    case ErrorCode::RateLimited:
        return "rate_limited";
    case ErrorCode::SignInRequired:
        return "sign_in_required";
    case ErrorCode::Unavailable:
        break;
    }
    return "unavailable";
}

std::string_view failure_kind_text(FailureKind kind) {
    switch (kind) {
    case FailureKind::CliMissing:
        return "cli_missing";
    case FailureKind::SignIn:
        return "sign_in";
    case FailureKind::Other:
        break;
    }
    return "other";
}

ProviderError build_provider_error(const FailureText& failure, std::optional<std::int64_t> retry_at,
                                   std::optional<Snapshot> last_snapshot) {
    return failure_record(std::string(failure.text()), failure.kind(), retry_at,
                          std::move(last_snapshot));
}

ProviderError build_provider_error(std::string message, std::optional<std::int64_t> retry_at,
                                   std::optional<Snapshot> last_snapshot) {
    // Looked up before the message is moved into the record; the lookup needs the exact wording.
    const FailureKind kind = declared_failure_kind(message).value_or(FailureKind::Other);
    return failure_record(std::move(message), kind, retry_at, std::move(last_snapshot));
}

ProviderError fail_with_last_snapshot(const ProviderStores& stores, std::string message,
                                      std::string_view key, const Fingerprint& fingerprint,
                                      CoreProvider provider) {
    std::optional<std::int64_t> retry_at;
    {
        // The block ends before the next one starts, so this mutex is released before the
        // snapshots mutex is taken and no lock order between them can deadlock.
        std::lock_guard lock(stores.cooldowns_mutex);
        retry_at = active_cooldown_until(stores.cooldowns, key, fingerprint);
    }
    std::optional<Snapshot> last_snapshot;
    {
        std::lock_guard lock(stores.snapshots_mutex);
        last_snapshot = usable_last_snapshot(stores.snapshots, key, fingerprint, provider);
    }
    return build_provider_error(std::move(message), retry_at, std::move(last_snapshot));
}

void prune_stale_windows(std::vector<Metric>& metrics, std::int64_t age_ms, std::int64_t now_ms) {
    // A label of 99 bytes stays and one of 100 goes. NaN and the infinities fail isfinite, and
    // percentages above 100 are kept.
    std::erase_if(metrics, [&](const Metric& metric) {
        // Negative zero compares equal to zero and stays.
        const bool usable_percent =
            std::isfinite(metric.used_percent) && metric.used_percent >= 0.0;
        return metric.label.size() > kMaxLabelBytes || !usable_percent ||
               !window_still_current(metric, age_ms, now_ms);
    });
}

nlohmann::json provider_error_to_value(const ProviderError& error) {
    nlohmann::json value = nlohmann::json::object();
    value_put_string(value, "code", error_code_text(error.code));
    value_put_string(value, "kind", failure_kind_text(error.kind));
    value_put_string(value, "message", error.message);
    value_put_optional_i64(value, "retryAt", error.retry_at);
    // Without a reading the member is written as null, not left out.
    value["lastSnapshot"] =
        error.last_snapshot ? snapshot_to_value(*error.last_snapshot) : nlohmann::json(nullptr);
    return value;
}

std::expected<Snapshot, nlohmann::json>
serialize_refresh_error(std::expected<Snapshot, ProviderError> result) {
    // Only the failure side is converted; the snapshot is moved out of the by-value parameter.
    if (result) {
        return std::move(*result);
    }
    return std::unexpected(provider_error_to_value(result.error()));
}

std::string serialize_refresh_result(const Snapshot& snapshot) {
    std::string out;
    out.reserve(128);
    serialize_snapshot(snapshot, out);
    return out;
}

} // namespace tessaline
