#pragma once

#include "providers/failure_text.h"
#include "providers/tokens/account_token.h"
#include "support/page_text.h"
#include "support/process.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace tessaline {

// Codex quotas come from the user's own Codex CLI, started as an app-server that speaks
// line-delimited JSON-RPC on its standard input and output. One session asks it for the
// account's rate limits and ends; nothing of it outlives the call.

// The outcome of one app-server session.
struct CodexQuotaResult {
    struct Failed {
        std::string message; // for the user

        bool operator==(const Failed&) const = default;
    };
    struct RateLimited {
        std::uint64_t retry_seconds = 0; // already kept within the cooldown bounds
        std::string message;

        bool operator==(const RateLimited&) const = default;
    };
    struct Limits {
        nlohmann::json result; // the rate-limit answer's `result`, null when it had none

        bool operator==(const Limits&) const = default;
    };

    std::variant<Failed, RateLimited, Limits> outcome;

    bool operator==(const CodexQuotaResult&) const = default;
};

inline CodexQuotaResult codex_quota_failed(std::string_view message) {
    return {CodexQuotaResult::Failed{std::string(message)}};
}

// Texts of the session; the page translates them by their exact wording.
inline const FailureText kCodexRequestNotSentMessage{
    page_text("The Codex app-server request could not be sent."), FailureKind::Other};
inline const FailureText kCodexTimedOutMessage{
    page_text("Codex quota lookup timed out. Local history is still available."),
    FailureKind::Other};
inline const FailureText kCodexLookupIncompleteMessage{
    page_text("The Codex quota lookup could not complete."), FailureKind::Other};
inline const FailureText kCodexOversizeMessage{
    page_text("The Codex app-server response exceeded the safe size limit."), FailureKind::Other};
inline const FailureText kCodexUnsupportedResponseMessage{
    page_text("The Codex app-server returned an unsupported response."), FailureKind::Other};
inline const FailureText kCodexInitializeFailedMessage{
    page_text("Codex app-server initialization failed. Update the official CLI."),
    FailureKind::Other};
inline const FailureText kCodexTokenRefusedMessage{
    page_text(
        "Codex could not accept the account token. Check the token and account ID, and update the "
        "official CLI if needed."),
    FailureKind::SignIn};
inline const FailureText kCodexTokenExpiredMessage{
    page_text("Your Codex account token expired. Replace it in Connections."), FailureKind::SignIn};
inline const FailureText kCodexRateLimitedMessage{
    page_text("The provider is limiting requests. Wait for the retry time."), FailureKind::Other};
inline const FailureText kCodexTokenCannotReadMessage{
    page_text(
        "The Codex account token cannot read subscription limits. Replace it in Connections."),
    FailureKind::SignIn};
inline const FailureText kCodexSignInNeededMessage{
    page_text("Codex could not read quotas. Sign in using the official CLI; API-key-only accounts "
              "may not "
              "provide plan quotas."),
    FailureKind::SignIn};

// Everything one server may write in one session, line ends included.
inline constexpr std::size_t kAppServerOutputBudget = 1'048'576;
// Lines waiting for the session; a server that writes faster blocks the reader, not us.
inline constexpr std::size_t kAppServerQueueCapacity = 8;
inline constexpr std::size_t kAppServerReadBuffer = 8'192;

// Runs one session with a started app-server child whose input and output are piped. The
// output goes to a reader thread of its own; the input is closed before returning. With a
// token the server is signed in with it first. `time_limit` runs from after the first request
// was written. The caller kills and reaps the child afterwards.
CodexQuotaResult run_codex_app_server(ChildProcess& child, std::chrono::milliseconds time_limit,
                                      const std::optional<AccountToken>& token);

// Writes the compact JSON text of `message` and one line feed. The error is the user's text.
std::expected<void, std::string>
send_app_server_message(ChildProcess& child, const nlohmann::json& message, SteadyInstant deadline);

// Turns the error object of a failed rate-limit read into the user's text and, for HTTP 429,
// a retry time counted from `now_ms`.
CodexQuotaResult map_rate_limit_error(const nlohmann::json& error, bool token_supplied,
                                      std::int64_t now_ms);

} // namespace tessaline
