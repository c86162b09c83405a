#include "support/http_client.h"
#include "support/page_text.h"

#include "support/guarded.h"
#include "support/text.h"
#include "support/trusted_roots.h"
#include "support/try.h"

#include <nlohmann/json.hpp>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <mutex>
#include <system_error>
#include <unordered_set>
#include <utility>

namespace tessaline {

namespace {

constexpr std::string_view secure_connection_text = page_text(
    "A secure connection to the provider could not be verified. If antivirus HTTPS scanning, a "
    "network filter or a proxy inspects traffic, make sure its certificate is trusted by your "
    "operating system, then try again.");
constexpr std::string_view time_out_text =
    page_text("The provider did not respond in time. Check your connection and try again.");
constexpr std::string_view connection_text = page_text(
    "Tessaline could not connect to the provider. Check your internet connection, VPN or proxy "
    "settings, then try again.");
constexpr std::string_view generic_text =
    page_text("The provider could not be reached. Check your connection and try again.");

// Idle pooled connections are closed after this long.
constexpr long idle_connection_seconds = 90;
// TCP keep-alive: first probe after 15 s of silence, then every 15 s, give up after 3.
constexpr long keepalive_idle_seconds = 15;
constexpr long keepalive_interval_seconds = 15;
constexpr int keepalive_probes = 3;
// Handles kept for reuse (each keeps its own open connections); more concurrent requests than
// this still run, their handles are just not kept afterwards.
constexpr std::size_t max_idle_handles = 8;
// curl limits single header lines but not their number; a head beyond this is refused.
constexpr std::size_t max_head_bytes = 256 * 1024;

bool has_header(const HttpRequest& request, std::string_view name) {
    return std::ranges::any_of(request.headers, [&](const HttpHeader& header) {
        return equals_ignoring_ascii_case(header.name, name);
    });
}

// RFC 9110 token characters.
bool is_token_char(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        return true;
    }
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, is_token_char);
}

bool is_sendable_header_value(std::string_view value) {
    return std::ranges::all_of(value, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == '\t' || (byte >= 32 && byte <= 126);
    });
}

// Why a header cannot be sent, if it cannot. The texts never quote the value.
std::optional<std::string> header_problem(std::string_view name, std::string_view value) {
    if (!is_token(name)) {
        return "A request header name is not a valid HTTP token.";
    }
    if (!is_sendable_header_value(value)) {
        return "A request header value holds a byte that cannot be sent.";
    }
    return std::nullopt;
}

// Everything that must hold before a request goes out. Checked again at sending, because the
// request's fields are public and a header pushed directly must not slip through either.
std::optional<std::string> request_problem(const HttpRequest& request) {
    if (request.building_error) {
        return request.building_error;
    }
    if (!is_token(request.method)) {
        return "The request method is not a valid HTTP token.";
    }
    for (const auto& header : request.headers) {
        if (auto problem = header_problem(header.name, header.value)) {
            return problem;
        }
    }
    return std::nullopt;
}

// Removes from a diagnostic text anything of the request that may be secret: header values
// (tokens) and the URL's query (keys). libcurl's messages do not normally quote them; this keeps
// it that way whatever a future libcurl prints.
std::string without_request_secrets(std::string text, const HttpRequest& request) {
    auto redact = [&text](std::string_view secret) {
        if (secret.size() < 4) {
            return; // short values ("*/*", "1") are not secrets and would garble the text
        }
        for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 1)) {
            text.replace(at, secret.size(), "[removed]");
        }
    };
    for (const auto& header : request.headers) {
        redact(header.value);
    }
    std::string_view url = request.url;
    if (auto query = url.find('?'); query != std::string_view::npos) {
        url.remove_prefix(query + 1);
        redact(url.substr(0, url.find('#')));
    }
    return text;
}

