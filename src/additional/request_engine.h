#pragma once

// One usage read of a catalog provider over HTTP: the entry's requests are sent one after the
// other with the user's credential placed as the entry says, every JSON answer is collected
// under its request key, and the provider's mapper turns the answers into a snapshot. Failures
// of single requests only make the snapshot partial, unless the provider is rate-limiting,
// which stops the read and records a cooldown. When nothing usable comes back the answer is the
// first failure, with the cooldown's end and the last reading of the same credential. Blocks
// for the exchanges; run on a command's worker.

#include "additional/mappers/rules.h"
#include "additional/results.h"
#include "additional/service.h"
#include "support/page_text.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace tessaline {

inline constexpr std::string_view kProviderLimitingMessage =
    page_text("The provider is limiting usage requests.");
inline constexpr std::string_view kProviderCooldownMessage =
    page_text("The provider is limiting usage requests. Wait for its retry time.");
inline constexpr std::string_view kCredentialRefusedMessage = page_text(
    "This credential cannot read the provider's usage data. Check its permissions or replace it.");
inline constexpr std::string_view kUsageResponseTooLargeMessage =
    page_text("The provider usage response is too large.");
inline constexpr std::string_view kUsageResponseUnreadableMessage =
    page_text("The provider usage response could not be read.");
inline constexpr std::string_view kUsageResponseFormatMessage =
    page_text("The provider usage response has an unsupported format.");
inline constexpr std::string_view kPartialFieldsNotice = page_text(
    "Some provider fields are unavailable for this credential. Available values are shown.");
inline constexpr std::string_view kScopedCredentialMessage =
    page_text("Enter the provider access token and its project or account ID.");
inline constexpr std::string_view kMissingAccessTokenMessage =
    page_text("The provider access token is missing.");
inline constexpr std::string_view kInvalidScopeMessage =
    page_text("Enter a valid provider project or account ID.");
inline constexpr std::string_view kInvalidZedUserMessage =
    page_text("Enter your positive numeric Zed user ID.");
inline constexpr std::string_view kInvalidBuiltInRequestMessage =
    page_text("The built-in provider request is invalid.");
inline constexpr std::string_view kFireworksAccountMissingMessage =
    page_text("The Fireworks account ID is missing.");
inline constexpr std::string_view kFireworksEndpointInvalidMessage =
    page_text("The Fireworks usage endpoint is invalid.");
inline constexpr std::string_view kBillingRangeMessage =
    page_text("The billing date range is unavailable.");

// "The provider usage request failed (HTTP <status>)."
std::string usage_status_failure_message(long status);

// The whole read of `spec` (with the signed list's patches applied) with `credential`, the
// saved or pasted credential text.
AdditionalResult fetch_api_usage(AdditionalProviderService& service, const ProviderSpec& spec,
                                 std::string_view credential);

// Replaces the error's retry time by the end of the provider's running cooldown for this
// credential, and its last snapshot by a copy of the cached reading of the same credential when
// that is at most 300,000 ms old (marked cached, windows past their reset removed).
AdditionalProviderError additional_error_context(AdditionalProviderService& service,
                                                 std::string_view provider_id,
                                                 const Fingerprint& fingerprint,
                                                 AdditionalProviderError error);

// ---- Request building, exposed for tests ----------------------------------------------------

// The body as application/x-www-form-urlencoded pairs in byte order of member name; none when
// the body cannot be written as a form.
std::optional<std::string> encode_form_body(const nlohmann::json& body);

// The value an RFC 6901 pointer designates in `document`, or null when it designates nothing.
nlohmann::json* resolve_json_pointer(nlohmann::json& document, std::string_view pointer);

} // namespace tessaline
