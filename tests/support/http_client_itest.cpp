/*
 * Runs the HTTP client against servers on the loopback interface and checks what callers get back:
 * heads, bodies, failure kinds and the texts shown for them. Most tests set up a server, make a
 * client, send requests through `send` or `fetch_limited`, then compare the outcome with the
 * requests the server recorded. Failures are mostly judged by the text `describe_transport_error`
 * gives them, compared with four reference texts made from known curl codes. The TLS tests share a
 * fixture with an https server and vary only the roots a client trusts. The last test concerns the
 * server fixture itself.
 */
#include "support/http_client.h"
#include "support/unique_fd.h"

#include "fixtures/loopback_server.h"
#include "fixtures/no_proxy.h"
#include "fixtures/scoped_env.h"
#include "fixtures/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <future>
#include <latch>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace tessaline {
namespace {

using testing::LoopbackServer;
using namespace std::chrono_literals;

// The exact texts are pinned by the unit tests; here it matters which of them a failure gets.
std::string text_for(CURLcode code) {
    // The detail is left empty, so a reference text depends on the kind and the curl code alone.
    return describe_transport_error({TransportError::Kind::transfer, code, ""});
}
// The first three texts stand for classes of failure. Several curl codes can lead to one of them,
// so tests compare texts where the class matters and codes where the exact cause does.
const std::string secure_text = text_for(CURLE_PEER_FAILED_VERIFICATION);
const std::string time_out_text = text_for(CURLE_OPERATION_TIMEDOUT);
const std::string connection_text = text_for(CURLE_COULDNT_CONNECT);
// Also the text expected for a request that is refused before sending, whose error is of kind
// `request_building` and not `transfer`.
const std::string generic_text = text_for(CURLE_GOT_NOTHING);

// Builds a client in one step, with the roots already read when it returns. A failed build throws,
// which GoogleTest reports as a failure of the calling test, so callers need not check the result.
HttpClient make_client(std::chrono::milliseconds time_limit = provider_http_time_limit,
                       std::optional<std::filesystem::path> extra_roots = std::nullopt) {
    auto builder = provider_http_client_builder();
    builder.time_limit = time_limit;
    builder.extra_roots_file = std::move(extra_roots);
    auto client = builder.build();
    if (!client) {
        throw std::runtime_error(client.error());
    }
    return *client;
}

HttpRequest get(std::string url) {
    return HttpRequest{.method = "GET", .url = std::move(url)};
}

// Head handler that accepts the response: returning true asks for the body, while false leaves it
// unread.
bool always(const ResponseHead&) {
    return true;
}

TEST(HttpClientExchange, HandsBackARedirectWithoutFollowingIt) {
    LoopbackServer server;
    server.handle("GET", "/start", [&](const httplib::Request&, httplib::Response& response) {
        // The target is a working page of the same server, so a client that followed the redirect
        // would end with status 200 and a second recorded request.
        response.set_redirect(server.url("/target"), 302);
    });
    server.handle("GET", "/target", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("followed", "text/plain");
    });

    auto response = make_client().fetch_limited(get(server.url("/start")), 1024, always);

    ASSERT_TRUE(response) << response.error().detail;
    EXPECT_EQ(response->head.status, 302);
    EXPECT_EQ(response->head.header("location"), server.url("/target"));
    EXPECT_EQ(server.request_count(), 1u);
}

