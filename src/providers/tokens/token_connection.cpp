/*
 * Connects, refreshes and forgets the pasted account tokens of Codex and Cursor. Each of these
 * commands holds the provider's key lock through its reads, saves and updates, so they run one at
 * a time for a provider. A refresh loads the saved token, tries the cooldown and the cached
 * outcome, and only then asks the provider; a connect reads usage with the new token first and
 * saves it after confirmation. Cooldowns, snapshots and cached results are shared through
 * ProviderService, stored with the token's fingerprint, and locked one after another rather than
 * nested.
 */
#include "providers/tokens/token_connection.h"
#include "providers/failure_text.h"
#include "support/page_text.h"

#include "providers/codex/app_server.h"
#include "providers/codex/rate_limits.h"
#include "providers/cooldowns.h"
#include "providers/errors.h"
#include "providers/fingerprints.h"
#include "providers/keys.h"
#include "providers/normalize.h"
#include "providers/result_cache.h"
#include "providers/snapshot_store.h"
#include "providers/tokens/stored_token.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace tessaline {

namespace {

// Used for failures that bring no waiting time of their own; a rate limit carries its retry time
// instead.
constexpr std::uint64_t kFailureReuseSeconds = 30;

const FailureText kCodexTokenLookupIncompleteMessage{
    page_text("The Codex token lookup could not complete."), FailureKind::Other};
const FailureText kSavedTokenReadIncompleteMessage{
    page_text("The saved account token could not be read."), FailureKind::Other};
const FailureText kTokenSaveIncompleteMessage{page_text("The account token could not be saved."),
                                              FailureKind::Other};
const FailureText kTokenRemovalIncompleteMessage{
    page_text("The account token could not be removed."), FailureKind::Other};

// A failure that carries neither a retry time nor a last reading.
RefreshResult plain_failure(std::string_view message) {
    return std::unexpected(build_provider_error(std::string(message), std::nullopt, std::nullopt));
}

// The seconds become the lifetime of the cached failure and, for a rate limit, also the length of
// the cooldown.
ProviderResponse failed_read(std::string_view message, std::uint64_t reuse_seconds) {
    return {std::unexpected(std::string(message)), reuse_seconds};
}

// The account id goes in together with the token, so the same token under another account id
// counts as a different credential.
Fingerprint fingerprint_of(const AccountToken& token) {
    return fingerprint_credential(token.access_token, token.account_id);
}

// A rate limit is recognised only by how its message begins, so rewording such a message without
// the prefix would leave no cooldown recorded.
bool is_rate_limit(const std::string& message) {
    return message.starts_with(kProviderLimitingPrefix);
}

bool cooldown_running(ProviderService& service, std::string_view key,
                      const Fingerprint& fingerprint) {
    std::lock_guard guard(service.cooldowns.mutex);
    return active_cooldown_until(service.cooldowns.value, key, fingerprint).has_value();
}

void record_rate_limit(ProviderService& service, std::string_view key,
                       const Fingerprint& fingerprint, std::uint64_t seconds) {
    std::lock_guard guard(service.cooldowns.mutex);
    record_cooldown(service.cooldowns.value, key, fingerprint, seconds);
}

// A copy of the key's cached outcome when it may stand in for a new read: same token, not
// expired, read after a forced refresh arrived, and (a reading) still current by its own time
// for the reuse time the entry was kept for. The cache lock is released on return.
std::optional<std::expected<Snapshot, std::string>>
reusable_outcome(ProviderService& service, std::string_view key, const Fingerprint& fingerprint,
                 std::optional<Clock::Instant> force_since) {
    auto cache = service.token_results.lock();
    const CachedResult* entry = cache.find(key);
    // With a forced refresh that arrived at 100 s, an outcome whose read began at 99 s is refused
    // and one begun at 100 s is accepted, so several forced refreshes waiting on the key lock can
    // share one read.
    if (entry == nullptr || entry->fingerprint != fingerprint ||
        service.clock->now_instant() >= entry->expires_at ||
        (force_since && entry->started_at < *force_since)) {
        return std::nullopt;
    }
    // The span runs from the read's start to the entry's expiry: a read that took 3 s and may be
    // reused for 60 s gives 63 s. A cached failure has no reading time and skips this test.
    if (entry->outcome &&
        !reading_still_current(*entry->outcome, service.clock->now_ms(),
                               std::chrono::duration_cast<std::chrono::milliseconds>(
                                   entry->expires_at - entry->started_at))) {
        return std::nullopt;
    }
    return entry->outcome;
}

std::expected<AccountToken, std::string> fetch_saved_account_token(ProviderService& service,
                                                                   CoreProvider provider) {
    const auto& load = service.hooks.load_checked_account_token;
    if (!load) {
        return std::unexpected(std::string(kSavedTokenReadIncompleteMessage));
    }
    // Exceptions end here as ordinary errors, so a refresh can treat a throwing hook like any
    // other failed load.
    try {
        return load(provider);
    } catch (...) {
        return std::unexpected(std::string(kSavedTokenReadIncompleteMessage));
    }
}

ProviderResponse fetch_codex_usage(ProviderService& service, const AccountToken& token) {
    const auto& read = service.hooks.read_codex_quota_with_token;
    if (!read) {
        return failed_read(kCodexTokenLookupIncompleteMessage, kFailureReuseSeconds);
    }
    CodexQuotaResult result;
    try {
        result = read(AccountToken(token));
    } catch (...) {
        return failed_read(kCodexTokenLookupIncompleteMessage, kFailureReuseSeconds);
    }
    if (const auto* failed = std::get_if<CodexQuotaResult::Failed>(&result.outcome)) {
        return failed_read(failed->message, kFailureReuseSeconds);
    }
    // The result's own retry time replaces the fixed one, because the caller turns it into the
    // cooldown's length.
    if (const auto* limited = std::get_if<CodexQuotaResult::RateLimited>(&result.outcome)) {
        return failed_read(limited->message, limited->retry_seconds);
    }
    // The branches above have returned for the failed and rate-limited outcomes. std::get throws
    // on any other alternative than Limits, so a new kind of outcome needs its own branch before
    // this line.
    const auto& limits = std::get<CodexQuotaResult::Limits>(result.outcome);
    auto snapshot = normalize_usage(CoreProvider::Codex, codex_rate_limits_to_usage(limits.result),
                                    service.clock->now_ms());
    if (!snapshot) {
        return failed_read(snapshot.error(), kFailureReuseSeconds);
    }
    return {std::move(*snapshot), kCodexTokenReuseSeconds};
}

ProviderResponse fetch_cursor_usage(ProviderService& service, const AccountToken& token) {
    auto response = read_provider_response(
        service.client, build_cursor_usage_request(service.usage_hosts.cursor, token.access_token),
        CoreProvider::Cursor, *service.clock);
    if (!response.outcome) {
        const std::string& message = response.outcome.error();
        // The usage endpoint's sign-in texts speak of the provider app, which has nothing to do
        // with a pasted token.
        if (message.find("sign-in") != std::string::npos || message.starts_with("Sign in")) {
            // Only the text is replaced; the reuse time stays as the read set it.
            response.outcome = std::unexpected(std::string(kCursorTokenRejectedMessage));
        }
    }
    return response;
}

} // namespace

