#pragma once

// The catalog of additional providers: which providers exist besides Claude, Codex and Cursor,
// whether they can be used, where their usage comes from and, for the HTTP ones, how each usage
// request is built. The catalog is a JSON document compiled into the executable
// (provider_catalog.json beside this header); it is read once, on the first lookup, and never
// changes afterwards. The page ships the same document, so both sides agree on every provider.

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "providers/catalog/json_record.h"
#include "support/page_text.h"

namespace tessaline {

// How a request body is put on the wire.
enum class BodyEncoding {
    json, // compact JSON text
    form, // the body's members as application/x-www-form-urlencoded pairs
};

// One usage request of an HTTP provider.
struct Endpoint {
    // Unique within the provider; the signed list addresses requests by it, and the usage
    // mappers find each answer under it.
    std::string key;
    // Absolute https URL; may hold the placeholder "{account_id}".
    std::string url;
    // None: the request has no body and is sent as GET; with a body it is a POST.
    std::optional<nlohmann::json> body;
    BodyEncoding body_encoding = BodyEncoding::json;
    // A JSON pointer into the body where the credential is written.
    std::optional<std::string> credential_pointer;

    bool operator==(const Endpoint&) const = default;
};

// The extra identifier the user enters beside the credential ("projectId", "userId",
// "accountId").
struct CredentialScope {
    std::string field;

    bool operator==(const CredentialScope&) const = default;
};

// One catalog entry.
struct ProviderSpec {
    std::string id;        // lower-case letters, digits and hyphens ("zai-cn")
    std::string name;      // display name
    std::string state;     // "ready", or "research" for listed but unusable providers
    std::string dashboard; // the provider's own page for the user
    // The header carrying the credential; empty when the credential goes into the body.
    std::string auth_header;
    std::vector<Endpoint> requests; // in the order they are sent
    std::string source;             // "api", "cli" or "local"
    std::optional<CredentialScope> credential_scope;
    // Written before the credential when auth_header is "Authorization"; none means "Bearer ".
    // May hold "{scope}", the value of the credential scope's identifier.
    std::optional<std::string> auth_prefix;
    HeaderSet headers; // extra request headers

    bool operator==(const ProviderSpec&) const = default;
};

// Longer ids are turned away before the catalog is even looked at.
inline constexpr std::size_t max_catalog_id_length = 48;

inline constexpr std::string_view unknown_additional_provider_message =
    page_text("Unknown additional provider");
inline constexpr std::string_view provider_catalog_unavailable_message =
    page_text("The built-in provider catalog is unavailable.");

// The entry with exactly this id (byte for byte: no case folding, no trimming), or one of the two
// messages above. The first call that gets past the length check loads the catalog; concurrent
// first callers wait for that one load, and a failed load stays failed for the whole run. The
// reference stays valid until the process ends.
std::expected<std::reference_wrapper<const ProviderSpec>, std::string>
find_provider_spec(std::string_view id);

// Reads a catalog document: a JSON array of provider entries. Keys the core does not use (the
// page's own keys among them) are skipped; a repeated key, a value of the wrong JSON type, a
// missing required field, a body encoding other than "json" or "form", or anything but white
// space after the array makes the whole document unreadable (the error says nothing more: the
// document is ours, and a broken one only needs to be noticed).
std::expected<std::vector<ProviderSpec>, std::string>
parse_provider_catalog(std::string_view document);

} // namespace tessaline