TEST(HttpClientExchange, SendsTheDefaultHeadersOverHttp11) {
    LoopbackServer server;
    server.handle("GET", "/", [](const httplib::Request&, httplib::Response& response) {
        // The spaces around the value are there to be stripped: the client is expected to hand
        // back "padded". The lookups further down use lower-case names, so they also show that
        // case does not matter.
        response.set_header("X-Reply", "  padded  ");
        response.set_content("ok", "text/plain");
    });
    const auto client = make_client();

    auto plain = client.fetch_limited(get(server.url("/?q=1")), 16, always);
    auto with_accept = get(server.url());
    add_request_header(with_accept, "Accept", "application/json");
    auto own = client.fetch_limited(with_accept, 16, always);

    ASSERT_TRUE(plain && own);
    EXPECT_EQ(plain->body, "ok");
    EXPECT_EQ(plain->head.header("x-reply"), "padded");
    EXPECT_EQ(plain->head.header("content-type"), "text/plain");
    EXPECT_EQ(plain->head.content_length, 2u);
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].target, "/?q=1");
    EXPECT_EQ(seen[0].version, "HTTP/1.1");
    // The whole value is pinned, version number included, so a change of the version the client
    // sends has to be made here too.
    EXPECT_EQ(seen[0].header("User-Agent"), "Tessaline/0.1.5");
    EXPECT_EQ(seen[0].header("Accept"), "*/*");
    EXPECT_EQ(seen[1].header_count("Accept"), 1u);
    EXPECT_EQ(seen[1].header("Accept"), "application/json");
}

TEST(HttpClientExchange, SendsJsonBodiesWithTheRightContentType) {
    LoopbackServer server;
    server.handle("POST", "/", [](const httplib::Request&, httplib::Response& response) {
        response.status = 204;
    });
    const auto client = make_client();

    HttpRequest plain{.method = "POST", .url = server.url()};
    // nlohmann::json reads a braced list as an object when each element is a pair that starts with
    // a string, so this is {"k":"v"}. The list {1, 2} below has no such pairs and becomes the
    // array [1,2].
    set_json_body(plain, {{"k", "v"}});
    HttpRequest with_charset{.method = "POST", .url = server.url()};
    // Set before the body, because `set_json_body` is expected to leave a content type that is
    // already there alone and not add a second one.
    add_request_header(with_charset, "Content-Type", "application/json; charset=utf-8");
    set_json_body(with_charset, {1, 2});
    HttpRequest raw{.method = "POST", .url = server.url(), .body = "raw"};

    // All three go through one client with the raw request last, so a content type left over from
    // a JSON request would show up in it. libcurl also adds a form content type to a POST by
    // itself unless told otherwise, which the count of 0 at the end rules out.
    for (const auto* request : {&plain, &with_charset, &raw}) {
        auto response = client.fetch_limited(*request, 16, always);
        ASSERT_TRUE(response) << response.error().detail;
        EXPECT_EQ(response->head.status, 204);
        // A 204 answer has no body, and that counts as a complete empty body, not as a failed
        // read.
        EXPECT_EQ(response->body_state, LimitedBodyState::complete);
    }
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].body, R"({"k":"v"})");
    EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
    EXPECT_EQ(seen[1].body, "[1,2]");
    EXPECT_EQ(seen[1].header_count("Content-Type"), 1u);
    EXPECT_EQ(seen[1].header("Content-Type"), "application/json; charset=utf-8");
    // A raw body is not labelled by the transport.
    EXPECT_EQ(seen[2].body, "raw");
    EXPECT_EQ(seen[2].header_count("Content-Type"), 0u);
}

TEST(HttpClientExchange, NeverSendsARequestWithAnInvalidHeader) {
    LoopbackServer server;
    auto request = get(server.url());
    // Sent as it stands, the line feed would end this header and make "X-Other: smuggled" a header
    // of its own.
    add_request_header(request, "X-Injected", "value\nX-Other: smuggled");
    // A header pushed past add_request_header is caught at sending as well.
    auto pushed = get(server.url());
    pushed.headers.push_back({"X-Pushed", "a\r\nb"});

    const auto client = make_client();
    for (const auto& bad : {request, pushed}) {
        auto response = client.fetch_limited(bad, 16, always);
        ASSERT_FALSE(response);
        EXPECT_EQ(response.error().kind, TransportError::Kind::request_building);
        EXPECT_EQ(describe_transport_error(response.error()), generic_text);
    }
    // Neither request reached the server, so the refusal comes before anything is sent.
    EXPECT_EQ(server.request_count(), 0u);
}

