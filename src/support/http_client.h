#pragma once

// The HTTP client every provider request goes through (usage reads, account-token reads, the
// signed provider list). One configuration for all of them: no redirects, HTTP/1.1, one total
// time limit per exchange that includes reading the body, TLS verified against the system's
// roots plus a built-in copy of Mozilla's list.
//
// Requests are plain values put together with `add_request_header` and `set_json_body`; a
// building step that fails turns the request into a request-building error, which surfaces only
// when the request is sent. Responses are pushed to the caller chunk by chunk so that every
// caller enforces its own size cap (`fetch_limited` does that for the common case).

#include <curl/curl.h>
#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline {

// Sent as User-Agent on every request.
inline constexpr std::string_view http_user_agent = "Tessaline/" TESSALINE_VERSION;

// The whole exchange, from connecting until the last byte of the body, must fit in this.
inline constexpr std::chrono::milliseconds provider_http_time_limit{15'000};

// Debian's bundle of the system's trusted roots (what update-ca-certificates writes).
inline constexpr std::string_view system_root_certificates_file =
    "/etc/ssl/certs/ca-certificates.crt";

// Built at build time from Mozilla's root list (cmake/EmbedRoots.cmake).
extern const std::string_view embedded_root_certificates;

struct HttpHeader {
    std::string name;
    std::string value;
};

// A request that is still being put together. Build it with the fields and the operations
// below; once `building_error` is set the request is never sent and sending reports that error.
struct HttpRequest {
    std::string method = "GET";
    std::string url{};
    std::vector<HttpHeader> headers{};
    std::string body{};
    // What made the request unsendable. Never quotes a header value or the URL.
    std::optional<std::string> building_error{};
};

// Appends one header. A name that is not an HTTP token, or a value holding a byte outside
// 32..126 other than horizontal tab, turns the request into a request-building error (a line
// feed in a value must never reach the wire). A request that already holds an error is left
// unchanged.
void add_request_header(HttpRequest& request, std::string_view name, std::string_view value);

// Writes `value` compactly as the body (non-finite numbers as null, invalid UTF-8 replaced) and
// adds "Content-Type: application/json" unless the request already has a Content-Type (any
// case). A request that already holds an error is left unchanged.
void set_json_body(HttpRequest& request, const nlohmann::json& value);

// Why an exchange produced no usable answer.
struct TransportError {
    enum class Kind {
        request_building, // the request was never sent; `detail` says why
        transfer,         // libcurl failed; `code` and its error-buffer text in `detail`
    };
    Kind kind = Kind::transfer;
    CURLcode code = CURLE_OK;
    // For diagnostics only (never shown to the user). Header values and the URL's query are
    // removed from it.
    std::string detail;
    // The host names of the exchange: the request's and those of the proxies that libcurl takes
    // from the environment. curl quotes them in `detail` ("Failed to connect to NAME port
    // 3128"); they say nothing about why the exchange failed, so the description skips them.
    std::vector<std::string> host_names{};
};

// The user's sentence for an exchange that failed before a usable answer arrived: one of four
// fixed texts (secure connection, time-out, connection, anything else). Never empty. A TLS
// handshake that ended because the peer reset or closed the stream is a failure to connect;
// the secure-connection text is kept for what TLS itself refused.
std::string describe_transport_error(const TransportError& error);

// The status and headers of the final (non-1xx) response.
struct ResponseHead {
    long status = 0;
    // In arrival order, names lower-cased, values without surrounding white space.
    std::vector<HttpHeader> headers;
    // The declared body length, when the response has a valid Content-Length and no
    // Transfer-Encoding.
    std::optional<std::uint64_t> content_length;

    // The first header of that name (give it in lower case), if any.
    std::optional<std::string_view> header(std::string_view lower_name) const;
};

// Called once with the head; returning false ends the exchange without reading the body.
using ReadBodyDecision = std::function<bool(const ResponseHead&)>;
// Called with each chunk of the body as it arrives; returning false ends the exchange at once
// and the rest of the body is never read.
using ResponseChunkHandler = std::function<bool(std::string_view chunk)>;

// How the body reading of an exchange that produced a head ended.
enum class BodyEnd {
    complete,          // every byte was handed over (trailers are skipped)
    stopped_by_caller, // a handler returned false
    read_failed,       // the connection failed or the time limit passed while reading
};

struct HttpExchange {
    ResponseHead head;
    BodyEnd body_end = BodyEnd::complete;
    std::optional<TransportError> body_error; // set when body_end is read_failed
};

// What `fetch_limited` did with the body.
enum class LimitedBodyState {
    complete,    // the whole body is in `body`
    too_large,   // a chunk would have taken the body past the limit; reading stopped there
    read_failed, // the body could not be read to its end (including the time limit)
    not_read,    // the read-body decision said no
};

struct LimitedResponse {
    ResponseHead head;
    std::string body; // the whole body when complete, empty otherwise
    LimitedBodyState body_state = LimitedBodyState::complete;
};

class HttpClientBuilder;

// The certificates a client trusts, read once: when the client is built, or for the provider
// clients on a thread of its own, which their first connection waits for. Clients built from one
// share it, and so do all their connections: parsing the roots is most of what a client costs.
struct TrustStore;

// How many certificates `store` trusts (waiting for them to be read); 0 when they could not be.
std::size_t trusted_certificate_count(const TrustStore& store);

// Safe for concurrent use: threads share its TLS sessions and DNS cache, and its idle
// connections are kept for reuse by later requests. Copies share the same client.
class HttpClient {
public:
    // Sends `request`. A failure before the head arrived (including a request-building error)
    // is the error result; once the head is there, `read_body` decides whether the body is read
    // and `next_response_chunk` receives it. An exception thrown by a handler ends the exchange
    // and is rethrown from here.
    std::expected<HttpExchange, TransportError>
    send(const HttpRequest& request, const ReadBodyDecision& read_body,
         const ResponseChunkHandler& next_response_chunk) const;

    // `send` collecting the body into memory, at most `body_limit` bytes (exactly
    // `body_limit` is accepted).
    std::expected<LimitedResponse, TransportError>
    fetch_limited(const HttpRequest& request, std::size_t body_limit,
                  const ReadBodyDecision& read_body) const;

    // What this client trusts, for a builder of another client that is to trust the same.
    const std::shared_ptr<const TrustStore>& trust_store() const;

private:
    struct State;
    explicit HttpClient(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
    friend class HttpClientBuilder;
};

// The client's settings before it is built. Fields are public so that tests can point the
// trust store elsewhere or shorten the time limit.
class HttpClientBuilder {
public:
    // The system's trusted roots; absent switches them off (the built-in list stays).
    std::optional<std::filesystem::path> system_roots_file;
    // One more PEM file to trust (test builds fill it from TESSALINE_EXTRA_CA_FILE).
    std::optional<std::filesystem::path> extra_roots_file;
    std::chrono::milliseconds time_limit = provider_http_time_limit;
    // Roots another client has read: when set, this client trusts exactly what that one does
    // and the root files above are not read.
    std::shared_ptr<const TrustStore> trust_store;

    // Fails when a root file cannot be read or holds no certificate, or libcurl cannot be
    // configured as needed. The process sets up libcurl first, before its threads start
    // (prepare_process).
    std::expected<HttpClient, std::string> build() const;
};

// A builder with the provider configuration: system roots from Debian's bundle, 15 s limit.
HttpClientBuilder provider_http_client_builder();

// Builds from `builder` without waiting for the roots: unless the builder brings a trust store,
// they are read on a thread of their own, and when the system's cannot be read, once more with
// them switched off, so a broken system store still leaves the built-in list. Fails at once when
// the extra file cannot be read or holds no certificate, as then both attempts would.
std::expected<HttpClient, std::string>
build_provider_http_client(HttpClientBuilder builder = provider_http_client_builder());

} // namespace tessaline
