#pragma once

// The provider pages the panel opens: a provider's usage or status page, or our repository.
// The page names a provider and a page; the address is always ours to decide and check.

#include "support/page_text.h"
#include <expected>
#include <string>
#include <string_view>

namespace tessaline::shell {

inline constexpr std::string_view kUnknownProviderPageText = page_text("Unknown provider page");
inline constexpr std::string_view kProviderPageNotOpenedText =
    page_text("The provider page could not be opened");

// The fixed pages of the built-in providers and of the project. Build settings; each passes
// provider_page_address_allowed, except the Codex usage page, which is opened as configured.
struct ProviderPageAddresses {
    std::string_view codex_usage;
    std::string_view codex_status;
    std::string_view claude_usage;
    std::string_view claude_status;
    std::string_view cursor_usage;
    std::string_view cursor_status;
    std::string_view repository;
};

// The addresses this build was configured with.
const ProviderPageAddresses& built_in_provider_pages();

// Whether an address may be handed to the opener: "https://", a lower-case host with a dot
// that neither begins nor ends with "-" or ".", and a path of letters, digits and "-./_" only,
// so no port, user part, query, fragment or escape can slip through.
bool provider_page_address_allowed(std::string_view address);

// The checked address of `page` of `provider_id` (exact, case-sensitive names): a fixed page,
// else the catalog dashboard of the provider for the page "usage", whatever the provider's
// state. Anything else is kUnknownProviderPageText.
std::expected<std::string, std::string>
provider_page_address(std::string_view provider_id, std::string_view page,
                      const ProviderPageAddresses& fixed = built_in_provider_pages());

} // namespace tessaline::shell