TEST(HttpClientBody, AcceptsExactlyTheLimitAndStopsBeyondIt) {
    LoopbackServer server;
    // The query parameter n sets the size of the body, so one handler serves every case below.
    server.handle("GET", "/", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(std::string(std::stoul(request.get_param_value("n")), 'x'),
                             "text/plain");
    });
    const auto client = make_client();
    struct Case {
        std::size_t size;
        LimitedBodyState state;
    };
    // The limit is 1000 bytes: 1000 is still complete and 1001 is the first size refused. Beyond
    // the limit the body comes back empty, not cut to its first 1000 bytes, so a caller cannot
    // take a part for the whole.
    for (const auto [size, state] :
         {Case{0, LimitedBodyState::complete}, Case{1000, LimitedBodyState::complete},
          Case{1001, LimitedBodyState::too_large}, Case{200'000, LimitedBodyState::too_large}}) {
        auto response =
            client.fetch_limited(get(server.url("/?n=" + std::to_string(size))), 1000, always);
        ASSERT_TRUE(response) << size;
        EXPECT_EQ(response->body_state, state) << size;
        EXPECT_EQ(response->body.size(), state == LimitedBodyState::complete ? size : 0u);
    }
}

TEST(HttpClientBody, StopsReadingAnEndlessBodyAndClosesTheConnection) {
    LoopbackServer server;
    std::promise<void> client_went_away;
    auto went_away = client_went_away.get_future();
    server.handle("GET", "/", [&](const httplib::Request&, httplib::Response& response) {
        // A chunked response carries no Content-Length, so the client cannot tell from the head
        // that the body is too long and has to stop while reading.
        response.set_chunked_content_provider(
            "application/octet-stream",
            [&, sent = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
                const std::string chunk(16 * 1024, 'x');
                // A failed write is how the server learns that the client closed the connection.
                // Returning false ends the provider, so the promise is set only once.
                if (!sink.write(chunk.data(), chunk.size())) {
                    client_went_away.set_value();
                    return false;
                }
                sent += chunk.size();
                // 256 MiB is 16,384 chunks of 16 KiB.
                if (sent >= 256 * 1024 * 1024) {
                    sink.done(); // bounded, so a client that kept reading still ends the test
                }
                return true;
            });
    });

    std::size_t received = 0;
    auto exchange = make_client().send(get(server.url()), always, [&](std::string_view chunk) {
        received += chunk.size();
        // Returning false ends the exchange. With pieces of 16,384 bytes, six make 98,304 and
        // reading goes on; the seventh makes 114,688 and stops it. The size of a piece is up to
        // libcurl, so the check below only asks for less than 1,000,000.
        return received < 100'000;
    });

    ASSERT_TRUE(exchange);
    EXPECT_EQ(exchange->body_end, BodyEnd::stopped_by_caller);
    EXPECT_LT(received, 1'000'000u);
    // The server may still fill the socket buffers after the client has gone, so the failed write
    // can come later than the client's return and is waited for.
    EXPECT_EQ(went_away.wait_for(30s), std::future_status::ready);
}

TEST(HttpClientBody, LeavesTheBodyUnreadWhenTheCallerSaysSo) {
    LoopbackServer server;
    server.handle("GET", "/", [](const httplib::Request&, httplib::Response& response) {
        response.status = 429;
        response.set_header("Retry-After", "120");
        response.set_content(std::string(50'000, 'x'), "text/plain");
    });
    std::size_t chunks = 0;
    // The head handler turns down any status but 200, so the body handler must not run for this
    // 429. That one counts its calls and returns true, so a body read by mistake would show in
    // `chunks`.
    auto exchange = make_client().send(
        get(server.url()), [](const ResponseHead& head) { return head.status == 200; },
        [&](std::string_view) { return ++chunks > 0; });

    ASSERT_TRUE(exchange);
    EXPECT_EQ(exchange->head.status, 429);
    EXPECT_EQ(exchange->head.header("retry-after"), "120");
    EXPECT_EQ(exchange->head.content_length, 50'000u);
    // Turning down the body is the caller's choice and no failure: the exchange succeeds and its
    // head, with Retry-After, can still be read.
    EXPECT_EQ(exchange->body_end, BodyEnd::stopped_by_caller);
    EXPECT_EQ(chunks, 0u);
}

TEST(HttpClientBody, RethrowsWhatAHandlerThrows) {
    LoopbackServer server;
    server.handle("GET", "/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("body", "text/plain");
    });
    const auto client = make_client();
    // libcurl is a C library, and an exception must not unwind through its frames. What a handler
    // throws has to reach the caller of `send` with its type kept, whether it came from the head
    // handler or from the body handler.
    EXPECT_THROW((void)client.send(
                     get(server.url()),
                     [](const ResponseHead&) -> bool { throw std::logic_error("head"); },
                     [](std::string_view) { return true; }),
                 std::logic_error);
    EXPECT_THROW(
        (void)client.send(get(server.url()), always,
                          [](std::string_view) -> bool { throw std::logic_error("body"); }),
        std::logic_error);
    // The handle went back to the pool in a usable state.
    EXPECT_TRUE(client.fetch_limited(get(server.url()), 16, always));
}

TEST(HttpClientTimeLimit, EndsAnExchangeThatNeverGetsAnAnswer) {
    testing::SilentListener silent;
    // The short limit keeps the test quick; the exchange can end in no other way, since no answer
    // comes.
    auto response = make_client(300ms).fetch_limited(get(silent.url()), 16, always);
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().code, CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(describe_transport_error(response.error()), time_out_text);
}

TEST(HttpClientTimeLimit, CountsTheBodyAndReportsAStalledBodyAsAReadFailure) {
    LoopbackServer server;
    server.handle("GET", "/", server.stall_after("partial"));
    // The limit covers the whole exchange, body included. It is long enough for the head and
    // "partial" to arrive on a slow machine, and each of the two exchanges below runs until it is
    // used up.
    const auto client = make_client(3s);

    std::string received;
    auto exchange = client.send(get(server.url()), always, [&](std::string_view chunk) {
        received += chunk;
        return true;
    });
    // Once the head has arrived, a failure no longer makes the exchange an error: the head and the
    // bytes received stay available, and the cause is in `body_error`.
    ASSERT_TRUE(exchange) << exchange.error().detail;
    EXPECT_EQ(exchange->head.status, 200);
    EXPECT_EQ(received, "partial");
    EXPECT_EQ(exchange->body_end, BodyEnd::read_failed);
    ASSERT_TRUE(exchange->body_error);
    EXPECT_EQ(describe_transport_error(*exchange->body_error), time_out_text);

    auto limited = client.fetch_limited(get(server.url()), 1024, always);
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->body_state, LimitedBodyState::read_failed);
    // Unlike `send`, `fetch_limited` drops the part that had arrived.
    EXPECT_TRUE(limited->body.empty());
}

TEST(HttpClientConnection, RefusedPortsAndUnknownHostsGiveTheConnectionText) {
    testing::RefusedPort refused;
    const auto client = make_client(5s);
    // libcurl resolves every name under "localhost" to the loopback addresses itself; the words
    // in this one are a name, not a cause.
    const std::string named =
        "http://tls-certificate-handshake.localhost:" + std::to_string(refused.port()) + "/";
    // A refused port and a name that does not resolve are different curl failures that share one
    // text. Names under .invalid are reserved and never resolve in the public DNS.
    for (const auto& url : {refused.url(), std::string("http://tessaline-test.invalid/"), named}) {
        auto response = client.fetch_limited(get(url), 16, always);
        ASSERT_FALSE(response) << url;
        EXPECT_EQ(describe_transport_error(response.error()), connection_text)
            << url << ": " << response.error().detail;
    }
}

// An https server whose "/" answers "ok", and what a client makes of it.
class HttpClientTls : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so each one starts with a server of its
    // own.
    HttpClientTls() {
        server_.handle("GET", "/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("ok", "text/plain");
        });
    }

    // `client` gets the answer when `trusted`, and the secure-connection text otherwise.
    void expect_trusted(const HttpClient& client, bool trusted) const {
        // An ASSERT that fails here ends only this helper: the calling test goes on with its next
        // check.
        auto response = client.fetch_limited(get(server_.url()), 16, always);
        if (trusted) {
            ASSERT_TRUE(response) << response.error().detail;
            EXPECT_EQ(response->body, "ok");
        } else {
            ASSERT_FALSE(response);
            EXPECT_EQ(describe_transport_error(response.error()), secure_text);
        }
    }

    LoopbackServer server_{LoopbackServer::Scheme::https};
};

