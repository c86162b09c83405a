#pragma once

// TEMPORARY. Stands in for providers/catalog/catalog.h, which the provider-catalog work (branch
// wt-catalog) is writing: the same names and meanings, reduced to what the saved-connection
// checks read (an entry's id, state and source) and four real entries of the catalog. When
// merging wt-catalog, delete this header and pending_catalog.cpp and include
// "providers/catalog/catalog.h" instead.

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace tessaline {

struct ProviderSpec {
    std::string id;
    std::string name;
    std::string state;  // "ready" or "research"
    std::string source; // "api", "cli" or "local"
};

inline constexpr std::size_t max_catalog_id_length = 48;
inline constexpr std::string_view unknown_additional_provider_message =
    "Unknown additional provider";

std::expected<std::reference_wrapper<const ProviderSpec>, std::string>
find_provider_spec(std::string_view id);

} // namespace tessaline
