#include "providers/codex/refresh.h"

#include "providers/codex/rate_limits.h"
#include "providers/fingerprints.h"
#include "providers/normalize.h"
#include "providers/result_cache.h"
#include "support/held_place.h"
#include "support/time.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>

namespace tessaline {

namespace {

// The stored outcome that may answer this request, when one may.
std::optional<CodexRefreshResult>
reusable_outcome(const std::optional<CodexSlot<CodexRefreshResult>>& slot,
                 const std::optional<Fingerprint>& fingerprint, Clock::Instant started_at,
                 std::optional<Clock::Instant> force_since, const Clock& clock) {
    if (!slot || slot->fingerprint != fingerprint) {
        return std::nullopt;
    }
    const CodexRefreshResult& stored = slot->result;
    // A rate limit whose wait has not ended holds even against force.
    if (!stored && stored.error().retry_at && *stored.error().retry_at > clock.now_ms()) {
        return stored;
    }
    // An outcome produced by a lookup that was still running when this request arrived.
    if (force_since ? slot->started_at >= *force_since : slot->completed_at >= started_at) {
        return stored;
    }
    // A recent snapshot of a known sign-in whose windows have not reset since.
    if (!force_since && stored && fingerprint &&
        reading_still_current(*stored, clock.now_ms(), kCodexSnapshotReuse) &&
        std::chrono::duration_cast<std::chrono::seconds>(clock.now_instant() - slot->completed_at) <
            kCodexSnapshotReuse) {
        return stored;
    }
    return std::nullopt;
}

// The retry time of a rate limit of `seconds`: the end of the cooldown recorded for the sign-in
// when it is known, else now plus the wait.
std::int64_t rate_limit_retry_at(const CodexRefreshContext& context, std::string_view key,
                                 const std::optional<Fingerprint>& fingerprint,
                                 std::uint64_t seconds) {
    if (fingerprint) {
        std::lock_guard hold(context.cooldowns_mutex);
        record_cooldown(context.cooldowns, key, *fingerprint, seconds);
        if (auto until = active_cooldown_until(context.cooldowns, key, *fingerprint)) {
            return *until;
        }
    }
    constexpr std::uint64_t kMaxSeconds = std::numeric_limits<std::int64_t>::max() / 1000;
    return saturating_add_ms(context.clock.now_ms(),
                             static_cast<std::int64_t>(std::min(seconds, kMaxSeconds)) * 1000);
}

// The sign-in of the folder, read through the held places within `deadline`.
std::expected<std::optional<Fingerprint>, std::string>
sign_in_of(const std::filesystem::path& folder, SteadyInstant deadline) {
    return held_places().run(folder, deadline,
                             [folder] { return codex_account_fingerprint(folder); });
}

CodexRefreshResult failure_of(std::string message) {
    return std::unexpected(build_provider_error(std::move(message), std::nullopt, std::nullopt));
}

// Runs the CLI lookup and turns its outcome into the road's result.
CodexRefreshResult look_up(const CodexRefreshContext& context, const std::filesystem::path& folder,
                           std::string_view key, const std::optional<Fingerprint>& fingerprint) {
    CodexQuotaResult quota;
    try {
        quota = context.read_codex_quota(folder);
    } catch (const std::exception&) {
        quota = codex_quota_failed(kCodexLookupIncompleteMessage);
    }

    // A lookup may have used all of its time; the look at the sign-in after it gets a grace.
    const auto after = sign_in_of(folder, std::chrono::steady_clock::now() + kChildEndGrace);
    if (!after) {
        return failure_of(after.error());
    }
    if (*after != fingerprint) {
        return failure_of(std::string(kCodexSignInChangedMessage));
    }

    return std::visit(
        [&](auto& outcome) -> CodexRefreshResult {
            using Outcome = std::decay_t<decltype(outcome)>;
            if constexpr (std::is_same_v<Outcome, CodexQuotaResult::Limits>) {
                auto snapshot =
                    normalize_usage(CoreProvider::Codex, codex_rate_limits_to_usage(outcome.result),
                                    context.clock.now_ms());
                if (!snapshot) {
                    return std::unexpected(build_provider_error(std::move(snapshot.error()),
                                                                std::nullopt, std::nullopt));
                }
                return std::move(*snapshot);
            } else if constexpr (std::is_same_v<Outcome, CodexQuotaResult::RateLimited>) {
                const auto retry_at =
                    rate_limit_retry_at(context, key, fingerprint, outcome.retry_seconds);
                return std::unexpected(
                    build_provider_error(std::move(outcome.message), retry_at, std::nullopt));
            } else {
                return std::unexpected(
                    build_provider_error(std::move(outcome.message), std::nullopt, std::nullopt));
            }
        },
        quota.outcome);
}

} // namespace

CodexRefreshResult refresh_codex_profile(const CodexRefreshContext& context,
                                         const std::filesystem::path& folder,
                                         std::optional<Clock::Instant> force_since) {
    const Clock& clock = context.clock;
    const Clock::Instant started_at = clock.now_instant();
    // The folder may be on a drive that stopped answering: its sign-in and key are read within
    // the road's time, so that such a folder is answered with its text.
    const SteadyInstant deadline = std::chrono::steady_clock::now() + context.folder_time_limit;
    auto known = held_places().run(folder, deadline, [folder] {
        return std::pair{codex_account_fingerprint(folder),
                         build_provider_key(CoreProvider::Codex, folder)};
    });
    if (!known) {
        return failure_of(std::move(known.error()));
    }
    const std::optional<Fingerprint> fingerprint = known->first;
    const std::string key = known->second;

    auto slot = await_async_lock(get_codex_slot(context.slots, key));

    if (fingerprint) {
        std::optional<std::int64_t> until;
        {
            std::lock_guard hold(context.cooldowns_mutex);
            until = active_cooldown_until(context.cooldowns, key, *fingerprint);
        }
        if (until) {
            return std::unexpected(
                build_provider_error(kCodexRateLimitedMessage, until, std::nullopt));
        }
    }

    if (auto stored = reusable_outcome(*slot, fingerprint, started_at, force_since, clock)) {
        return std::move(*stored);
    }

    const Clock::Instant lookup_started = clock.now_instant();
    CodexRefreshResult result = look_up(context, folder, key, fingerprint);
    *slot = CodexSlot<CodexRefreshResult>{result, lookup_started, clock.now_instant(), fingerprint};
    return result;
}

} // namespace tessaline
