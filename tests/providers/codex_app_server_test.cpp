/*
 * Checks how an error object from the Codex app server becomes a quota result: rate limited with a
 * wait in seconds, sign-in needed, or lookup incomplete. The table feeds map_rate_limit_error
 * structured fields, message texts and malformed values, and compares whole results, message
 * included. A second test covers the flag that changes the wording of sign-in failures.
 */
#include "providers/codex/app_server.h"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tessaline {
namespace {

using Json = nlohmann::json;

// A fixed time, so results do not depend on when the test runs.
constexpr std::int64_t kNow = 1'750'000'000'000;

CodexQuotaResult rate_limited(std::uint64_t seconds) {
    return {CodexQuotaResult::RateLimited{seconds, std::string(kCodexRateLimitedMessage)}};
}

TEST(MapRateLimitError, ReadsTheStatusAndTheRetryTime) {
    // The known opening words plus a request; the cases append " failed: " and a status to it.
    const std::string prefix = "failed to fetch codex rate limits: GET https://chatgpt.test/usage";
    struct Case {
        const char* name;
        // Nested braces become an object when each inner list is a pair that starts with a string,
        // hence the doubled braces around a single field.
        Json error;
        CodexQuotaResult profile; // without a supplied token
    };
    const auto sign_in = codex_quota_failed(kCodexSignInNeededMessage);
    const auto incomplete = codex_quota_failed(kCodexLookupIncompleteMessage);
    // Waits are held between 30 and 21600 s, with 300 when no usable value is given: 5 becomes 30,
    // -4 becomes 300 and "999999" becomes 21600. A status in `data` is tried before the message
    // text, and a negative one falls through to `code`. In the text, the number must end at white
    // space and stand before any semicolon.
    const Case cases[] = {
        {"429 with a retry below the floor",
         {{"data", {{"httpStatusCode", 429}, {"retryAfterSeconds", 5}}}},
         rate_limited(30)},
        {"429 without a retry value", {{"data", {{"httpStatusCode", 429}}}}, rate_limited(300)},
        {"429 retry as text",
         {{"data", {{"statusCode", 429}, {"retryAfterSeconds", "120"}}}},
         rate_limited(120)},
        {"retryAfter when retryAfterSeconds is missing",
         {{"data", {{"httpStatusCode", 429}, {"retryAfter", 600}}}},
         rate_limited(600)},
        {"a retry that is no count nor text counts as absent",
         {{"data", {{"httpStatusCode", 429}, {"retryAfterSeconds", -4}}}},
         rate_limited(300)},
        {"retry capped at six hours",
         {{"data", {{"httpStatusCode", 429}, {"retryAfter", "999999"}}}},
         rate_limited(21'600)},
        {"the error's own code", {{"code", 429}}, rate_limited(300)},
        {"status in the text",
         {{"message", prefix + " failed: 429 Too Many Requests; body"}},
         rate_limited(300)},
        {"status in the text with the short prefix",
         {{"message", "failed to fetch rate limits: GET x failed: 429 Too Many Requests"}},
         rate_limited(300)},
        {"a structured status wins over the text",
         {{"data", {{"httpStatusCode", 500}}}, {"message", prefix + " failed: 429 x"}},
         incomplete},
        {"a negative code is skipped",
         {{"data", {{"httpStatusCode", -1}}}, {"code", 403}},
         sign_in},
        {"401 in the text", {{"message", prefix + " failed: 401 Unauthorized; more"}}, sign_in},
        {"a plus sign is allowed", {{"message", prefix + " failed: +401 Unauthorized"}}, sign_in},
        {"leading white space is skipped", {{"message", prefix + " failed:   403"}}, sign_in},
        {"a no-break space ends the number",
         {{"message", prefix + " failed: 401\u00a0Unauthorized"}},
         sign_in},
        {"a comma spoils the number",
         {{"message", prefix + " failed: 401, Unauthorized"}},
         incomplete},
        {"a lone plus is no number", {{"message", prefix + " failed: + 401"}}, incomplete},
        {"a status after the semicolon is not read",
         {{"message", prefix + "; failed: 401"}},
         incomplete},
        {"no known prefix", {{"message", "GET x failed: 401 Unauthorized"}}, incomplete},
        {"500 in the text",
         {{"message", prefix + " failed: 500 Internal Server Error; x"}},
         incomplete},
        {"an overflowing number",
         {{"message", prefix + " failed: 99999999999999999999999 x"}},
         incomplete},
        {"the ChatGPT sign-in text",
         {{"message", "chatgpt authentication required to read rate limits"}},
         sign_in},
        {"the account sign-in text even with another status",
         {{"code", 500}, {"message", "codex account authentication required to read rate limits"}},
         sign_in},
        {"an error that is no object", Json("boom"), incomplete},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // False selects the wording for a connection without a supplied token.
        EXPECT_EQ(map_rate_limit_error(c.error, false, kNow), c.profile);
    }
}

TEST(MapRateLimitError, WordsSignInFailuresForTheTokenConnection) {
    // With a supplied token, a 401 is worded as the token being unable to read usage; without one,
    // a 403 asks for a sign-in.
    EXPECT_EQ(map_rate_limit_error({{"code", 401}}, true, kNow),
              codex_quota_failed(kCodexTokenCannotReadMessage));
    EXPECT_EQ(map_rate_limit_error({{"code", 403}}, false, kNow),
              codex_quota_failed(kCodexSignInNeededMessage));
}

} // namespace
} // namespace tessaline