std::function<std::expected<AccountToken, std::string>(CoreProvider)>
load_checked_account_token_hook(AccountTokenStore& tokens) {
    // The store is captured by reference, so it must outlive the returned function and its copies.
    return [&tokens](CoreProvider kind) { return load_checked_account_token(tokens, kind); };
}

ProviderResponse fetch_usage_with_account_token(ProviderService& service, const AccountToken& token,
                                                CoreProvider provider) {
    // There is no default case, so compilers that warn about unhandled enumerators point here when
    // a provider is added. Claude falls through to the refusal below.
    switch (provider) {
    case CoreProvider::Codex:
        return fetch_codex_usage(service, token);
    case CoreProvider::Cursor:
        return fetch_cursor_usage(service, token);
    case CoreProvider::Claude:
        break;
    }
    return failed_read(kClaudeTokensUnsupportedMessage, kFailureReuseSeconds);
}

RefreshResult refresh_with_account_token(ProviderService& service, CoreProvider provider,
                                         std::optional<Clock::Instant> force_since) {
    const auto key = token_provider_key(provider);
    if (!key) {
        return plain_failure(kClaudeTokenConnectionMessage);
    }
    // Held until the function returns, across the network read as well. A second refresh of this
    // provider waits here and can then reuse the first one's outcome, and a connect or forget
    // cannot slip in between the steps.
    auto connection = await_async_lock(get_key_lock(service.key_locks, *key));

    auto token = fetch_saved_account_token(service, provider);
    if (!token) {
        return plain_failure(token.error());
    }
    const Fingerprint fingerprint = fingerprint_of(*token);

    // This comes before the cache and does not look at force_since, so even a forced refresh sends
    // no request while the wait is running.
    if (cooldown_running(service, *key, fingerprint)) {
        return std::unexpected(fail_with_last_snapshot(
            service.stores(), std::string(kRetryWaitMessage), *key, fingerprint, provider));
    }

    // The outer optional says whether an outcome may be reused, the inner expected whether that
    // outcome was a reading. Failures are reused too, which keeps a failing provider from being
    // asked again on each refresh.
    if (auto reused = reusable_outcome(service, *key, fingerprint, force_since)) {
        if (!*reused) {
            return std::unexpected(fail_with_last_snapshot(
                service.stores(), std::move(reused->error()), *key, fingerprint, provider));
        }
        return std::move(**reused);
    }

    // Taken before the read. A later instant would let this outcome satisfy a forced refresh that
    // arrived while the read was already under way.
    const Clock::Instant started_at = service.clock->now_instant();
    ProviderResponse read = fetch_usage_with_account_token(service, *token, provider);
    // Recorded before the token is loaded again: the limit belongs to the fingerprint that was
    // used for the read, whatever is saved by now.
    if (!read.outcome && is_rate_limit(read.outcome.error())) {
        record_rate_limit(service, *key, fingerprint, read.reuse_seconds);
    }

    // A token replaced while the read ran (connected anew, or forgotten) must not have its
    // predecessor's reading shown or kept under its name.
    const auto after = fetch_saved_account_token(service, provider);
    // A load that fails counts as a change too. The fresh outcome is discarded and the key's
    // cached entry removed, so the next refresh starts from the token saved then.
    if (!after || fingerprint_of(*after) != fingerprint) {
        auto cache = service.token_results.lock();
        take_cached_result(cache, *key);
        return plain_failure(kSavedTokenChangedMessage);
    }

    // Only a success replaces the remembered snapshot; after a failure the earlier one stays
    // available to fail_with_last_snapshot below.
    if (read.outcome) {
        std::lock_guard guard(service.snapshots.mutex);
        remember_snapshot(service.snapshots.value, std::string(*key), fingerprint, *read.outcome);
    }
    {
        auto cache = service.token_results.lock();
        // The lifetime counts from the end of the read: begun at 10 s, finished at 13 s and
        // reusable for 60 s, the entry expires at 73 s. The outcome is copied into the entry
        // because it is still needed for the return value.
        const Clock::Instant now = service.clock->now_instant();
        store_cached_result(cache, *key,
                            CachedResult{read.outcome, started_at,
                                         now + std::chrono::seconds(read.reuse_seconds),
                                         fingerprint});
    }
    if (!read.outcome) {
        return std::unexpected(fail_with_last_snapshot(
            service.stores(), std::move(read.outcome.error()), *key, fingerprint, provider));
    }
    return std::move(*read.outcome);
}

