#include "providers/errors.h"
#include "support/page_text.h"

#include "providers/claude/credentials.h"
#include "providers/claude/renewal.h"
#include "providers/codex/app_server.h"
#include "providers/codex/quota.h"
#include "providers/codex/refresh.h"
#include "providers/cursor/local_sign_in.h"
#include "providers/live_usage.h"
#include "providers/tokens/stored_token.h"
#include "providers/tokens/token_connection.h"
#include "providers/tokens/token_store.h"
#include "support/json.h"
#include "support/platform_texts.h"

#include <algorithm>

#include <cmath>
#include <utility>

namespace tessaline {

namespace {

// A saved reading with a longer plan name or more windows than the panel ever shows is not ours
// to trust; a longer window label would not fit the card.
constexpr std::size_t kMaxPlanBytes = 120;
constexpr std::size_t kMaxWindows = 16;
constexpr std::size_t kMaxLabelBytes = 99;

// Sign-in problems are told apart from passing failures by the wording of our own messages:
// "sign-in" and "Sign in" are matched exactly, so a lower-case "sign in" does not count.
constexpr std::string_view kSignInWords[] = {"sign-in", "Sign in", "subscription"};
constexpr std::string_view kExpiredCodexToken =
    page_text("Your Codex account token expired. Replace it in Connections.");

ErrorCode code_of(std::string_view message, const std::optional<std::int64_t>& retry_at) {
    if (retry_at) {
        return ErrorCode::RateLimited;
    }
    for (std::string_view word : kSignInWords) {
        if (message.find(word) != std::string_view::npos) {
            return ErrorCode::SignInRequired;
        }
    }
    if (message == kExpiredCodexToken) {
        return ErrorCode::SignInRequired;
    }
    return ErrorCode::Unavailable;
}

// Our texts for a command-line tool that is not installed: signing in cannot help before it is.
constexpr std::string_view kCliMissingTexts[] = {
    kCodexCliMissingMessage,
    kCodexCliMissingForTokenMessage,
    kClaudeRenewalCliMissing,
};

// Our texts after which the panel sends the user to sign in again or to renew the connection:
// a sign-in that is missing, unusable or changed, a token that cannot read limits, and a tool
// that has to be updated before it signs in.
constexpr std::string_view kSignInTexts[] = {
    kClaudeSignInExpired,
    kClaudeNotSignedIn,
    kClaudeSignInNotChecked,
    kClaudeSignInUnreadable,
    kClaudeSignInTooLarge,
    kClaudeSignInFormatUnsupported,
    kClaudeNotSubscription,
    kClaudeSignInMissingScope,
    kClaudeRenewalCannotStart,
    kCodexInitializeFailedMessage,
    kCodexTokenRefusedMessage,
    kCodexTokenCannotReadMessage,
    kCodexSignInNeededMessage,
    kCodexSignInChangedMessage,
    kCursorNotSignedIn,
    kCursorSignInNotOpened,
    kCursorSignInDatabaseUnavailable,
    kCursorSealedSignInMalformed,
    kCursorSealedSignInVersion,
    kCursorSignInKeyFailed,
    kCursorPlainSignInUnsupported,
    kCursorTokenUnsupported,
    kLocalSignInUnreadableMessage,
    kSignInChangedMessage,
    kSignInExpiredMessage,
    kSignInCannotReadMessage,
    kClaudeTokenRefusedMessage,
    kApiKeyRefusedMessage,
    kClaudeTokenConnectionMessage,
    kCursorTokenRejectedMessage,
    kClaudeTokensUnsupportedMessage,
    platform_text::cursor_sign_in_locked,
    platform_text::keyring_sign_in_not_found,
    platform_text::keyring_sign_in_unreadable,
    platform_text::keyring_sign_in_unsupported,
};

template <std::size_t N>
bool is_one_of(std::string_view message, const std::string_view (&texts)[N]) {
    return std::ranges::find(texts, message) != std::end(texts);
}

FailureKind kind_of(std::string_view message) {
    if (is_one_of(message, kCliMissingTexts)) {
        return FailureKind::CliMissing;
    }
    if (is_one_of(message, kSignInTexts)) {
        return FailureKind::SignIn;
    }
    return FailureKind::Other;
}

std::optional<Snapshot> usable_last_snapshot(const Snapshots& store, std::string_view key,
                                             const Fingerprint& fingerprint,
                                             CoreProvider provider) {
    auto it = store.entries.find(key);
    if (it == store.entries.end()) {
        return std::nullopt;
    }
    const Saved& saved = it->second;
    if (saved.fingerprint != fingerprint_digest(fingerprint) || saved.snapshot.id != provider) {
        return std::nullopt;
    }
    const std::int64_t now_ms = store.clock->now_ms();
    const auto age = saved_snapshot_age_ms(saved.snapshot, now_ms);
    if (!age || saved.snapshot.plan.size() > kMaxPlanBytes ||
        saved.snapshot.metrics.size() > kMaxWindows) {
        return std::nullopt;
    }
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

ProviderError build_provider_error(std::string message, std::optional<std::int64_t> retry_at,
                                   std::optional<Snapshot> last_snapshot) {
    const ErrorCode code = code_of(message, retry_at);
    const FailureKind kind = kind_of(message);
    return ProviderError{.code = code,
                         .kind = kind,
                         .message = std::move(message),
                         .retry_at = retry_at,
                         .last_snapshot = std::move(last_snapshot)};
}

ProviderError fail_with_last_snapshot(const ProviderStores& stores, std::string message,
                                      std::string_view key, const Fingerprint& fingerprint,
                                      CoreProvider provider) {
    std::optional<std::int64_t> retry_at;
    {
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
    value["lastSnapshot"] =
        error.last_snapshot ? snapshot_to_value(*error.last_snapshot) : nlohmann::json(nullptr);
    return value;
}

std::expected<Snapshot, nlohmann::json>
serialize_refresh_error(std::expected<Snapshot, ProviderError> result) {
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
