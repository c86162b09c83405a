#include "providers/catalog/catalog.h"

#include "support/bounded_read.h"

#include <cstdlib>
#include <utility>

namespace tessaline {

// provider_catalog.json, compiled in by cmake/EmbedData.cmake.
extern const std::string_view embedded_provider_catalog;

namespace {

using Null = RecordReader::Null;

// A test build can read another catalog document in place of the compiled-in one. It is read
// once, like the built-in one, so this bound only guards against pointing it at something huge.
constexpr std::size_t catalog_file_limit = 1'048'576;

std::unexpected<std::string> catalog_unavailable() {
    return std::unexpected(std::string(provider_catalog_unavailable_message));
}

std::optional<Endpoint> read_endpoint(const nlohmann::json& value) {
    RecordReader record(value);
    Endpoint endpoint;
    endpoint.key = record.string("key");
    endpoint.url = record.string("url");
    if (const auto* body = record.any("body"); body != nullptr && !body->is_null()) {
        endpoint.body = *body;
    }
    if (auto encoding = record.optional_string("bodyEncoding", Null::refused)) {
        if (*encoding == "form") {
            endpoint.body_encoding = BodyEncoding::form;
        } else if (*encoding != "json") {
            record.fail();
        }
    }
    endpoint.credential_pointer = record.optional_string("credentialPointer", Null::refused);
    return record.result(std::move(endpoint));
}

std::optional<ProviderSpec> read_provider(const nlohmann::json& value) {
    RecordReader record(value);
    ProviderSpec spec;
    spec.id = record.string("id");
    spec.name = record.string("name");
    spec.state = record.string("state");
    spec.dashboard = record.string("dashboard");
    spec.auth_header = record.string("authHeader");
    auto requests = read_records(record.array("requests"), read_endpoint);
    if (!requests) {
        return std::nullopt;
    }
    spec.requests = std::move(*requests);
    spec.source = record.string("source");
    if (const auto* scope = record.optional_object("credentialScope", Null::absent)) {
        RecordReader scope_record(*scope);
        spec.credential_scope = CredentialScope{scope_record.string("field")};
        if (!scope_record.ok()) {
            return std::nullopt;
        }
    }
    spec.auth_prefix = record.optional_string("authPrefix", Null::absent);
    spec.headers = record.optional_header_set("headers", Null::refused).value_or(HeaderSet{});
    return record.result(std::move(spec));
}

std::expected<std::vector<ProviderSpec>, std::string> load_provider_catalog() {
#ifdef TESSALINE_TEST_HOOKS
    if (const char* file = std::getenv("TESSALINE_CATALOG_FILE"); file != nullptr && *file != 0) {
        auto document = read_file_limited(file, catalog_file_limit + 1);
        if (!document || document->size() > catalog_file_limit) {
            return catalog_unavailable();
        }
        return parse_provider_catalog(*document);
    }
#endif
    return parse_provider_catalog(embedded_provider_catalog);
}

const std::expected<std::vector<ProviderSpec>, std::string>& loaded_catalog() {
    // A function-local static is initialised exactly once, and callers arriving meanwhile wait.
    static const auto catalog = load_provider_catalog();
    return catalog;
}

} // namespace

std::expected<std::vector<ProviderSpec>, std::string>
parse_provider_catalog(std::string_view document) {
    const auto tree = parse_record_document(document);
    if (!tree || !tree->is_array()) {
        return catalog_unavailable();
    }
    auto providers = read_records(&*tree, read_provider);
    if (!providers) {
        return catalog_unavailable();
    }
    return std::move(*providers);
}

std::expected<std::reference_wrapper<const ProviderSpec>, std::string>
find_provider_spec(std::string_view id) {
    if (id.size() > max_catalog_id_length) {
        return std::unexpected(std::string(unknown_additional_provider_message));
    }
    const auto& catalog = loaded_catalog();
    if (!catalog) {
        return std::unexpected(catalog.error());
    }
    for (const ProviderSpec& spec : *catalog) {
        if (spec.id == id) {
            return std::cref(spec);
        }
    }
    return std::unexpected(std::string(unknown_additional_provider_message));
}

} // namespace tessaline