RefreshResult connect_account_token(ProviderService& service, TokenCommandServices& commands,
                                    CoreProvider provider, std::string_view token,
                                    std::optional<std::string_view> account_id,
                                    const std::optional<std::string>& generation,
                                    std::optional<platform::CallbackChannel>& ready) {
    // A missing tag is allowed, a malformed one is not. It is refused before any lock is taken or
    // request sent.
    if (generation && !is_generation_tag(*generation)) {
        return plain_failure(kConnectionSettingsUnavailable);
    }
    auto checked = validate_account_token(provider, token, account_id);
    if (!checked) {
        return plain_failure(checked.error());
    }
    const auto key = token_provider_key(provider);
    if (!key) {
        return plain_failure(kClaudeTokenConnectionMessage);
    }
    auto connection = await_async_lock(get_key_lock(service.key_locks, *key));
    const Fingerprint fingerprint = fingerprint_of(*checked);

    if (cooldown_running(service, *key, fingerprint)) {
        return std::unexpected(fail_with_last_snapshot(
            service.stores(), std::string(kRetryWaitMessage), *key, fingerprint, provider));
    }

    // The reading's start, so that a forced refresh queued behind this command reuses it only
    // when it arrived before the read began.
    const Clock::Instant started_at = service.clock->now_instant();
    ProviderResponse read = fetch_usage_with_account_token(service, *checked, provider);
    // The token has to deliver a reading before it can be saved, so a rejected one leaves the
    // existing connection in place. Unlike in a refresh, the failure is not cached, since the
    // key's entry may belong to the token that is still saved.
    if (!read.outcome) {
        if (is_rate_limit(read.outcome.error())) {
            record_rate_limit(service, *key, fingerprint, read.reuse_seconds);
        }
        return std::unexpected(fail_with_last_snapshot(
            service.stores(), std::move(read.outcome.error()), *key, fingerprint, provider));
    }

    // Up to this point nothing has been saved, so a missing confirmation leaves the old token and
    // its readings as they were. The key lock stays held during the wait, and refreshes of this
    // provider wait with it.
    if (auto confirmed =
            confirm_connection_change(ready, commands.pending_changes, commands.confirmation_wait);
        !confirmed) {
        return plain_failure(confirmed.error());
    }

    std::expected<void, std::string> stored;
    try {
        // Saving comes before the shared state is updated. If it fails, the cached outcome,
        // snapshot and cooldown still describe the earlier connection.
        stored = store_account_token(commands.tokens, provider, *checked, generation);
    } catch (...) {
        return plain_failure(kTokenSaveIncompleteMessage);
    }
    if (!stored) {
        return plain_failure(stored.error());
    }

    {
        std::lock_guard guard(service.cooldowns.mutex);
        forget_cooldown(service.cooldowns.value, *key);
    }
    {
        // Forgetting and remembering happen under one lock, so no other holder of it sees the key
        // without a snapshot in between.
        std::lock_guard guard(service.snapshots.mutex);
        forget_saved_snapshot(service.snapshots.value, *key);
        remember_snapshot(service.snapshots.value, std::string(*key), fingerprint, *read.outcome);
    }
    {
        // Caching the reading lets a refresh that follows the connect answer without a second
        // request. started_at is still the read's start, while the expiry counts from now, after
        // the confirmation and the save.
        auto cache = service.token_results.lock();
        const Clock::Instant now = service.clock->now_instant();
        store_cached_result(cache, *key,
                            CachedResult{*read.outcome, started_at,
                                         now + std::chrono::seconds(read.reuse_seconds),
                                         fingerprint});
    }
    return std::move(*read.outcome);
}

