/*
 * Reads the current usage of a Claude or Cursor sign-in over HTTP and turns each outcome, good or
 * bad, into a refresh result. fetch_live_usage drives the work: under the connection's lock it
 * reads the sign-in, consults the cooldown, then the cached outcome, and only after both sends a
 * request. read_provider_response judges the answer by its status and passes a successful body on
 * to normalize_usage. The sign-in is then read a second time, before the outcome may be cached or
 * remembered. Cooldowns, snapshots and cached outcomes live in the ProviderService, and each has a
 * lock of its own.
 */
#include "providers/live_usage.h"
#include "providers/failure_text.h"
#include "support/page_text.h"

#include "providers/claude/credentials.h"
#include "providers/cooldowns.h"
#include "providers/errors.h"
#include "providers/keys.h"
#include "providers/normalize.h"
#include "providers/result_cache.h"
#include "providers/snapshot_store.h"
#include "support/held_place.h"
#include "support/json.h"
#include "support/time.h"

#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <utility>

namespace tessaline {

namespace {

const FailureText kResponseUnreadableMessage{page_text("The provider response could not be read."),
                                             FailureKind::Other};
const FailureText kResponseTooLargeMessage{
    page_text("The provider response is unexpectedly large."), FailureKind::Other};
const FailureText kResponseFormatMessage{
    page_text("The provider response format is not supported."), FailureKind::Other};

// Claude's endpoint answers only OAuth tokens that opt into this beta.
constexpr std::string_view kClaudeOAuthBeta = "oauth-2025-04-20";

// How long an outcome may be reused. A failure is asked again soon; a reading is good for five
// minutes, except Claude's, whose session window moves fast enough to matter within a minute,
// and faster still once most of it is used. A rate limit is reused for its wait, capped: the
// cooldown itself keeps the full wait.
constexpr std::uint64_t kFailureReuseSeconds = 30;
constexpr std::uint64_t kReadingReuseSeconds = 300;
constexpr std::uint64_t kMaxLiveReuseSeconds = 300;
constexpr std::uint64_t kClaudeReuseSeconds = 59;
constexpr std::uint64_t kClaudeBusySessionReuseSeconds = 29;
// Must match the label normalize_usage gives Claude's five-hour window, because
// reading_reuse_seconds finds the session by this text.
constexpr std::string_view kClaudeSessionLabel = page_text("Session");
// The busy range includes 75 and excludes 100: a session at 75.0 gets the 29-second reuse, while
// one at 74.9 or already at 100.0 gets 59 seconds.
constexpr double kBusySessionFromPercent = 75.0;
constexpr double kBusySessionBelowPercent = 100.0;

// The prefix has to come first, since fetch_live_usage recognises a rate limit by how the text
// starts and records the cooldown on that sign alone.
std::string rate_limited_message(std::uint64_t seconds) {
    return fmt::format("{} Tessaline will retry after {} seconds.", kProviderLimitingPrefix,
                       seconds);
}

std::string unexpected_status_message(long status) {
    return fmt::format("The provider returned HTTP {}. Please try again later.", status);
}

ProviderResponse failed_response(std::string message, std::uint64_t reuse_seconds) {
    return ProviderResponse{.outcome = std::unexpected(std::move(message)),
                            .reuse_seconds = reuse_seconds};
}

void add_bearer(HttpRequest& request, std::string_view access_token) {
    add_request_header(request, "Authorization", fmt::format("Bearer {}", access_token));
}

// A Retry-After value counts only when it is plain visible ASCII (or tabs); anything else is
// treated as absent and gets the default wait.
std::optional<std::string_view> usable_retry_after(const ResponseHead& head) {
    auto value = head.header("retry-after");
    if (value && !std::ranges::all_of(*value, [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte == '\t' || (byte >= 32 && byte <= 126);
        })) {
        return std::nullopt;
    }
    return value;
}

ProviderResponse read_usage_body(const LimitedResponse& response, CoreProvider provider,
                                 const Clock& clock) {
    switch (response.body_state) {
    case LimitedBodyState::too_large:
        return failed_response(std::string(kResponseTooLargeMessage), kFailureReuseSeconds);
    case LimitedBodyState::read_failed:
    case LimitedBodyState::not_read:
        return failed_response(std::string(kResponseUnreadableMessage), kFailureReuseSeconds);
    case LimitedBodyState::complete:
        break;
    }
    // Reached only with a complete body, so a parse failure here means the provider sent something
    // other than JSON, not that the text was cut short.
    auto value = parse_json(response.body);
    if (!value) {
        return failed_response(std::string(kResponseFormatMessage), kFailureReuseSeconds);
    }
    auto snapshot = normalize_usage(provider, *value, clock.now_ms());
    // Valid JSON can still hold no usable limits; that refusal gets the short failure reuse, so it
    // is asked again after 30 seconds instead of 300.
    const std::uint64_t reuse = snapshot ? kReadingReuseSeconds : kFailureReuseSeconds;
    return ProviderResponse{.outcome = std::move(snapshot), .reuse_seconds = reuse};
}

// Seconds a reading of `provider` may be reused.
std::uint64_t reading_reuse_seconds(CoreProvider provider, const Snapshot& snapshot,
                                    std::uint64_t answered_reuse) {
    // Claude ignores answered_reuse altogether: its window depends only on how full the session
    // is.
    if (provider != CoreProvider::Claude) {
        return std::min(answered_reuse, kMaxLiveReuseSeconds);
    }
    const bool busy_session = std::ranges::any_of(snapshot.metrics, [](const Metric& metric) {
        return metric.label == kClaudeSessionLabel &&
               metric.used_percent >= kBusySessionFromPercent &&
               metric.used_percent < kBusySessionBelowPercent;
    });
    return busy_session ? kClaudeBusySessionReuseSeconds : kClaudeReuseSeconds;
}

std::uint64_t outcome_reuse_seconds(CoreProvider provider, const ProviderResponse& response) {
    if (response.outcome) {
        return reading_reuse_seconds(provider, *response.outcome, response.reuse_seconds);
    }
    // Only the cached copy is capped. After a 429 with a wait of 1200 seconds the outcome is
    // cached for 300, while the cooldown is recorded with all 1200.
    return std::min(response.reuse_seconds, kMaxLiveReuseSeconds);
}

// Whether a cached outcome may answer this read instead of a new request.
bool reusable(const CachedResult& entry, const Fingerprint& token_fingerprint,
              std::optional<Clock::Instant> force_since, CoreProvider provider,
              const Clock& clock) {
    // The entry is matched by the access token's own fingerprint, so a renewed token misses the
    // cache. An entry is already stale at the exact instant it expires.
    if (entry.fingerprint != token_fingerprint || clock.now_instant() >= entry.expires_at) {
        return false;
    }
    // A forced refresh takes only what a read still running when it arrived produced.
    if (force_since && entry.started_at < *force_since) {
        return false;
    }
    if (!entry.outcome) {
        return true;
    }
    // A reading must also pass a check against now_ms, beyond the expires_at test above. The
    // window is worked out again from the reading itself: 300 seconds for Cursor, 59 or 29 for
    // Claude.
    const std::chrono::seconds window(
        reading_reuse_seconds(provider, *entry.outcome, kReadingReuseSeconds));
    return reading_still_current(*entry.outcome, clock.now_ms(), window);
}

// Seconds until `until`, rounded up, never negative.
std::uint64_t seconds_until(std::int64_t until, std::int64_t now_ms) {
    // A time already past becomes 0 before the cast to unsigned, which would otherwise turn a
    // negative wait into a huge one. Adding 999 rounds up: 1 ms gives 1 second, 1500 ms gives 2,
    // and 0 stays 0.
    const std::int64_t wait_ms = std::max<std::int64_t>(saturating_sub_ms(until, now_ms), 0);
    return (static_cast<std::uint64_t>(wait_ms) + 999) / 1000;
}

} // namespace

std::expected<LiveCredential, std::string>
read_live_credential_fingerprint(const std::filesystem::path& folder, bool default_profile,
                                 CoreProvider provider, const ProviderHooks& hooks) {
    // A reader that throws (or was never set) is a sign-in we could not read; the exception's
    // text is not shown, as it may quote what the reader saw.
    try {
        if (provider == CoreProvider::Claude) {
            auto credential = hooks.obtain_claude_credentials(folder, default_profile);
            if (!credential) {
                return std::unexpected(std::move(credential.error()));
            }
            const auto account_id = hooks.read_claude_account_id(folder, default_profile);
            // Computed before the token is moved into the result, as a moved-from string no longer
            // has a dependable value. The account id is part of it, so two accounts are told apart
            // by more than their tokens.
            const Fingerprint fingerprint =
                claude_sign_in_fingerprint(credential->access_token, account_id);
            return LiveCredential{.access_token = std::move(credential->access_token),
                                  .plan = std::move(credential->plan),
                                  .fingerprint = fingerprint};
        }
        auto token = hooks.read_cursor_local_token(folder, default_profile);
        if (!token) {
            return std::unexpected(std::move(token.error()));
        }
        // The same order matters here: the fingerprint needs the token before it is moved away.
        const Fingerprint fingerprint = cursor_sign_in_fingerprint(*token);
        return LiveCredential{
            .access_token = std::move(*token), .plan = std::nullopt, .fingerprint = fingerprint};
    } catch (...) {
        return std::unexpected(std::string(kLocalSignInUnreadableMessage));
    }
}

HttpRequest build_claude_usage_request(std::string_view base, std::string_view access_token) {
    HttpRequest request{.method = "GET", .url = fmt::format("{}{}", base, kClaudeUsagePath)};
    add_bearer(request, access_token);
    add_request_header(request, "anthropic-beta", kClaudeOAuthBeta);
    add_request_header(request, "Accept", "application/json");
    return request;
}

HttpRequest build_cursor_usage_request(std::string_view base, std::string_view access_token) {
    HttpRequest request{.method = "POST", .url = fmt::format("{}{}", base, kCursorUsagePath)};
    add_request_header(request, "Connect-Protocol-Version", "1");
    // The call takes no parameters from us, so the body is an empty JSON object.
    set_json_body(request, nlohmann::json::object());
    add_bearer(request, access_token);
    add_request_header(request, "Accept", "application/json");
    return request;
}

ProviderResponse read_provider_response(const HttpClient& client, const HttpRequest& request,
                                        CoreProvider provider, const Clock& clock) {
    // Only a successful answer has a body worth reading; the others are told by their status.
    const auto read_body = [](const ResponseHead& head) {
        return head.status >= 200 && head.status <= 299;
    };
    // The predicate is called with the response head, so the body of an error answer is not
    // wanted. The same predicate chooses the branch below, which keeps the two decisions in step.
    auto response = client.fetch_limited(request, kProviderResponseLimit, read_body);
    if (!response) {
        return failed_response(describe_transport_error(response.error()), kFailureReuseSeconds);
    }
    const long status = response->head.status;
    if (status == 401) {
        return failed_response(std::string(kSignInExpiredMessage), kFailureReuseSeconds);
    }
    if (status == 403) {
        return failed_response(std::string(kSignInCannotReadMessage), kFailureReuseSeconds);
    }
    if (status == 429) {
        // One number serves twice: it is shown in the message and returned as reuse_seconds, from
        // which fetch_live_usage records the cooldown. It must therefore stay uncapped here.
        const std::uint64_t seconds =
            retry_after_seconds(usable_retry_after(response->head), clock.now_ms());
        return failed_response(rate_limited_message(seconds), seconds);
    }
    if (read_body(response->head)) {
        return read_usage_body(*response, provider, clock);
    }
    return failed_response(unexpected_status_message(status), kFailureReuseSeconds);
}

RefreshResult fetch_live_usage(const std::filesystem::path& folder,
                               std::optional<Clock::Instant> force_since, ProviderService& service,
                               bool default_profile, CoreProvider provider) {
    const Clock& clock = *service.clock;
    // The key resolves the folder, which may be on a drive that stopped answering.
    auto looked_key =
        look_at_folder(folder, [provider, folder] { return build_provider_key(provider, folder); });
    // Without a key there is no way to look up a cooldown or an earlier snapshot, so the error
    // carries neither.
    if (!looked_key) {
        return std::unexpected(
            build_provider_error(std::move(looked_key.error()), std::nullopt, std::nullopt));
    }
    const std::string key = std::move(*looked_key);
    // Held until the reply is built: two reads of one folder never overlap, and the second
    // usually finds the first one's outcome below.
    const auto key_lock = await_async_lock(get_key_lock(service.key_locks, key));

    auto credential =
        read_live_credential_fingerprint(folder, default_profile, provider, service.hooks);
    if (!credential) {
        return std::unexpected(
            build_provider_error(std::move(credential.error()), std::nullopt, std::nullopt));
    }
    const Fingerprint sign_in = credential->fingerprint;
    // Two identities are in use from here on. sign_in files cooldowns and snapshots, and for
    // Claude covers the account id too; token_fingerprint covers the token alone and guards the
    // cached outcome.
    const Fingerprint token_fingerprint = fingerprint_token(credential->access_token);
    const ProviderStores stores = service.stores();
    const auto fail = [&](std::string message, const Fingerprint& fingerprint) -> RefreshResult {
        return std::unexpected(
            fail_with_last_snapshot(stores, std::move(message), key, fingerprint, provider));
    };

    std::optional<std::int64_t> cooldown_until;
    {
        std::lock_guard guard(service.cooldowns.mutex);
        cooldown_until = active_cooldown_until(service.cooldowns.value, key, sign_in);
    }
    // This comes before the cache and does not look at force_since, so even a forced refresh sends
    // nothing while a cooldown is active.
    if (cooldown_until) {
        return fail(rate_limited_message(seconds_until(*cooldown_until, clock.now_ms())), sign_in);
    }

    {
        auto cache = service.live_results.lock();
        const CachedResult* entry = cache.find(key);
        if (entry != nullptr && reusable(*entry, token_fingerprint, force_since, provider, clock)) {
            // A cached failure goes through fail again instead of being returned as stored, so it
            // is paired with the last snapshot as it stands now.
            if (!entry->outcome) {
                return fail(entry->outcome.error(), sign_in);
            }
            // The plan is set on a copy, leaving the cached entry as it was. The sign-in's plan
            // wins over the one read from the answer.
            Snapshot copy = *entry->outcome;
            if (credential->plan) {
                copy.plan = *credential->plan;
            }
            return copy;
        }
    }

    // Taken before the request goes out, because reusable compares it with force_since. If a
    // forced refresh arrives at second 10, an outcome started at second 12 may answer it, but one
    // started at second 8 may not.
    const Clock::Instant started_at = clock.now_instant();
    const HttpRequest request =
        provider == CoreProvider::Claude
            ? build_claude_usage_request(service.usage_hosts.claude, credential->access_token)
            : build_cursor_usage_request(service.usage_hosts.cursor, credential->access_token);
    ProviderResponse response = read_provider_response(service.client, request, provider, clock);
    // Set before the outcome is remembered and cached, so both stored copies carry the sign-in's
    // plan as well.
    if (response.outcome && credential->plan) {
        response.outcome->plan = *credential->plan;
    }
    // Recorded before the sign-in is read again: the limit applies to the sign-in that was used,
    // and must hold even if the second read fails or finds another account.
    if (!response.outcome && response.outcome.error().starts_with(kProviderLimitingPrefix)) {
        std::lock_guard guard(service.cooldowns.mutex);
        record_cooldown(service.cooldowns.value, key, sign_in, response.reuse_seconds);
    }

    // The answer belongs to the sign-in it was asked with; if the user switched accounts while
    // it was in flight, it must not be shown, cached or kept for the new one.
    auto after = read_live_credential_fingerprint(folder, default_profile, provider, service.hooks);
    // If the second read fails, nothing proves whose answer this is, so it is dropped without
    // being cached or remembered.
    if (!after) {
        return std::unexpected(
            build_provider_error(std::move(after.error()), std::nullopt, std::nullopt));
    }
    if (after->fingerprint != sign_in) {
        {
            // The entry under this key was made for the earlier sign-in, so it is removed. The
            // failure then uses the new fingerprint, so that no snapshot of the previous account
            // is asked for.
            auto cache = service.live_results.lock();
            take_cached_result(cache, key);
        }
        return fail(std::string(kSignInChangedMessage), after->fingerprint);
    }

    // Only a reading is remembered. A failure leaves the last good snapshot in place, which is
    // what fail needs to show beside the error.
    if (response.outcome) {
        std::lock_guard guard(service.snapshots.mutex);
        remember_snapshot(service.snapshots.value, key, sign_in, *response.outcome);
    }
    {
        auto cache = service.live_results.lock();
        // The expiry counts from now, after the exchange, and not from started_at, so a slow
        // answer does not use up its own reuse time.
        const Clock::Instant now = clock.now_instant();
        tidy_live_results(cache, now);
        const auto reuse = std::chrono::seconds(outcome_reuse_seconds(provider, response));
        // The outcome is copied into the cache, since it is moved out to the caller just below.
        // Failures are stored too, which keeps repeated polling from sending a request each time.
        store_cached_result(cache, key,
                            CachedResult{.outcome = response.outcome,
                                         .started_at = started_at,
                                         .expires_at = now + reuse,
                                         .fingerprint = token_fingerprint});
    }
    if (response.outcome) {
        return std::move(*response.outcome);
    }
    return fail(std::move(response.outcome.error()), sign_in);
}

} // namespace tessaline