TEST_F(HttpClientTls, TrustsOnlyCertificatesThatChainToItsRoots) {
    expect_trusted(make_client(), false);
    // The extra root is the only difference from the client above, so it alone turns the refusal
    // into an answer.
    expect_trusted(make_client(provider_http_time_limit, server_.ca_certificate_file()), true);
}

TEST(HttpClientHandshake, AHandshakeThePeerResetsOrClosesGivesTheConnectionText) {
    using Ending = testing::BrokenHandshakeServer::Ending;
    // Both endings give the curl code for a failed TLS handshake, yet the text has to speak of the
    // connection, since no certificate was turned down. The code alone therefore does not settle
    // which text is right.
    const auto client = make_client(5s);
    for (const auto ending : {Ending::reset, Ending::close}) {
        SCOPED_TRACE(ending == Ending::reset ? "reset" : "end of stream");
        testing::BrokenHandshakeServer server(ending);
        // curl quotes the host in its message; the host's words must not count as the cause.
        const std::string url =
            "https://tls-handshake.localhost:" + std::to_string(server.port()) + "/";
        auto response = client.fetch_limited(get(url), 16, always);
        ASSERT_FALSE(response);
        EXPECT_EQ(response.error().code, CURLE_SSL_CONNECT_ERROR) << response.error().detail;
        EXPECT_EQ(describe_transport_error(response.error()), connection_text)
            << response.error().detail;
    }
}

