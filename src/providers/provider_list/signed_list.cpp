#include "providers/provider_list/signed_list.h"

#include "providers/catalog/json_record.h"
#include "support/hash.h"
#include "support/minisign.h"
#include "support/text.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <memory>
#include <set>
#include <vector>

namespace tessaline {

namespace {

using Null = RecordReader::Null;

// ---- Reading the document -----------------------------------------------------------------

struct RequestPatch {
    std::string key;
    std::string url;
};

struct ListEntry {
    std::string id;
    std::vector<RequestPatch> requests;
    std::optional<HeaderSet> headers;
};

struct ListDocument {
    std::uint64_t schema = 0;
    std::uint64_t version = 0;
    std::vector<ListEntry> providers;
};

std::optional<RequestPatch> read_request_patch(const nlohmann::json& value) {
    RecordReader record(value);
    RequestPatch patch{record.string("key"), record.string("url")};
    return record.result(std::move(patch));
}

std::optional<ListEntry> read_entry(const nlohmann::json& value) {
    RecordReader record(value);
    ListEntry entry;
    entry.id = record.string("id");
    auto requests =
        read_records(record.optional_array("requests", Null::refused), read_request_patch);
    if (!requests) {
        return std::nullopt;
    }
    entry.requests = std::move(*requests);
    entry.headers = record.optional_header_set("headers", Null::absent);
    return record.result(std::move(entry));
}

// Every entry is read, whether or not its rules hold later: a document with a mistyped member
// anywhere is not what its signer meant, and none of it counts.
std::optional<ListDocument> read_list_document(std::string_view text) {
    const auto tree = parse_record_document(text);
    if (!tree) {
        return std::nullopt;
    }
    RecordReader record(*tree);
    ListDocument document;
    document.schema = record.unsigned_integer("schema", std::numeric_limits<std::uint32_t>::max());
    document.version =
        record.unsigned_integer("version", std::numeric_limits<std::uint64_t>::max());
    auto providers = read_records(record.optional_array("providers", Null::refused), read_entry);
    if (!providers || !record.ok()) {
        return std::nullopt;
    }
    document.providers = std::move(*providers);
    return document;
}

// ---- Entry rules ----------------------------------------------------------------------------

// What a patch URL is compared on, as libcurl (which sends the request) reads the address.
struct UrlParts {
    std::string scheme;
    std::string host; // lower-cased
    bool has_user_part = false;
    std::optional<std::string> port; // only when written out
};

std::string get_url_part(CURLU* url, CURLUPart part, bool& present) {
    char* value = nullptr;
    present = curl_url_get(url, part, &value, 0) == CURLUE_OK;
    std::string text = present && value != nullptr ? value : "";
    curl_free(value);
    return text;
}

std::optional<UrlParts> parse_url(const std::string& text) {
    if (text.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    if (url == nullptr || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    UrlParts parts;
    bool present = false;
    parts.scheme = get_url_part(url.get(), CURLUPART_SCHEME, present);
    parts.host = get_url_part(url.get(), CURLUPART_HOST, present);
    if (!present || parts.host.empty()) {
        return std::nullopt;
    }
    std::ranges::transform(parts.host, parts.host.begin(), ascii_lower);
    for (const CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS}) {
        (void)get_url_part(url.get(), part, present);
        parts.has_user_part = parts.has_user_part || present;
    }
    if (auto port = get_url_part(url.get(), CURLUPART_PORT, present); present) {
        parts.port = std::move(port);
    }
    return parts;
}

// The names between braces in a URL text: every piece after a "{" that holds a "}" contributes
// the text before that "}". "{account_id}" stands for the user's account id.
std::set<std::string, std::less<>> url_placeholders(std::string_view url) {
    std::set<std::string, std::less<>> names;
    for (std::size_t open = url.find('{'); open != std::string_view::npos;) {
        const std::size_t next = url.find('{', open + 1);
        const std::string_view piece = url.substr(open + 1, next - open - 1);
        if (const std::size_t close = piece.find('}'); close != std::string_view::npos) {
            names.emplace(piece.substr(0, close));
        }
        open = next;
    }
    return names;
}

// Whether `replacement` may stand in for the catalog's `original` URL: https on the same host,
// without user part, port (443 written out counts as none) or fragment, and with the same
// placeholders, so that the credential that goes with the request still only reaches its host.
bool url_may_replace(const std::string& original, const std::string& replacement) {
    const auto from = parse_url(original);
    const auto to = parse_url(replacement);
    if (!from || !to || replacement.size() > max_patch_url_length) {
        return false;
    }
    // libcurl drops an empty fragment ("...#") silently; any "#" means the address has one.
    const bool has_fragment = replacement.find('#') != std::string::npos;
    return to->scheme == "https" && !to->has_user_part && (!to->port || *to->port == "443") &&
           !has_fragment && to->host == from->host &&
           url_placeholders(original) == url_placeholders(replacement);
}

// Headers the request engine, libcurl or a proxy gives a meaning of their own: a list must not
// be able to replace the credential, change the method or framing, or redirect the request.
constexpr std::array<std::string_view, 17> reserved_header_names = {
    "te",
    "host",
    "accept",
    "cookie",
    "expect",
    "trailer",
    "upgrade",
    "connection",
    "content-type",
    "authorization",
    "x-http-method",
    "content-length",
    "content-encoding",
    "transfer-encoding",
    "x-method-override",
    "proxy-authorization",
    "x-http-method-override",
};

bool header_name_allowed(std::string_view name, std::string_view auth_header) {
    if (name.empty() || name.size() > max_patch_header_name_length) {
        return false;
    }
    const bool token = std::ranges::all_of(name, [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '-';
    });
    // Header names are case-insensitive on the wire, so the credential header is compared the
    // same way.
    return token && !equals_ignoring_ascii_case(name, auth_header) &&
           std::ranges::none_of(reserved_header_names, [&](std::string_view reserved) {
               return equals_ignoring_ascii_case(name, reserved);
           });
}

bool header_value_allowed(std::string_view value) {
    // No "{": header values are sent as written, and must not look like a placeholder that some
    // later step fills with a credential.
    return !value.empty() && value.size() <= max_patch_header_value_length &&
           std::ranges::all_of(value,
                               [](unsigned char c) { return c >= 0x20 && c <= 0x7E && c != '{'; });
}

bool headers_allowed(const HeaderSet& headers, std::string_view auth_header) {
    return headers.size() <= max_patch_headers &&
           std::ranges::all_of(headers, [&](const auto& header) {
               return header_name_allowed(header.first, auth_header) &&
                      header_value_allowed(header.second);
           });
}

std::optional<ProviderPatch> check_entry(const ListEntry& entry) {
    const auto found = find_provider_spec(entry.id);
    if (!found) {
        return std::nullopt;
    }
    const ProviderSpec& spec = found->get();
    if (spec.source != "api" || spec.state != "ready") {
        return std::nullopt;
    }
    if (entry.requests.empty() && !entry.headers) {
        return std::nullopt; // changes nothing
    }
    ProviderPatch patch;
    for (const RequestPatch& request : entry.requests) {
        const auto endpoint = std::ranges::find(spec.requests, request.key, &Endpoint::key);
        if (endpoint == spec.requests.end() || endpoint->body ||
            !url_may_replace(endpoint->url, request.url) ||
            !patch.urls.emplace(request.key, request.url).second) {
            return std::nullopt;
        }
    }
    if (entry.headers) {
        if (!headers_allowed(*entry.headers, spec.auth_header)) {
            return std::nullopt;
        }
        patch.headers = entry.headers;
    }
    return patch;
}

} // namespace

std::optional<ProviderList> parse_provider_list(std::string_view list) {
    const auto document = read_list_document(list);
    if (!document || document->schema != 1 || document->version == 0 ||
        document->providers.size() > max_provider_list_entries) {
        return std::nullopt;
    }
    ProviderList accepted{document->version, {}};
    for (const ListEntry& entry : document->providers) {
        if (accepted.patches.contains(entry.id)) {
            continue; // the first valid entry of an id wins
        }
        if (auto patch = check_entry(entry)) {
            accepted.patches.emplace(entry.id, std::move(*patch));
        }
    }
    return accepted;
}

std::optional<ProviderList> verify_provider_list(std::string_view list, std::string_view signature,
                                                 std::string_view public_key) {
    const auto decoded = base64_decode(trim_unicode_white_space(signature));
    if (!decoded || !is_valid_utf8(*decoded) ||
        !minisign_signature_holds(list, *decoded, public_key)) {
        return std::nullopt;
    }
    return parse_provider_list(list);
}

std::optional<ProviderList> verify_provider_list(std::string_view list,
                                                 std::string_view signature) {
    return verify_provider_list(list, signature, list_signing_key());
}

std::string list_signing_key() {
#ifdef TESSALINE_TEST_HOOKS
    if (const char* key = std::getenv("TESSALINE_LIST_PUBLIC_KEY"); key != nullptr && *key != 0) {
        return key;
    }
#endif
    return TESSALINE_BUILD_LIST_PUBLIC_KEY;
}

ProviderSpec apply_provider_list(const ProviderList& list, const ProviderSpec& spec) {
    ProviderSpec patched = spec;
    const auto found = list.patches.find(spec.id);
    if (found == list.patches.end()) {
        return patched;
    }
    const ProviderPatch& patch = found->second;
    for (Endpoint& endpoint : patched.requests) {
        if (const auto url = patch.urls.find(endpoint.key); url != patch.urls.end()) {
            endpoint.url = url->second;
        }
    }
    if (patch.headers) {
        patched.headers = *patch.headers;
    }
    return patched;
}

} // namespace tessaline
