#pragma once

// Live usage reads of Claude and Cursor: one HTTP request to the provider's own usage endpoint
// with the sign-in that the provider's application keeps on this machine, wrapped in what every
// live read needs: one read per connection at a time, a short reuse of the last outcome so the
// panel's polling never hammers the provider, the persisted rate-limit cooldown, a check that
// the sign-in did not change while the request was in flight, and the last good reading of the
// same sign-in with every failure.

#include "providers/failure_text.h"
#include "providers/fingerprints.h"
#include "providers/service.h"
#include "providers/snapshot.h"
#include "support/clock.h"
#include "support/http_client.h"
#include "support/page_text.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline {

inline constexpr std::string_view kClaudeUsagePath = "/api/oauth/usage";
inline constexpr std::string_view kCursorUsagePath =
    "/aiserver.v1.DashboardService/GetCurrentPeriodUsage";

// A usage answer is a few kilobytes; anything near this is not one.
inline constexpr std::size_t kProviderResponseLimit = 1'048'576;

// Every rate-limit text starts with these words; the refresh roads recognise a rate limit by
// them and record a cooldown.
inline constexpr std::string_view kProviderLimitingPrefix =
    page_text("The provider is limiting requests.");

inline const FailureText kSignInChangedMessage{
    page_text("Your provider sign-in changed. Refresh again to read the current account."),
    FailureKind::SignIn};
inline const FailureText kSignInExpiredMessage{
    page_text("Your sign-in has expired. Sign in again using the provider app."),
    FailureKind::SignIn};
inline const FailureText kSignInCannotReadMessage{
    page_text("Your sign-in cannot read usage limits. Sign in again using the provider app."),
    FailureKind::SignIn};

// The sign-in one live read uses: the access token, Claude Code's plan name (Cursor has none)
// and the fingerprint that tells which sign-in it is. The token is never logged or put into a
// message.
struct LiveCredential {
    std::string access_token;
    std::optional<std::string> plan;
    Fingerprint fingerprint;
};

// Reads the sign-in of a live Claude or Cursor read through the service's hooks, on the calling
// thread (it blocks). The error is the reader's own text, or kLocalSignInUnreadableMessage
// (providers/claude/credentials.h) when the reader failed unexpectedly.
std::expected<LiveCredential, std::string>
read_live_credential_fingerprint(const std::filesystem::path& folder, bool default_profile,
                                 CoreProvider provider, const ProviderHooks& hooks);

// The request for Claude's OAuth usage on the host `base`.
HttpRequest build_claude_usage_request(std::string_view base, std::string_view access_token);

// The request for Cursor's current-period usage on the host `base`.
HttpRequest build_cursor_usage_request(std::string_view base, std::string_view access_token);

// One answer of a usage endpoint: the reading or the user's text, and for how many seconds that
// outcome may be reused.
struct ProviderResponse {
    std::expected<Snapshot, std::string> outcome;
    std::uint64_t reuse_seconds = 0;
};

// Sends a usage request, checks the answer (status, size, JSON) and normalises it for
// `provider`. Every failure is an outcome; it never fails itself.
ProviderResponse read_provider_response(const HttpClient& client, const HttpRequest& request,
                                        CoreProvider provider, const Clock& clock);

// The whole live read of Claude or Cursor (any provider other than Claude gets the Cursor
// request) for a resolved profile folder. `force_since` is the instant a forced refresh
// arrived, none for an ordinary one; `default_profile` says that the refresh named no folder.
// Blocks for the sign-in reads and the exchange.
RefreshResult fetch_live_usage(const std::filesystem::path& folder,
                               std::optional<Clock::Instant> force_since, ProviderService& service,
                               bool default_profile, CoreProvider provider);

} // namespace tessaline
