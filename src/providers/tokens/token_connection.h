#pragma once

// Connections of Codex and Cursor through an account token the user pasted into Connections:
// connecting one (check, one usage read, the page's confirmation, then the save), reading usage
// with the saved one (the token mode of refresh_provider), and forgetting it with everything
// learnt through it. Every step of one connection runs under the connection's key lock
// ("token:codex", "token:cursor"), so a refresh, a connect and a forget of the same provider
// never interleave. All of it blocks (secret store, HTTP, the Codex CLI, the page's answer):
// run on a command's worker.

#include "platform/page_connection.h"
#include "providers/connection_change.h"
#include "providers/failure_text.h"
#include "providers/live_usage.h"
#include "providers/pending_changes.h"
#include "providers/service.h"
#include "providers/snapshot.h"
#include "providers/tokens/account_token.h"
#include "providers/tokens/token_store.h"
#include "support/page_text.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline {

inline const FailureText kRetryWaitMessage{
    page_text("The provider is limiting requests. Wait for the retry time."), FailureKind::Other};
inline const FailureText kClaudeTokenConnectionMessage{
    page_text(
        "Claude subscription tokens are not supported. Its local history connection is optional."),
    FailureKind::SignIn};
inline const FailureText kSavedTokenChangedMessage{
    page_text("The saved account token changed during refresh. Try again."), FailureKind::Other};
inline const FailureText kCursorTokenRejectedMessage{
    page_text("The account token has expired or cannot read subscription limits. Replace it in "
              "Connections."),
    FailureKind::SignIn};

// A Codex reading is reused for this long, like the Codex CLI road's.
inline constexpr std::uint64_t kCodexTokenReuseSeconds = 290;

// What the token commands use beside the provider service.
struct TokenCommandServices {
    AccountTokenStore& tokens;
    PendingConnectionChanges& pending_changes;
    std::chrono::milliseconds confirmation_wait = kConnectionChangeWait;
};

// The hook that the set-up stores as ProviderHooks::load_checked_account_token.
std::function<std::expected<AccountToken, std::string>(CoreProvider)>
load_checked_account_token_hook(AccountTokenStore& tokens);

// One usage read with `token`: Cursor's usage endpoint over HTTP, or a Codex app-server session
// signed in with the token. Every failure is an outcome; `reuse_seconds` says for how long the
// outcome may be reused (after a rate limit, the provider's wait).
ProviderResponse fetch_usage_with_account_token(ProviderService& service, const AccountToken& token,
                                                CoreProvider provider);

// The token mode of refresh_provider: usage read with the token saved for `provider`, reusing
// a recent outcome of the same token (a forced refresh only one whose read began at or after
// `force_since`), honouring its cooldown, and failing when the saved token was replaced while
// the read ran.
RefreshResult refresh_with_account_token(ProviderService& service, CoreProvider provider,
                                         std::optional<Clock::Instant> force_since);

// The command connect_account_token: checks the pasted token, reads usage with it once, has the
// page confirm the change on `ready`, saves the token with the page's `generation` and primes
// the caches with the reading, which is the reply. Nothing is saved unless the page confirmed.
RefreshResult connect_account_token(ProviderService& service, TokenCommandServices& commands,
                                    CoreProvider provider, std::string_view token,
                                    std::optional<std::string_view> account_id,
                                    const std::optional<std::string>& generation,
                                    std::optional<platform::CallbackChannel>& ready);

// The command forget_account_token: after the page confirmed on `ready`, removes the saved
// token of `provider`, its cached outcome, its saved reading and its cooldown. A provider
// without a saved token is forgotten all the same.
std::expected<void, std::string>
forget_account_token(ProviderService& service, TokenCommandServices& commands,
                     CoreProvider provider, std::optional<platform::CallbackChannel>& ready);

// The removal step of forget_account_token.
std::expected<void, std::string> delete_account_token(AccountTokenStore& tokens,
                                                      CoreProvider provider);

} // namespace tessaline