std::optional<std::uint64_t> declared_length(const ResponseHead& head) {
    if (head.header("transfer-encoding")) {
        return std::nullopt;
    }
    auto value = head.header("content-length");
    if (!value || value->empty() || value->size() > 19 ||
        !std::ranges::all_of(*value, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t length = 0;
    for (char c : *value) {
        length = length * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return length;
}

int set_keepalive_probes(void*, curl_socket_t socket, curlsocktype purpose) {
    if (purpose == CURLSOCKTYPE_IPCXN) {
        // libcurl 7.88 has no option for the probe count. A failure only loses the tuning.
        int probes = keepalive_probes;
        ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
    }
    return CURL_SOCKOPT_OK;
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// The curl header lines of a request, with our default Accept. An empty value needs curl's
// "Name;" form (a bare "Name:" would remove the header instead of sending it).
std::expected<HeaderList, CURLcode> header_lines(const HttpRequest& request) {
    HeaderList list;
    auto append = [&list](const std::string& line) {
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        if (grown == nullptr) {
            return false;
        }
        (void)list.release();
        list.reset(grown);
        return true;
    };
    for (const auto& header : request.headers) {
        const auto line =
            header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
        if (!append(line)) {
            return std::unexpected(CURLE_OUT_OF_MEMORY);
        }
    }
    if (!has_header(request, "Accept") && !append("Accept: */*")) {
        return std::unexpected(CURLE_OUT_OF_MEMORY);
    }
    // libcurl would label a body it posts as a form; the body is what the caller said it is.
    if (!request.body.empty() && !has_header(request, "Content-Type") && !append("Content-Type:")) {
        return std::unexpected(CURLE_OUT_OF_MEMORY);
    }
    return list;
}

// What one exchange collects while libcurl runs its callbacks.
struct Transfer {
    CURL* handle = nullptr;
    const ReadBodyDecision* read_body = nullptr;
    const ResponseChunkHandler* on_chunk = nullptr;
    ResponseHead head;
    std::size_t head_bytes = 0;
    bool head_delivered = false;
    bool stopped_by_caller = false;
    bool head_too_large = false;
    std::exception_ptr handler_exception;
};

// Called once per header line, for every response of the exchange (1xx interim answers
// included) and for trailers after the body.
std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    if (transfer.head_delivered) {
        return length; // trailers are skipped
    }
    try {
        transfer.head_bytes += length;
        if (transfer.head_bytes > max_head_bytes) {
            transfer.head_too_large = true;
            return 0;
        }
        const std::string_view line(data, length);
        if (line.starts_with("HTTP/")) {
            transfer.head = ResponseHead{}; // a new response begins
            return length;
        }
        if (trim_ascii_white_space(line).empty()) {
            long status = 0;
            curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
            if (status >= 100 && status < 200) {
                return length; // an interim answer; the real one follows
            }
            transfer.head.status = status;
            transfer.head.content_length = declared_length(transfer.head);
            transfer.head_delivered = true;
            if (!(*transfer.read_body)(transfer.head)) {
                transfer.stopped_by_caller = true;
                return 0;
            }
            return length;
        }
        if ((line.front() == ' ' || line.front() == '\t') && !transfer.head.headers.empty()) {
            auto& previous = transfer.head.headers.back().value; // an obsolete folded line
            previous += ' ';
            previous += trim_ascii_white_space(line);
            return length;
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            return length;
        }
        transfer.head.headers.push_back(
            {ascii_lowercase(trim_ascii_white_space(line.substr(0, colon))),
             std::string(trim_ascii_white_space(line.substr(colon + 1)))});
        return length;
    } catch (...) {
        transfer.handler_exception = std::current_exception();
        return 0;
    }
}

std::size_t on_body_data(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    try {
        if (!(*transfer.on_chunk)(std::string_view(data, length))) {
            transfer.stopped_by_caller = true;
            return 0;
        }
        return length;
    } catch (...) {
        transfer.handler_exception = std::current_exception();
        return 0;
    }
}

TransportError building_error(std::string detail) {
    return {TransportError::Kind::request_building, CURLE_OK, std::move(detail)};
}

// Codes of a TLS step that failed: a certificate, the trust store, the TLS library's verdict.
bool is_tls_failure_code(CURLcode code) {
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
        return true;
    default:
        return false;
    }
}

bool is_host_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

// What curl's message says about the failure itself, in lower case: the message without the
// exchange's host names, so that a host or proxy called "proxy-tls.corp" does not read as a
// TLS failure. A name is removed only where it stands as a whole name, never from inside a word.
std::string failure_causes(const TransportError& error) {
    std::string text = ascii_lowercase(error.detail);
    for (const auto& given : error.host_names) {
        const std::string name = ascii_lowercase(given);
        if (name.empty()) {
            continue;
        }
        for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
            const std::size_t after = at + name.size();
            const bool whole = (at == 0 || !is_host_name_char(text[at - 1])) &&
                               (after == text.size() || !is_host_name_char(text[after]));
            if (whole) {
                text.erase(at, name.size());
            } else {
                at = after;
            }
        }
    }
    return text;
}

// Whether curl's message (lower case) says that the stream under a TLS handshake failed, the
// peer having reset or closed it, rather than that TLS refused something. curl reports the
// socket's own failure ("Recv failure: Connection reset by peer") or, when the TLS library
// queued no error, "SSL_connect: SSL_ERROR_SYSCALL" or the system's error text.
bool names_a_stream_failure(std::string_view causes) {
    constexpr std::array<std::string_view, 5> phrases = {
        "recv failure", "send failure", "ssl_error_syscall", " ssl_connect: ", "unexpected eof"};
    return std::ranges::any_of(phrases, [&](std::string_view phrase) {
        return causes.find(phrase) != std::string_view::npos;
    });
}

// The host of a URL, or of a proxy setting written without a scheme ("proxy:3128").
std::optional<std::string> host_of(const char* url_text) {
    CURLU* url = curl_url();
    if (url == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> host;
    char* part = nullptr;
    if (curl_url_set(url, CURLUPART_URL, url_text, CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) ==
            CURLUE_OK &&
        curl_url_get(url, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        host = part;
        curl_free(part);
    }
    curl_url_cleanup(url);
    return host;
}

// The names curl may quote when an exchange fails: the request's host and the hosts of the proxy
// variables libcurl reads.
std::vector<std::string> exchange_host_names(const HttpRequest& request) {
    std::vector<std::string> names;
    if (auto host = host_of(request.url.c_str())) {
        names.push_back(std::move(*host));
    }
    for (const char* variable :
         {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') {
            continue;
        }
        if (auto host = host_of(value)) {
            names.push_back(std::move(*host));
        }
    }
    return names;
}

} // namespace

void add_request_header(HttpRequest& request, std::string_view name, std::string_view value) {
    if (request.building_error) {
        return;
    }
    if (auto problem = header_problem(name, value)) {
        request.building_error = std::move(problem);
        return;
    }
    request.headers.push_back({std::string(name), std::string(value)});
}

void set_json_body(HttpRequest& request, const nlohmann::json& value) {
    if (request.building_error) {
        return;
    }
    try {
        request.body = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const std::exception&) {
        request.building_error = "The request body could not be written as JSON.";
        return;
    }
    if (!has_header(request, "Content-Type")) {
        request.headers.push_back({"Content-Type", "application/json"});
    }
}

std::optional<std::string_view> ResponseHead::header(std::string_view lower_name) const {
    for (const auto& entry : headers) {
        if (entry.name == lower_name) {
            return std::string_view(entry.value);
        }
    }
    return std::nullopt;
}

std::string describe_transport_error(const TransportError& error) {
    if (error.kind == TransportError::Kind::request_building) {
        return std::string(generic_text);
    }
    const std::string causes = failure_causes(error);
    const bool handshake_stream_failed =
        error.code == CURLE_SSL_CONNECT_ERROR && names_a_stream_failure(causes);
    if (is_tls_failure_code(error.code) && !handshake_stream_failed) {
        return std::string(secure_connection_text);
    }
    for (std::string_view word : {"certificate", "tls", "handshake"}) {
        if (causes.find(word) != std::string::npos) {
            return std::string(secure_connection_text);
        }
    }
    switch (error.code) {
    case CURLE_OPERATION_TIMEDOUT:
        return std::string(time_out_text);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return std::string(connection_text);
    default:
        // A handshake whose stream gave way is a connection that could not be set up.
        return std::string(handshake_stream_failed ? connection_text : generic_text);
    }
}

// The roots of a client, read now or still being read on a thread of their own; the first
// connection that needs them waits for them. None when they could not be read.
struct TrustStore {
    std::shared_future<std::shared_ptr<const TrustedRoots>> roots;

    const TrustedRoots* get() const { return roots.get().get(); }
};

namespace {

std::shared_ptr<const TrustStore> ready_trust_store(std::shared_ptr<const TrustedRoots> roots) {
    std::promise<std::shared_ptr<const TrustedRoots>> promise;
    promise.set_value(std::move(roots));
    return std::make_shared<const TrustStore>(TrustStore{promise.get_future().share()});
}

// The roots as the provider clients read them: with the system's, or without them when those
// cannot be read, on a thread of its own so that start-up does not wait for the parsing.
std::shared_ptr<const TrustStore> provider_trust_store(const HttpClientBuilder& builder) {
    // Nothing may escape: the result is taken inside libcurl's callback.
    auto read = [system = builder.system_roots_file,
                 extra =
                     builder.extra_roots_file]() noexcept -> std::shared_ptr<const TrustedRoots> {
        try {
            auto roots = read_trusted_roots(system, extra);
            if (!roots && system) {
                roots = read_trusted_roots(std::nullopt, extra);
            }
            return roots ? std::move(*roots) : nullptr;
        } catch (...) {
            return nullptr; // out of memory: connections fail as with unreadable roots
        }
    };
    try {
        return std::make_shared<const TrustStore>(
            TrustStore{std::async(std::launch::async, read).share()});
    } catch (const std::system_error&) {
        return ready_trust_store(read()); // no thread to spare: read them here
    }
}

// libcurl calls this for each new TLS connection: the connection trusts the client's
// certificates.
CURLcode use_trust_store(CURL* /*handle*/, void* ssl_context, void* trust) {
    const TrustedRoots* roots = static_cast<const TrustStore*>(trust)->get();
    if (roots == nullptr) {
        return CURLE_SSL_CACERT_BADFILE;
    }
    X509_STORE* store = roots->new_store();
    if (store == nullptr) {
        return CURLE_OUT_OF_MEMORY;
    }
    SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(ssl_context), store); // takes it over
    return CURLE_OK;
}

} // namespace

struct HttpClient::State {
    std::shared_ptr<const TrustStore> trust_store;
    std::chrono::milliseconds time_limit{};
    CURLSH* share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> share_locks;

    struct IdleHandle {
        CURL* handle;
        std::chrono::steady_clock::time_point since;
    };
    Guarded<std::vector<IdleHandle>> idle;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        for (const auto& entry : *idle.lock()) {
            curl_easy_cleanup(entry.handle);
        }
        if (share != nullptr) {
            curl_share_cleanup(share);
        }
    }

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<State*>(user)->share_locks[static_cast<std::size_t>(data)].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<State*>(user)->share_locks[static_cast<std::size_t>(data)].unlock();
    }

    // A handle for one exchange: the most recently used idle one (its connections are the most
    // likely to be alive), or a new one. Handles idle past the connection age are dropped with
    // their connections.
    CURL* acquire() {
        std::vector<CURL*> expired;
        CURL* handle = nullptr;
        {
            const auto handles = idle.lock();
            const auto now = std::chrono::steady_clock::now();
            std::erase_if(*handles, [&](const IdleHandle& entry) {
                if (now - entry.since < std::chrono::seconds(idle_connection_seconds)) {
                    return false;
                }
                expired.push_back(entry.handle);
                return true;
            });
            if (!handles->empty()) {
                handle = handles->back().handle;
                handles->pop_back();
            }
        }
        for (CURL* old : expired) {
            curl_easy_cleanup(old);
        }
        return handle != nullptr ? handle : curl_easy_init();
    }

    // Takes a handle back after an exchange. Resetting drops every pointer into the finished
    // exchange (error buffer, callbacks, header list) but keeps its open connections.
    void release(CURL* handle) {
        curl_easy_reset(handle);
        {
            const auto handles = idle.lock();
            if (handles->size() < max_idle_handles) {
                handles->push_back({handle, std::chrono::steady_clock::now()});
                return;
            }
        }
        curl_easy_cleanup(handle);
    }

    // The settings every exchange of this client shares.
    CURLcode apply_client_settings(CURL* handle) const {
        const std::pair<CURLoption, long> numbers[] = {
            {CURLOPT_NOSIGNAL, 1L},
            {CURLOPT_FOLLOWLOCATION, 0L},
            {CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)},
            {CURLOPT_TIMEOUT_MS, static_cast<long>(time_limit.count())},
            {CURLOPT_SSL_VERIFYPEER, 1L},
            {CURLOPT_SSL_VERIFYHOST, 2L},
            {CURLOPT_MAXAGE_CONN, idle_connection_seconds},
            {CURLOPT_TCP_KEEPALIVE, 1L},
            {CURLOPT_TCP_KEEPIDLE, keepalive_idle_seconds},
            {CURLOPT_TCP_KEEPINTVL, keepalive_interval_seconds},
            {CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L},
            // Our headers (tokens among them) go to the provider only, never to a proxy.
            {CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE)},
        };
        for (const auto& [option, value] : numbers) {
            if (auto code = curl_easy_setopt(handle, option, value); code != CURLE_OK) {
                return code;
            }
        }
        CURLcode code = curl_easy_setopt(handle, CURLOPT_SHARE, share);
        if (code == CURLE_OK) {
            code = curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        }
        if (code == CURLE_OK) {
            // The constant comes from a string literal, so it is terminated.
            code = curl_easy_setopt(handle, CURLOPT_USERAGENT, http_user_agent.data());
        }
        // libcurl reads no CA file or folder of its own, which it would do again for every new
        // connection; each connection gets the client's store instead, so the trusted set is
        // exactly ours (the fallback leaves the system's out).
        for (const CURLoption option : {CURLOPT_CAINFO, CURLOPT_CAPATH}) {
            if (code == CURLE_OK) {
                code = curl_easy_setopt(handle, option, static_cast<char*>(nullptr));
            }
        }
        if (code == CURLE_OK) {
            code = curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &use_trust_store);
        }
        if (code == CURLE_OK) {
            code = curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA,
                                    const_cast<void*>(static_cast<const void*>(trust_store.get())));
        }
        if (code == CURLE_OK) {
            code = curl_easy_setopt(handle, CURLOPT_SOCKOPTFUNCTION, &set_keepalive_probes);
        }
        return code;
    }
};

