#pragma once

// The signed provider list: a small JSON document, published with a minisign signature, through
// which the catalog's request addresses and extra headers can be corrected without a new build.
// It can do exactly two things, and only for ready providers of source "api": move a body-less
// (GET) request to another address on the same host over https, and replace the provider's set
// of extra headers. It can never add a provider or a request, change a method, a body or the
// credential header, or send a request to another host.
//
// Document (keys not named here are ignored at every level):
//   {"schema": 1, "version": N >= 1,
//    "providers": [{"id": "deepseek",
//                   "requests": [{"key": "balance", "url": "https://api.deepseek.com/..."}],
//                   "headers": {"X-Name": "value"}}]}
//
// Signature file: the four-line minisign signature of the exact document bytes (prehashed
// Ed25519), encoded once more in standard base64.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "providers/catalog/catalog.h"

namespace tessaline {

// The accepted changes for one provider.
struct ProviderPatch {
    std::map<std::string, std::string> urls; // request key to its new URL, as written
    std::optional<HeaderSet> headers;        // when present, replaces the extra headers whole

    bool operator==(const ProviderPatch&) const = default;
};

// A list that passed its checks; built once and shared read-only afterwards.
struct ProviderList {
    std::uint64_t version = 0;
    // By catalog id; only entries that passed every check.
    std::map<std::string, ProviderPatch, std::less<>> patches;

    bool operator==(const ProviderList&) const = default;
};

// Bounds of a list document; each keeps a signed document from costing unbounded work.
inline constexpr std::size_t max_provider_list_entries = 200;
inline constexpr std::size_t max_patch_url_length = 2'048;
inline constexpr std::size_t max_patch_headers = 8;
inline constexpr std::size_t max_patch_header_name_length = 64;
inline constexpr std::size_t max_patch_header_value_length = 200;

// Reads and checks a document without any signature check. No list when the document is
// unreadable (not JSON, a repeated key outside a header set, a member of the wrong type, a missing
// id, key or url) or breaks a list-level rule (schema other than 1, version 0, more than 200
// entries). An entry that breaks an entry-level rule is dropped and the rest still count; when
// the catalog is unavailable every entry is dropped.
std::optional<ProviderList> parse_provider_list(std::string_view list);

// Checks `signature` (the signature file's text) over the exact `list` bytes with the minisign
// public key `public_key` (the base64 line of a minisign .pub file), then reads the list. Only
// prehashed signatures (Ed25519 over the BLAKE2b-512 digest) are accepted; the legacy form, a
// signature of another key and a trusted comment that was changed after signing all give no
// list. The document is not read at all unless the signature holds. Never says why.
std::optional<ProviderList> verify_provider_list(std::string_view list, std::string_view signature,
                                                 std::string_view public_key);

// The same with the list-signing key of this build (list_signing_key).
std::optional<ProviderList> verify_provider_list(std::string_view list, std::string_view signature);

// The key lists must be signed with: the build setting, or in a test build the environment
// variable TESSALINE_LIST_PUBLIC_KEY when set. Empty when the build has none: then no list ever
// verifies.
std::string list_signing_key();

// A copy of `spec` with the list's patch for its id applied: URLs replaced by request key, and
// the extra headers replaced whole when the patch has headers. Everything else stays as the
// catalog has it.
ProviderSpec apply_provider_list(const ProviderList& list, const ProviderSpec& spec);

} // namespace tessaline
