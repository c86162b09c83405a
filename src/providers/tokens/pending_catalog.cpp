// TEMPORARY: see pending_catalog.h; deleted when the provider catalog lands.
#include "providers/tokens/pending_catalog.h"

#include <array>

namespace tessaline {

std::expected<std::reference_wrapper<const ProviderSpec>, std::string>
find_provider_spec(std::string_view id) {
    // The array is static because callers receive a reference into it, which stays valid after the
    // return.
    static const std::array<ProviderSpec, 4> entries{{
        {"grok", "Grok", "ready", "api"},
        {"duckai", "Duck.ai", "research", "api"},
        {"kiro", "Kiro", "ready", "local"},
        {"qoder", "Qoder", "ready", "cli"},
    }};
    for (const ProviderSpec& entry : entries) {
        // Ids are compared exactly, so "grok" is found while "Grok" gets the unknown-provider
        // error.
        if (entry.id == id) {
            return std::cref(entry);
        }
    }
    return std::unexpected(std::string(unknown_additional_provider_message));
}

} // namespace tessaline