// Removes the saved item only and takes no key lock itself; forget_account_token holds that lock
// around the call and clears the readings afterwards.
std::expected<void, std::string> delete_account_token(AccountTokenStore& tokens,
                                                      CoreProvider provider) {
    const auto account = account_token_connection_id(provider);
    if (!account) {
        return std::unexpected(std::string(kClaudeTokensUnsupportedMessage));
    }
    return remove_keychain_token(tokens, *account);
}

std::expected<void, std::string>
forget_account_token(ProviderService& service, TokenCommandServices& commands,
                     CoreProvider provider, std::optional<platform::CallbackChannel>& ready) {
    const auto key = token_provider_key(provider);
    if (!key) {
        return std::unexpected(std::string(kClaudeTokenConnectionMessage));
    }
    auto connection = await_async_lock(get_key_lock(service.key_locks, *key));

    if (auto confirmed =
            confirm_connection_change(ready, commands.pending_changes, commands.confirmation_wait);
        !confirmed) {
        return confirmed;
    }
    std::expected<void, std::string> removed;
    try {
        // The item goes first: when removal fails, the function returns with the readings and the
        // cooldown untouched, matching a token that may still be saved.
        removed = delete_account_token(commands.tokens, provider);
    } catch (...) {
        return std::unexpected(std::string(kTokenRemovalIncompleteMessage));
    }
    if (!removed) {
        return removed;
    }
    {
        // The three stores are cleared by key, whatever fingerprint their entries carry, and each
        // lock is released before the next is taken. Since the key lock is still held, a refresh
        // queued behind this command starts only after all three are cleared.
        auto cache = service.token_results.lock();
        take_cached_result(cache, *key);
    }
    {
        std::lock_guard guard(service.snapshots.mutex);
        forget_saved_snapshot(service.snapshots.value, *key);
    }
    {
        std::lock_guard guard(service.cooldowns.mutex);
        forget_cooldown(service.cooldowns.value, *key);
    }
    return {};
}

} // namespace tessaline