std::expected<HttpExchange, TransportError>
HttpClient::send(const HttpRequest& request, const ReadBodyDecision& read_body,
                 const ResponseChunkHandler& next_response_chunk) const {
    if (auto problem = request_problem(request)) {
        return std::unexpected(building_error(std::move(*problem)));
    }
    auto headers = header_lines(request);
    if (!headers) {
        return std::unexpected(TransportError{TransportError::Kind::transfer, headers.error(),
                                              curl_easy_strerror(headers.error())});
    }

    // A copy, so the handles and the share outlive this exchange whatever happens to *this.
    const std::shared_ptr<State> state = state_;
    CURL* handle = state->acquire();
    if (handle == nullptr) {
        return std::unexpected(TransportError{TransportError::Kind::transfer, CURLE_FAILED_INIT,
                                              "No transfer handle."});
    }
    struct Lease {
        State& state;
        CURL* handle;
        ~Lease() { state.release(handle); }
    } lease{*state, handle};

    std::array<char, CURL_ERROR_SIZE> error_buffer{};
    Transfer transfer;
    transfer.handle = handle;
    transfer.read_body = &read_body;
    transfer.on_chunk = &next_response_chunk;

    CURLcode code = state->apply_client_settings(handle);
    auto set = [&](CURLoption option, auto value) {
        if (code == CURLE_OK) {
            code = curl_easy_setopt(handle, option, value);
        }
    };
    set(CURLOPT_ERRORBUFFER, error_buffer.data());
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_HTTPHEADER, headers->get());
    set(CURLOPT_HEADERFUNCTION, &on_header_line);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
    set(CURLOPT_WRITEFUNCTION, &on_body_data);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    const bool posts_body = !request.body.empty() || request.method == "POST" ||
                            request.method == "PUT" || request.method == "PATCH";
    if (request.method == "HEAD") {
        set(CURLOPT_NOBODY, 1L);
    } else if (posts_body) {
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        set(CURLOPT_POSTFIELDS, request.body.data());
        if (request.method != "POST") {
            set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }
    } else if (request.method != "GET") {
        set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (code == CURLE_OK) {
        code = curl_easy_perform(handle);
    }

    if (transfer.handler_exception) {
        std::rethrow_exception(transfer.handler_exception);
    }
    if (code == CURLE_OK && transfer.head_delivered) {
        return HttpExchange{std::move(transfer.head), BodyEnd::complete, std::nullopt};
    }
    if (transfer.stopped_by_caller) {
        return HttpExchange{std::move(transfer.head), BodyEnd::stopped_by_caller, std::nullopt};
    }
    std::string detail = transfer.head_too_large   ? "The response head is too large."
                         : error_buffer[0] != '\0' ? error_buffer.data()
                                                   : curl_easy_strerror(code);
    if (code == CURLE_OK) {
        code = CURLE_WEIRD_SERVER_REPLY; // finished without a final response head
    }
    TransportError error{TransportError::Kind::transfer, code,
                         without_request_secrets(std::move(detail), request),
                         exchange_host_names(request)};
    if (transfer.head_delivered) {
        return HttpExchange{std::move(transfer.head), BodyEnd::read_failed, std::move(error)};
    }
    return std::unexpected(std::move(error));
}

