/*
 * Pins three parts of the HTTP support code: the sentence a user gets for a transport failure, the
 * assembly of a request, and the building of a client from certificate roots. Failures are fed in
 * as plain records of kind, curl code, detail text and host names, so no network is needed. The
 * request tests share one rule: a request carries its own building error, and once that is set,
 * later calls must leave headers, body and error as they are. The client tests point a builder at
 * files in a temporary folder and look at whether building succeeds, without sending anything.
 */
#include "support/http_client.h"

#include "fixtures/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <vector>

namespace tessaline {
namespace {

// The table compares whole sentences, so a change of wording in the support code has to be
// repeated here, down to the punctuation.
const std::string secure =
    "A secure connection to the provider could not be verified. If antivirus HTTPS scanning, a "
    "network filter or a proxy inspects traffic, make sure its certificate is trusted by your "
    "operating system, then try again.";
const std::string timed_out =
    "The provider did not respond in time. Check your connection and try again.";
const std::string no_connection =
    "Tessaline could not connect to the provider. Check your internet connection, VPN or proxy "
    "settings, then try again.";
// The sentence for failures that no pass recognises, and for requests that were not sent.
const std::string generic =
    "The provider could not be reached. Check your connection and try again.";

TEST(DescribeTransportError, PicksTheFirstMatchingPass) {
    using Kind = TransportError::Kind;
    struct Case {
        Kind kind;
        CURLcode code;
        std::string detail;
        // A reference to one of the four constants above, so a row names its outcome instead of
        // repeating the sentence.
        const std::string& expected;
        // Hosts and proxies that may appear in the detail. The empty default lets rows without
        // such names leave the field out.
        std::vector<std::string> host_names = {};
    };
    // Code and detail are judged together. CURLE_OPERATION_TIMEDOUT gives timed_out with an empty
    // detail but secure with "TLS handshake timed out", and CURLE_SSL_CONNECT_ERROR gives secure
    // with an empty detail but no_connection with "Send failure: Broken pipe". The name
    // Proxy-TLS.corp is spelled in another letter case than in its detail, which covers a match
    // that ignores case.
    const Case cases[] = {
        {Kind::transfer, CURLE_SSL_CONNECT_ERROR, "", secure},
        {Kind::transfer, CURLE_PEER_FAILED_VERIFICATION, "SSL: no alternative subject name",
         secure},
        {Kind::transfer, CURLE_SSL_CACERT_BADFILE, "", secure},
        {Kind::transfer, CURLE_SSL_PINNEDPUBKEYNOTMATCH, "", secure},
        // The cause text decides when the code does not.
        {Kind::transfer, CURLE_RECV_ERROR, "invalid peer certificate: UnknownIssuer", secure},
        {Kind::transfer, CURLE_RECV_ERROR, "received fatal alert: HANDSHAKE_FAILURE", secure},
        {Kind::transfer, CURLE_SEND_ERROR, "TLS record overflow", secure},
        // The secure pass comes before the time-out and connection passes.
        {Kind::transfer, CURLE_OPERATION_TIMEDOUT, "TLS handshake timed out", secure},
        {Kind::transfer, CURLE_COULDNT_CONNECT, "bad certificate from proxy", secure},
        {Kind::transfer, CURLE_OPERATION_TIMEDOUT,
         "Operation timed out after 15001 milliseconds with 0 bytes received", timed_out},
        {Kind::transfer, CURLE_OPERATION_TIMEDOUT, "", timed_out},
        {Kind::transfer, CURLE_COULDNT_RESOLVE_HOST, "Could not resolve host: example.invalid",
         no_connection},
        {Kind::transfer, CURLE_COULDNT_RESOLVE_PROXY, "Could not resolve proxy: proxy",
         no_connection},
        {Kind::transfer, CURLE_COULDNT_CONNECT,
         "Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server",
         no_connection},
        {Kind::transfer, CURLE_GOT_NOTHING, "Empty reply from server", generic},
        {Kind::transfer, CURLE_WEIRD_SERVER_REPLY, "", generic},
        {Kind::transfer, CURLE_RECV_ERROR, "Connection reset by peer", generic},
        // A handshake whose stream the peer reset or closed: TLS refused nothing, the connection
        // could not be set up.
        {Kind::transfer, CURLE_SSL_CONNECT_ERROR, "Recv failure: Connection reset by peer",
         no_connection},
        {Kind::transfer, CURLE_SSL_CONNECT_ERROR, "Send failure: Broken pipe", no_connection},
        {Kind::transfer, CURLE_SSL_CONNECT_ERROR,
         "OpenSSL SSL_connect: SSL_ERROR_SYSCALL in connection to usage.example:443 ",
         no_connection},
        {Kind::transfer, CURLE_SSL_CONNECT_ERROR,
         "OpenSSL SSL_connect: Connection reset by peer in connection to usage.example:443 ",
         no_connection},
        {Kind::transfer, CURLE_SSL_CONNECT_ERROR,
         "OpenSSL/3.0.19: error:0A000126:SSL routines::unexpected eof while reading",
         no_connection},
        // What the TLS library itself refused stays a secure-connection failure, named or not.
        {Kind::transfer, CURLE_SSL_CONNECT_ERROR,
         "OpenSSL/3.0.19: error:0A00010B:SSL routines::wrong version number", secure},
        {Kind::transfer, CURLE_SSL_CONNECT_ERROR,
         "OpenSSL/3.0.19: error:0A000410:SSL routines::sslv3 alert handshake failure", secure},
        // Host and proxy names are no causes, whatever words they hold.
        {Kind::transfer,
         CURLE_SSL_CONNECT_ERROR,
         "OpenSSL SSL_connect: SSL_ERROR_SYSCALL in connection to tls-handshake.corp:443 ",
         no_connection,
         {"tls-handshake.corp"}},
        {Kind::transfer,
         CURLE_COULDNT_CONNECT,
         "Failed to connect to proxy-tls.corp port 3128 after 2 ms: Couldn't connect to server",
         no_connection,
         {"usage.example", "Proxy-TLS.corp"}},
        {Kind::transfer,
         CURLE_COULDNT_RESOLVE_PROXY,
         "Could not resolve proxy: proxy-tls.corp",
         no_connection,
         {"proxy-tls.corp"}},
        {Kind::transfer,
         CURLE_GOT_NOTHING,
         "Empty reply from server certificate.corp",
         generic,
         {"certificate.corp"}},
        // A name is removed only as a whole, never from inside a word of the cause.
        {Kind::transfer,
         CURLE_RECV_ERROR,
         "OpenSSL SSL_read: error:0A000418:SSL routines::tlsv1 alert unknown ca",
         secure,
         {"tls"}},
        {Kind::transfer, CURLE_UNSUPPORTED_PROTOCOL, "Protocol \"ftp\" not supported", generic},
        // A request that was never sent is described generically whatever its detail says.
        {Kind::request_building, CURLE_OK, "A request header value holds a byte", generic},
        {Kind::request_building, CURLE_OPERATION_TIMEDOUT, "certificate", generic},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch. The rows have no
    // names, so the curl text and the detail identify the one that failed.
    for (const auto& c : cases) {
        EXPECT_EQ(describe_transport_error({c.kind, c.code, c.detail, c.host_names}), c.expected)
            << curl_easy_strerror(c.code) << " / " << c.detail;
    }
}

TEST(AddRequestHeader, AcceptsTokensAndVisibleAsciiValues) {
    HttpRequest request;
    add_request_header(request, "Authorization", "Bearer abc");
    // The name goes through the punctuation that HTTP allows in a token, next to letters and a
    // digit. The value holds a tab, which is allowed although it is a control character, and ends
    // in ~ (0x7E), the last visible ASCII character.
    add_request_header(request, "x-custom_!#$%&'*+-.^`|~9", "tab\tand space ~");
    // An empty value is valid and the header is still stored, which is why three headers are
    // expected below, not two.
    add_request_header(request, "X-Empty", "");
    ASSERT_FALSE(request.building_error);
    // An ASSERT, because the next line indexes the list and would read past its end if a header
    // were missing.
    ASSERT_EQ(request.headers.size(), 3u);
    EXPECT_EQ(request.headers[1].value, "tab\tand space ~");
}

TEST(AddRequestHeader, RefusesWhatCannotBeSentAndKeepsTheFirstError) {
    struct Case {
        std::string name;
        std::string value;
    };
    // The first five rows have a bad name: empty, or with a space, colon, line feed or
    // parentheses. The other six have a bad value: line feed, carriage return, NUL, DEL, bytes
    // above ASCII and the control byte 0x1F. A line break let through would end the header early
    // and start another one. The NUL row passes its length of 3, since a plain literal would be
    // cut off after "n".
    const Case cases[] = {
        {"", "v"},        {"Bad Name", "v"},    {"Name:", "v"},      {"Na\nme", "v"},
        {"(x)", "v"},     {"X", "line\nfeed"},  {"X", "carriage\r"}, {"X", std::string("n\0l", 3)},
        {"X", "del\x7f"}, {"X", "caf\xc3\xa9"}, {"X", "\x1f"},
    };
    for (const auto& c : cases) {
        // A new request for each row, because the first error sticks and would hide what the next
        // row does.
        HttpRequest request;
        // A good header goes in first. A count of 1 afterwards then shows both that the refused
        // header was not stored and that the earlier one was kept.
        add_request_header(request, "Authorization", "Bearer secret-token");
        add_request_header(request, c.name, c.value);
        ASSERT_TRUE(request.building_error) << c.name << ": " << c.value;
        EXPECT_EQ(request.headers.size(), 1u);

        // Copied before the calls below, so that the comparison would notice an error that was
        // replaced.
        const auto first_error = *request.building_error;
        // Both calls are valid by themselves. Without the sticky error they would leave three
        // headers (Authorization, X-Fine and Content-Type) and the body "{}".
        add_request_header(request, "X-Fine", "fine");
        set_json_body(request, nlohmann::json::object());
        EXPECT_EQ(request.building_error, first_error);
        EXPECT_EQ(request.headers.size(), 1u);
        EXPECT_TRUE(request.body.empty());
    }
}

TEST(SetJsonBody, WritesCompactJsonAndAddsContentTypeOnce) {
    HttpRequest request;
    // Members are given out of order and come out sorted by name, as nlohmann's default object
    // type keeps them. JSON has no NaN or infinity, so both turn into null, and the invalid byte
    // 0xFF turns into U+FFFD, the bytes EF BF BD, instead of making the call fail.
    set_json_body(request, {{"b", {1, 2.5, nullptr}},
                            {"a", "x y"},
                            {"nan", std::numeric_limits<double>::quiet_NaN()},
                            {"inf", std::numeric_limits<double>::infinity()},
                            {"bad", std::string("\xff")}});
    ASSERT_FALSE(request.building_error);
    EXPECT_EQ(request.body, "{\"a\":\"x y\",\"b\":[1,2.5,null],\"bad\":\"\xEF\xBF\xBD\","
                            "\"inf\":null,\"nan\":null}");
    // The braces make a one-element array, not the number 1. The second call replaces the body but
    // finds the Content-Type left by the first, so the header count stays at 1.
    set_json_body(request, {1});
    ASSERT_EQ(request.headers.size(), 1u);
    EXPECT_EQ(request.headers[0].name, "Content-Type");
    EXPECT_EQ(request.headers[0].value, "application/json");
    EXPECT_EQ(request.body, "[1]");
}

TEST(SetJsonBody, KeepsAContentTypeTheCallerSet) {
    HttpRequest request;
    // The odd letter case is the point: header names are compared without regard to case. An exact
    // comparison would miss this one and add a second Content-Type.
    add_request_header(request, "content-TYPE", "application/json; charset=utf-8");
    set_json_body(request, {{"k", 1}});
    ASSERT_EQ(request.headers.size(), 1u);
    EXPECT_EQ(request.headers[0].value, "application/json; charset=utf-8");
    EXPECT_EQ(request.body, "{\"k\":1}");
}

TEST(BuildProviderHttpClient, FallsBackToTheBuiltInRootsWhenTheSystemStoreIsUnusable) {
    testing::TempDir dir;
    const auto empty = dir.write("empty.pem", "");
    const auto garbage = dir.write("garbage.pem", "not a certificate\n");
    // Framed correctly as PEM but without a certificate inside, so it gets further than the
    // garbage file before it has to be refused.
    const auto broken =
        dir.write("broken.pem", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
    // Besides the three unusable files, one path does not exist and one is a folder.
    for (const auto& store : {empty, garbage, broken, dir / "missing.pem", dir.path()}) {
        auto builder = provider_http_client_builder();
        builder.system_roots_file = store;
        // The plain build has to fail first. If it succeeded, the success on the next line would
        // say nothing about the fallback.
        EXPECT_FALSE(builder.build()) << store;
        EXPECT_TRUE(build_provider_http_client(builder)) << store;
    }
}

TEST(BuildProviderHttpClient, ReportsWhyWhenBothAttemptsFail) {
    testing::TempDir dir;
    auto builder = provider_http_client_builder();
    // Replacing the system store does not help against an empty extra file, so the second attempt
    // fails like the first and the caller gets the reason.
    builder.extra_roots_file = dir.write("extra.pem", "");
    auto client = build_provider_http_client(builder);
    // Stops the test on an unexpected success, when there would be no error to read.
    ASSERT_FALSE(client);
    EXPECT_EQ(client.error(), "The extra trusted certificates hold no usable certificate.");
}

TEST(BuildProviderHttpClient, BuildsWithTheSystemStore) {
    // Calls build() directly, because build_provider_http_client could hide an unusable system
    // store behind the built-in roots. The machine that runs this test therefore needs a usable
    // certificate store.
    EXPECT_TRUE(provider_http_client_builder().build());
}

} // namespace
} // namespace tessaline