// A trusted certificate is an anchor even when it is not a root: a client that trusts only the
// server's own certificate accepts that server.
TEST_F(HttpClientTls, TrustsAServerCertificateItHoldsWithoutItsIssuer) {
    expect_trusted(make_client(provider_http_time_limit, server_.server_certificate_file()), true);
    // The same name on another key is another certificate.
    const testing::TestCertificates others;
    expect_trusted(make_client(provider_http_time_limit, others.server_certificate_file()), false);
}

TEST_F(HttpClientTls, AClientBuiltFromAnothersTrustStoreTrustsTheSameWithoutReadingFiles) {
    const auto first = make_client(provider_http_time_limit, server_.ca_certificate_file());
    testing::TempDir dir;
    auto builder = provider_http_client_builder();
    // Either file would fail the build if it were read.
    builder.system_roots_file = dir / "missing.pem";
    builder.extra_roots_file = dir / "missing-too.pem";
    builder.trust_store = first.trust_store();
    auto second = builder.build();
    ASSERT_TRUE(second) << second.error();
    // Both clients hold the very same store, not two stores with equal contents.
    EXPECT_EQ(second->trust_store(), first.trust_store());
    expect_trusted(first, true);
    expect_trusted(*second, true);
    // A client built on its own still refuses the server, so the trust seen above comes from the
    // shared store.
    expect_trusted(make_client(), false);
}

TEST_F(HttpClientTls, TheFallbackWithoutSystemRootsNoLongerTrustsTheSystemStore) {
    // The server's CA plays a root that only the system store holds (an intercepting proxy's).
    auto builder = provider_http_client_builder();
    builder.system_roots_file = server_.ca_certificate_file();
    auto with_system = builder.build();
    // The same builder is used again, so the two clients differ only in the system roots file.
    // Without one, the built-in list is what remains.
    builder.system_roots_file.reset();
    auto without_system = builder.build();
    ASSERT_TRUE(with_system && without_system);
    expect_trusted(*with_system, true);
    expect_trusted(*without_system, false);
}

