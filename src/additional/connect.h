#pragma once

// Adding a catalog provider to the user's connections and removing it again. A connection over
// HTTP is proved with a first usage read, then the page records it in its settings, and only
// after the page confirmed is the credential saved; forgetting removes the credential, the
// cooldown and the cached reading after the same confirmation. Both run under the provider's
// key lock, including the wait for the page, so they never overlap a refresh of the provider.
// Both block (the secret store, HTTP, the page's answer): run on a command's worker.

#include "additional/results.h"
#include "additional/service.h"
#include "platform/page_connection.h"
#include "support/page_text.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline {

inline constexpr std::string_view kProviderCredentialSecureMessage =
    page_text("Provider credential could not be secured.");
inline constexpr std::string_view kProviderCredentialSaveIncompleteMessage =
    page_text("The provider credential could not be saved.");
inline constexpr std::string_view kProviderCredentialRemovalIncompleteMessage =
    page_text("The saved provider credential could not be removed.");

// The command connect_additional_provider. `token` is ignored for providers not read over HTTP.
AdditionalResult connect_additional_provider(AdditionalProviderService& service,
                                             std::string_view provider_id, std::string_view token,
                                             const std::optional<std::string>& generation,
                                             std::optional<platform::CallbackChannel>& ready);

// The command forget_additional_provider; the error is the user's text.
std::expected<void, std::string>
forget_additional_provider(AdditionalProviderService& service, std::string_view provider_id,
                           std::optional<platform::CallbackChannel>& ready);

// Has the page confirm the connection with the first reading as the message's snapshot.
std::expected<void, std::string>
confirm_additional_connection_change(AdditionalProviderService& service,
                                     std::optional<platform::CallbackChannel>& ready,
                                     const AdditionalSnapshot& snapshot);

// Saves the provider's credential under "external-<id>" with the page's generation tag.
std::expected<void, std::string>
store_provider_credential(AccountTokenStore& tokens, std::string_view provider_id,
                          std::string_view token, const std::optional<std::string>& generation);

// Removes the provider's saved credential; a missing one counts as removed.
std::expected<void, std::string> delete_provider_credential(AccountTokenStore& tokens,
                                                            std::string_view provider_id);

} // namespace tessaline
