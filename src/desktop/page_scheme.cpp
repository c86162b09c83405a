/*
 * Serves a fixed table of embedded assets to WebKit as the answers to a custom URI scheme.
 * Registration hands the context a heap-allocated bundle of the table and the policy, and WebKit
 * passes that bundle back on each request. A request is first reduced to an asset path, then
 * looked up in the table, and both the hit and the miss leave through the same response builder,
 * so the two carry the same security headers.
 */
#include "desktop/page_scheme.h"

#include <optional>
#include <string>

namespace tessaline::platform::linux_desktop {
namespace {

constexpr std::string_view kPageHost = "app";
constexpr std::string_view kNotFoundText = "not found";

// The span is only a view, so the asset table has to stay alive as long as requests can arrive;
// the policy is a copy held here.
struct SchemeData {
    std::span<const shell::EmbeddedAsset> assets;
    std::string content_security_policy;
};

// The asset path of a request, or none when the address is not on the page's host.
std::optional<std::string> requested_path(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    GUri* parsed = uri == nullptr ? nullptr : g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    if (parsed == nullptr) {
        return std::nullopt;
    }
    const char* host = g_uri_get_host(parsed);
    std::optional<std::string> path;
    if (host != nullptr && host == kPageHost) {
        path = g_uri_get_path(parsed);
        if (path->empty() || *path == "/") {
            path = "/index.html";
        }
    }
    // Host and path point into the parsed URI, so it is released only after the path has been
    // copied into the string.
    g_uri_unref(parsed);
    return path;
}

void respond(WebKitURISchemeRequest* request, const SchemeData& data, int status,
             std::string_view content_type, std::string body) {
    // The stream may be read after this function returns, so the body moves to the heap and is
    // deleted when the last reference to the bytes goes.
    auto* owned = new std::string(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer text) { delete static_cast<std::string*>(text); },
        owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    const std::string type(content_type);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Headers set here replace the response's own, content type included; without it, and with
    // nosniff, WebKit drops the stylesheet and the page shows unstyled.
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    soup_message_headers_append(headers, "Content-Security-Policy",
                                data.content_security_policy.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    // The response takes over the headers.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    // These drop only our own references: the response keeps the stream, and the stream keeps the
    // bytes, until WebKit is done.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

void serve(WebKitURISchemeRequest* request, gpointer user_data) {
    const auto& data = *static_cast<const SchemeData*>(user_data);
    const auto path = requested_path(request);
    std::optional<std::string> content;
    if (path) {
        content = shell::lookup_asset(data.assets, *path);
    }
    if (!content) {
        respond(request, data, 404, "text/plain", std::string(kNotFoundText));
        return;
    }
    // The type comes from the path after the root was replaced, so "/" is answered with the type
    // of "/index.html".
    respond(request, data, 200, shell::asset_content_type(*path), std::move(*content));
}

} // namespace

void register_page_scheme(WebKitWebContext* context, std::span<const shell::EmbeddedAsset> assets,
                          std::string_view content_security_policy) {
    // Ownership passes to the context with the registration; the callback below deletes the bundle
    // when WebKit drops the handler.
    auto* data = new SchemeData{assets, std::string(content_security_policy)};
    const std::string scheme(shell::kPageScheme);
    webkit_web_context_register_uri_scheme(
        context, scheme.c_str(), serve, data,
        [](gpointer owned) { delete static_cast<SchemeData*>(owned); });
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

} // namespace tessaline::platform::linux_desktop