// Reads in binary mode, so line ends are kept as they are. A file that cannot be opened gives an
// empty string and no error.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The provider clients read their roots on a thread of their own and trust what a client built
// in one step trusts: the system's roots when all of them can be read, else only the built-in
// list, and the extra file of TESSALINE_EXTRA_CA_FILE either way.
TEST_F(HttpClientTls, AProviderClientReadingItsRootsInTheBackgroundTrustsTheSame) {
    testing::TempDir dir;
    // Framed like a certificate, but what stands between the lines is not one, so reading this
    // block fails.
    const std::string broken_block =
        "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n";
    const auto ca = server_.ca_certificate_file();
    const auto broken = dir.write("broken.pem", broken_block);
    // The good certificate comes first, so a reader that kept what it had read before the broken
    // block would trust the server.
    const auto ca_then_broken = dir.write("ca-then-broken.pem", file_text(ca) + broken_block);
    const std::filesystem::path bundle(system_root_certificates_file);
    struct Case {
        const char* name;
        std::filesystem::path system_roots;
        bool ca_as_extra;
        bool trusted;
    };
    // In the first three rows the CA is the extra file and must be trusted whatever became of the
    // system store. The fourth shows that a readable system store is used, and the fifth that the
    // server is refused without the CA. In the last, one broken block discards the whole system
    // store, the good CA in it included.
    const Case cases[] = {
        {"system bundle, the CA as extra file", bundle, true, true},
        {"broken system store, the CA as extra file", broken, true, true},
        {"missing system store, the CA as extra file", dir / "missing.pem", true, true},
        {"the CA in the system store", ca, false, true},
        {"system bundle alone", bundle, false, false},
        {"the CA beside a broken block in the system store", ca_then_broken, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the builder and the client are made and kept until the round ends, so the
        // case's value is in place whichever of them reads it.
        const testing::ScopedEnv extra("TESSALINE_EXTRA_CA_FILE",
                                       c.ca_as_extra ? std::optional(ca.string()) : std::nullopt);
        auto builder = provider_http_client_builder();
        builder.system_roots_file = c.system_roots;
        const auto client = build_provider_http_client(builder);
        // A broken or missing system store is no build error here, in contrast to `build()`, which
        // fails on a root file it cannot read.
        ASSERT_TRUE(client) << client.error();
        expect_trusted(*client, c.trusted);
    }
}

// A root met again, in the same file or another, is trusted once, and a file that holds only
// roots met before still holds usable certificates.
TEST_F(HttpClientTls, ARootRepeatedInTheRootFilesIsTrustedOnce) {
    testing::TempDir dir;
    const std::string ca = file_text(server_.ca_certificate_file());
    // The same certificate in different bytes: repeats have to be found by comparing certificates,
    // since comparing the text of the blocks would miss this one.
    std::string ca_crlf;
    for (const char c : ca) {
        ca_crlf += c == '\n' ? "\r\n" : std::string(1, c);
    }
    const testing::TestCertificates others;
    const auto other = dir.write("other.pem", file_text(others.ca_file()));
    // The reference client trusts the other CA but not the server's. Each case below adds the
    // server's CA to the same roots, so the expected count is `base` + 1 however many roots the
    // client has besides.
    auto reference = provider_http_client_builder();
    reference.system_roots_file = other;
    // Drops any extra file the builder came with, so that nothing but the files written here
    // affects the count.
    reference.extra_roots_file.reset();
    const auto without_ca = reference.build();
    ASSERT_TRUE(without_ca) << without_ca.error();
    const std::size_t base = trusted_certificate_count(*without_ca->trust_store());

    struct Case {
        const char* name;
        std::string system_roots;
        std::string extra_roots;
    };
    const Case cases[] = {
        {"twice in the system store", ca + file_text(other) + ca, ""},
        {"in the system store and as the extra file", file_text(other) + ca, ca},
        {"twice, once with CR LF line ends", ca + file_text(other) + ca_crlf, ca},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto builder = provider_http_client_builder();
        builder.system_roots_file = dir.write("system.pem", c.system_roots);
        builder.extra_roots_file.reset();
        // An empty string stands for no extra file at all, not for an empty one.
        if (!c.extra_roots.empty()) {
            builder.extra_roots_file = dir.write("extra.pem", c.extra_roots);
        }
        // Reading the roots in one step and reading them in the background must give the same
        // count.
        for (const bool in_background : {false, true}) {
            const auto client =
                in_background ? build_provider_http_client(builder) : builder.build();
            ASSERT_TRUE(client) << client.error();
            EXPECT_EQ(trusted_certificate_count(*client->trust_store()), base + 1);
            expect_trusted(*client, true);
        }
    }
}

// The opens of a file that a watch saw. Each open is followed by its close, so that no two
// opens are queued back to back (the kernel would fold them into one event).
int opens_seen(int watch) {
    int opens = 0;
    // The buffer is read through `inotify_event` pointers below, so it needs that type's
    // alignment.
    alignas(inotify_event) char events[4096];
    // The watch does not block: once its queue is empty, read returns -1 and the loop ends. On a
    // blocking descriptor this would wait for ever.
    for (ssize_t got; (got = ::read(watch, events, sizeof events)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            // Closes are in the queue only to keep the opens apart, so they are passed over.
            opens += (event->mask & IN_OPEN) != 0 ? 1 : 0;
            // An event is followed by `len` bytes of name, which belong to the step. Stepping by
            // the size of the struct alone would read a name as the next event.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return opens;
}

// Requests that need the roots before they are read wait for the one reading there is.
TEST_F(HttpClientTls, ConcurrentFirstRequestsShareOneReadingOfTheRoots) {
    testing::TempDir dir;
    const auto system = dir.write("system.pem", file_text(server_.ca_certificate_file()));
    const UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    ASSERT_TRUE(watch);
    // Added after the file is written, so that the writing is not counted, and before the client
    // is built, so that a background reading cannot open the file unseen.
    ASSERT_GE(::inotify_add_watch(watch.get(), system.c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0);

    auto builder = provider_http_client_builder();
    builder.system_roots_file = system;
    builder.extra_roots_file.reset();
    const auto client = build_provider_http_client(builder);
    ASSERT_TRUE(client) << client.error();
    constexpr int kRequests = 8;
    // Holds the requests back until all eight threads are ready, so that they ask for the roots
    // together. The count must match the number of tasks, or the threads would wait for ever.
    std::latch start(kRequests);
    std::vector<std::future<std::string>> bodies;
    for (int i = 0; i < kRequests; ++i) {
        // The async policy is required: a deferred task would run only inside `get()`, and the
        // first would then block on the latch while the others had not started. The futures are
        // declared after the latch and the client and wait for their tasks when destroyed, so no
        // task outlives what it refers to.
        bodies.push_back(std::async(std::launch::async, [&] {
            start.arrive_and_wait();
            auto response = client->fetch_limited(get(server_.url()), 16, always);
            return response ? response->body : response.error().detail;
        }));
    }
    for (auto& body : bodies) {
        EXPECT_EQ(body.get(), "ok");
    }
    // Every open of the file is queued by now.
    EXPECT_EQ(opens_seen(watch.get()), 1);
}

TEST(HttpClientSecrets, NoFailureQuotesTheTokenOrTheQuery) {
    // The client is not given this server's CA, so the exchange fails at the certificate.
    LoopbackServer tls(LoopbackServer::Scheme::https);
    LoopbackServer plain;
    plain.handle("GET", "/stall", plain.stall_after("x"));
    testing::SilentListener silent;
    testing::RefusedPort refused;
    const auto client = make_client(3s);

    const std::string query = "?key=secret-token";
    struct Case {
        std::string url;
        std::string bad_header;
    };
    // One case for each way to fail: refused port, unknown host, no answer, untrusted certificate,
    // stalled body and invalid header. The token is in the query and in the Authorization header
    // each time, and in the last case in the refused header too.
    const Case cases[] = {
        {refused.url() + query, ""},       {"http://tessaline-test.invalid/" + query, ""},
        {silent.url() + query, ""},        {tls.url() + query, ""},
        {plain.url("/stall") + query, ""}, {plain.url() + query, "secret-token\n"},
    };
    for (const auto& c : cases) {
        auto request = get(c.url);
        add_request_header(request, "Authorization", "Bearer secret-token");
        if (!c.bad_header.empty()) {
            add_request_header(request, "X-Bad", c.bad_header);
        }
        auto exchange = client.send(request, always, [](std::string_view) { return true; });
        std::optional<TransportError> error;
        // A failure before the head is the error of the exchange; one in the middle of the body,
        // as with "/stall", is in `body_error`. Both have to be searched for the token.
        if (!exchange) {
            error = exchange.error();
        } else {
            error = exchange->body_error;
        }
        ASSERT_TRUE(error) << c.url;
        EXPECT_EQ(error->detail.find("secret-token"), std::string::npos) << error->detail;
        EXPECT_EQ(describe_transport_error(*error).find("secret-token"), std::string::npos);
    }
}

TEST(HttpClientConcurrency, ThreadsShareOneClientAndItsConnections) {
    LoopbackServer server;
    server.handle("GET", "/echo", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(request.get_param_value("n"), "text/plain");
    });
    const auto client = make_client();

    // Two requests in a row from one thread go over the same kept-alive connection.
    ASSERT_TRUE(client.fetch_limited(get(server.url("/echo?n=a")), 16, always));
    ASSERT_TRUE(client.fetch_limited(get(server.url("/echo?n=b")), 16, always));
    const auto sequential = server.requests();
    ASSERT_EQ(sequential.size(), 2u);
    // The client's port belongs to one TCP connection, so equal ports mean the second request used
    // the first one's connection.
    EXPECT_EQ(sequential[0].remote_port, sequential[1].remote_port);

    constexpr int threads = 6;
    constexpr int per_thread = 10;
    std::atomic<int> matched{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < per_thread; ++i) {
                // Unique for each request, because `per_thread` stays below 100: thread 5 sends
                // 500 to 509. An answer handed to the wrong thread would therefore not match.
                const auto n = std::to_string(t * 100 + i);
                auto response = client.fetch_limited(get(server.url("/echo?n=" + n)), 16, always);
                if (response && response->head.status == 200 && response->body == n) {
                    ++matched;
                }
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(matched.load(), threads * per_thread);
    // The 2 requests from above and 6 * 10 from the threads make 62, so none was lost or sent
    // twice.
    EXPECT_EQ(server.request_count(), 2u + threads * per_thread);
}

// A test server dropped at once, before its thread has begun to listen (a test that never calls
// it, on a busy machine), still ends. On one processor the new thread runs after its maker
// yields, so most drops come first there.
TEST(LoopbackServerFixture, ADroppedServerEndsBeforeItsThreadListened) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    // Shared with the thread, which may be detached below and outlive this function. For the same
    // reason the thread captures copies and no references.
    auto dropped = std::make_shared<std::promise<void>>();
    auto done = dropped->get_future();
    // The processor is pinned in this thread and not in the test's own, so the tests that follow
    // keep all their processors.
    std::thread dropper([dropped, one] {
        (void)::sched_setaffinity(0, sizeof one, &one); // the servers' threads inherit it
        for (int round = 0; round < 200; ++round) {
            // Made and destroyed within the round, with no request in between.
            LoopbackServer server;
        }
        dropped->set_value();
    });
    if (done.wait_for(60s) != std::future_status::ready) {
        // Needed before leaving as well: destroying a thread object that is still joinable ends
        // the whole program.
        dropper.detach(); // held in a join that never returns: ends with the test program
        FAIL() << "a server dropped before it listened never ended";
    }
    dropper.join();
}

} // namespace
} // namespace tessaline