std::expected<LimitedResponse, TransportError>
HttpClient::fetch_limited(const HttpRequest& request, std::size_t body_limit,
                          const ReadBodyDecision& read_body) const {
    std::string body;
    bool too_large = false;
    HttpExchange exchange = TRY(send(request, read_body, [&](std::string_view chunk) {
        if (chunk.size() > body_limit - body.size()) {
            too_large = true;
            return false;
        }
        body.append(chunk);
        return true;
    }));
    LimitedResponse response{std::move(exchange.head), {}, LimitedBodyState::complete};
    switch (exchange.body_end) {
    case BodyEnd::complete:
        response.body = std::move(body);
        break;
    case BodyEnd::stopped_by_caller:
        response.body_state = too_large ? LimitedBodyState::too_large : LimitedBodyState::not_read;
        break;
    case BodyEnd::read_failed:
        response.body_state = LimitedBodyState::read_failed;
        break;
    }
    return response;
}

std::size_t trusted_certificate_count(const TrustStore& store) {
    const TrustedRoots* roots = store.get();
    return roots == nullptr ? 0 : roots->certificates.size();
}

const std::shared_ptr<const TrustStore>& HttpClient::trust_store() const {
    return state_->trust_store;
}

std::expected<HttpClient, std::string> HttpClientBuilder::build() const {
    auto state = std::make_shared<HttpClient::State>();
    state->trust_store = trust_store;
    if (!state->trust_store) {
        state->trust_store =
            ready_trust_store(TRY(read_trusted_roots(system_roots_file, extra_roots_file)));
    }
    state->time_limit = time_limit;
    state->share = curl_share_init();
    if (state->share == nullptr) {
        return std::unexpected("The HTTP library could not be initialized.");
    }
    // Connections are not shared here: libcurl does not support using one connection cache
    // from concurrent threads. Each pooled handle keeps its own connections instead.
    CURLSHcode shared =
        curl_share_setopt(state->share, CURLSHOPT_LOCKFUNC, &HttpClient::State::lock);
    if (shared == CURLSHE_OK) {
        shared = curl_share_setopt(state->share, CURLSHOPT_UNLOCKFUNC, &HttpClient::State::unlock);
    }
    if (shared == CURLSHE_OK) {
        shared =
            curl_share_setopt(state->share, CURLSHOPT_USERDATA, static_cast<void*>(state.get()));
    }
    for (curl_lock_data data : {CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION}) {
        if (shared == CURLSHE_OK) {
            shared = curl_share_setopt(state->share, CURLSHOPT_SHARE, data);
        }
    }
    if (shared != CURLSHE_OK) {
        return std::unexpected(std::string("The HTTP library could not be set up: ") +
                               curl_share_strerror(shared));
    }

    // Configure one handle now, so that a libcurl lacking a needed feature fails at start-up
    // rather than on the first request; the handle then waits in the pool.
    CURL* probe = state->acquire();
    if (probe == nullptr) {
        return std::unexpected("The HTTP library could not be initialized.");
    }
    const CURLcode configured = state->apply_client_settings(probe);
    state->release(probe);
    if (configured != CURLE_OK) {
        return std::unexpected(std::string("The HTTP library could not be set up: ") +
                               curl_easy_strerror(configured));
    }
    return HttpClient(std::move(state));
}

HttpClientBuilder provider_http_client_builder() {
    HttpClientBuilder builder;
    builder.system_roots_file = std::filesystem::path(system_root_certificates_file);
#ifdef TESSALINE_TEST_HOOKS
    if (const char* extra = std::getenv("TESSALINE_EXTRA_CA_FILE");
        extra != nullptr && *extra != '\0') {
        builder.extra_roots_file = std::filesystem::path(extra);
    }
#endif
    return builder;
}

std::expected<HttpClient, std::string> build_provider_http_client(HttpClientBuilder builder) {
    if (!builder.trust_store) {
        // Only the extra file can fail both attempts (the built-in list is known to be good):
        // its failure is reported now, and the rest is read off the caller's path.
        if (builder.extra_roots_file) {
            RootReader reader;
            TRY(add_root_file(reader, *builder.extra_roots_file, "The extra trusted certificates"));
        }
        builder.trust_store = provider_trust_store(builder);
    }
    return builder.build();
}

} // namespace tessaline
