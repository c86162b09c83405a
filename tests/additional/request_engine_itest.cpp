// The request engine against a real https server on 127.0.0.1: what it sends, how it judges
// each answer, its bounds and texts, and the cooldown it keeps.

#include "additional/request_engine.h"
#include "additional_test_support.h"

#include "support/json.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <string>

namespace tessaline {
namespace {

using testing::AdditionalServiceTest;
using testing::deepseek_spec;
using testing::kDeepSeekBalance;
using testing::LoopbackServer;
using testing::openrouter_spec;
using testing::RefusedPort;

// These three texts are written out here instead of being taken from the engine's constants, so a
// change of wording in the program makes the tests fail.
constexpr std::string_view kSecureConnectionText =
    "A secure connection to the provider could not be verified. If antivirus HTTPS scanning, a "
    "network filter or a proxy inspects traffic, make sure its certificate is trusted by your "
    "operating system, then try again.";
constexpr std::string_view kTimeOutText =
    "The provider did not respond in time. Check your connection and try again.";
constexpr std::string_view kConnectText =
    "Tessaline could not connect to the provider. Check your internet connection, VPN or proxy "
    "settings, then try again.";

class RequestEngine : public AdditionalServiceTest {
protected:
    // The default credential matters beyond convenience: the header tests expect "sk-test" on the
    // wire, and the test of earlier readings stores its snapshot under the fingerprint of the same
    // text.
    AdditionalResult read(const ProviderSpec& spec, std::string_view credential = "sk-test") {
        return fetch_api_usage(service(), spec, credential);
    }

    // Gives an empty text when the read unexpectedly succeeds, so error() is never called on a
    // result that holds a value, and the caller's comparison fails as well.
    std::string failure_of(const ProviderSpec& spec) {
        const auto result = read(spec);
        EXPECT_FALSE(result);
        return result ? std::string() : result.error().message;
    }

    // A JSON answer of exactly `size` bytes that the DeepSeek mapper reads.
    static std::string balance_of_size(std::size_t size) {
        std::string body = R"({"balance_infos":[{"currency":"USD","total_balance":1}],"pad":")";
        // The opening text is 63 bytes and leaves the pad string open; the 2 stands for the quote
        // and brace that close it. For a size of 100 that makes 35 fill characters, 63 + 35 + 2.
        // The size must be at least 65, or the unsigned subtraction wraps around.
        body.append(size - body.size() - 2, 'x');
        body += "\"}";
        return body;
    }

    // Sends the body chunked, so no Content-Length announces its size and the client can find out
    // only by counting what arrives. The body is captured by value at both levels because the
    // provider runs after the handler has returned.
    void serve_chunked(const std::string& path, std::string body) {
        server_.handle("GET", path, [body](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "application/json", [body](std::size_t offset, httplib::DataSink& sink) {
                    // httplib calls the provider again and again with the number of bytes written
                    // so far. A body of 1,048,576 bytes goes out in 16 full pieces; one byte more
                    // needs a seventeenth. Only done() ends the answer, while returning true
                    // merely keeps it going.
                    if (offset < body.size()) {
                        sink.write(body.data() + offset,
                                   std::min<std::size_t>(65'536, body.size() - offset));
                    } else {
                        sink.done();
                    }
                    return true;
                });
        });
    }
};

TEST_F(RequestEngine, ReadsDeepSeekWithTheBearerCredential) {
    server_.handle("GET", "/user/balance",
                   LoopbackServer::answer_json(200, std::string(kDeepSeekBalance)));
    auto spec = deepseek_spec(server_);
    // The spec's own headers are added to Accept and Authorization and replace neither, as the
    // checks on the sent request show.
    spec.headers = {{"X-Client", "tessaline"}};
    const auto result = read(spec);
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->id, "deepseek");
    EXPECT_EQ(result->name, "DeepSeek");
    EXPECT_EQ(result->fetched_at, clock_.now_ms());
    ASSERT_EQ(result->amounts.size(), 3U);
    EXPECT_EQ(result->amounts[0].label, "Balance");
    EXPECT_EQ(result->amounts[0].value, 12.5);
    EXPECT_FALSE(result->warning);
    EXPECT_FALSE(result->notice);

    const auto sent = server_.requests().at(0);
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.header("Accept"), "application/json");
    EXPECT_EQ(sent.header("Authorization"), "Bearer sk-test");
    EXPECT_EQ(sent.header("X-Client"), "tessaline");
}

TEST_F(RequestEngine, AuthHeaderForms) {
    server_.handle("GET", "/user/balance",
                   LoopbackServer::answer_json(200, std::string(kDeepSeekBalance)));
    struct Case {
        std::string header;
        std::optional<std::string> prefix;
        std::string expected;
    };
    // A missing prefix means "Bearer ", while an empty one means the bare credential, so the two
    // must not be merged. The prefix applies to Authorization alone: X-API-Key carries the plain
    // credential even though a prefix is set.
    const Case cases[] = {
        {"Authorization", std::nullopt, "Bearer sk-test"},
        {"Authorization", "", "sk-test"},
        {"Authorization", "Token ", "Token sk-test"},
        {"X-API-Key", "Bearer ", "sk-test"},
    };
    for (const auto& c : cases) {
        auto spec = deepseek_spec(server_);
        spec.auth_header = c.header;
        spec.auth_prefix = c.prefix;
        ASSERT_TRUE(read(spec)) << c.header;
        EXPECT_EQ(server_.requests().back().header(c.header), c.expected) << c.header;
    }
}

TEST_F(RequestEngine, ScopedCredentialsGoIntoTheHeaderAndBody) {
    server_.handle("POST", "/user/balance",
                   LoopbackServer::answer_json(200, std::string(kDeepSeekBalance)));
    auto spec = deepseek_spec(server_);
    spec.auth_header = "Authorization";
    spec.auth_prefix = "{scope} ";
    spec.credential_scope = CredentialScope{"userId"};
    // The null under /metadata/apiKey marks the place where the token is written. Having a body is
    // also what turns the request into a POST.
    spec.requests[0].body = nlohmann::json::parse(R"({"metadata":{"apiKey":null},"n":[1,2]})");
    spec.requests[0].credential_pointer = "/metadata/apiKey";
    // The "Bearer " in front of the saved token is stripped before use, in the header as well as
    // in the body. The user id is put in place of {scope} as text, so its leading zeros survive.
    ASSERT_TRUE(read(spec, R"({"accessToken":"Bearer tok","userId":"00123"})"));
    const auto sent = server_.requests().back();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.header("Authorization"), "00123 tok");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.body, R"({"metadata":{"apiKey":"tok"},"n":[1,2]})");

    struct Case {
        std::string credential;
        std::string message;
    };
    // A user id has to be a whole number from 1 to 4294967295 (2^32 - 1): 0, -5 and 4294967296 are
    // refused here, and the largest allowed value is read successfully after the loop. An id with
    // a space fails earlier, with the general scope message.
    const Case cases[] = {
        {"not json", std::string(kScopedCredentialMessage)},
        {R"({"userId":"1"})", std::string(kMissingAccessTokenMessage)},
        {R"({"accessToken":5,"userId":"1"})", std::string(kMissingAccessTokenMessage)},
        {R"({"accessToken":"a b","userId":"1"})", std::string(kInvalidProviderTokenMessage)},
        {R"({"accessToken":"tok"})", std::string(kInvalidScopeMessage)},
        {R"({"accessToken":"tok","userId":"1 2"})", std::string(kInvalidScopeMessage)},
        {R"({"accessToken":"tok","userId":"0"})", std::string(kInvalidZedUserMessage)},
        {R"({"accessToken":"tok","userId":"-5"})", std::string(kInvalidZedUserMessage)},
        {R"({"accessToken":"tok","userId":"abc"})", std::string(kInvalidZedUserMessage)},
        {R"({"accessToken":"tok","userId":"4294967296"})", std::string(kInvalidZedUserMessage)},
    };
    // The count is taken before the loop to show that each of these credentials is turned down
    // before a request leaves.
    const auto before = server_.request_count();
    for (const auto& c : cases) {
        const auto result = read(spec, c.credential);
        ASSERT_FALSE(result) << c.credential;
        EXPECT_EQ(result.error().message, c.message) << c.credential;
    }
    EXPECT_EQ(server_.request_count(), before);
    EXPECT_TRUE(read(spec, R"({"accessToken":"tok","userId":"4294967295"})"));

    // A project id goes into the body; an account id allows no full stop.
    spec.auth_prefix.reset();
    spec.credential_scope = CredentialScope{"projectId"};
    spec.requests[0].body = nlohmann::json::parse(R"({"project":null})");
    // The pointer has to go together with the old body. The new body has no /metadata/apiKey, and
    // a pointer without a target fails the whole read.
    spec.requests[0].credential_pointer.reset();
    ASSERT_TRUE(read(spec, R"({"accessToken":"tok","projectId":"my-proj.1"})"));
    EXPECT_EQ(server_.requests().back().body, R"({"project":"my-proj.1"})");
    // The scope value is also limited in length: 129 characters are too many for a project id.
    EXPECT_EQ(read(spec, R"({"accessToken":"tok","projectId":")" + std::string(129, 'p') + "\"}")
                  .error()
                  .message,
              kInvalidScopeMessage);
    spec.credential_scope = CredentialScope{"accountId"};
    EXPECT_EQ(read(spec, R"({"accessToken":"tok","accountId":"a.b"})").error().message,
              kInvalidScopeMessage);
}

TEST_F(RequestEngine, AMissingPointerTargetSendsNothing) {
    auto spec = deepseek_spec(server_);
    // The member the pointer names isn't there, and it isn't created: the token may only replace
    // something that already exists in the body.
    spec.requests[0].body = nlohmann::json::parse(R"({"metadata":{}})");
    spec.requests[0].credential_pointer = "/metadata/apiKey";
    EXPECT_EQ(failure_of(spec), kInvalidBuiltInRequestMessage);
    EXPECT_EQ(server_.request_count(), 0U);
}

TEST_F(RequestEngine, FormBodiesAreSentInNameOrder) {
    server_.handle("POST", "/user/balance",
                   LoopbackServer::answer_json(200, std::string(kDeepSeekBalance)));
    auto spec = deepseek_spec(server_);
    // The region is given first but sent second, because the form follows the sorted order of the
    // names. The value of params is itself JSON text and is percent-encoded like other text, so
    // its braces, quotes and colon become %7B, %22, %3A and %7D.
    spec.requests[0].body = nlohmann::json{{"region", "ap-southeast-1"}, {"params", R"({"a":1})"}};
    spec.requests[0].body_encoding = BodyEncoding::form;
    ASSERT_TRUE(read(spec));
    const auto sent = server_.requests().back();
    EXPECT_EQ(sent.body, "params=%7B%22a%22%3A1%7D&region=ap-southeast-1");
    EXPECT_EQ(sent.header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(RequestEngine, FireworksAsksForThirtyUtcDates) {
    server_.handle("GET", "/v1/accounts/acct-1/billing",
                   LoopbackServer::answer_json(200, std::string(kDeepSeekBalance)));
    // 2026-03-15T12:00:00Z
    clock_.set_ms(1'773'576'000'000);
    auto spec = testing::api_spec("fireworks", "Fireworks",
                                  {{"summary", "/v1/accounts/{account_id}/billing"}}, server_);
    spec.credential_scope = CredentialScope{"accountId"};
    // Fireworks has no mapper in this build; what matters is what was sent.
    (void)read(spec, R"({"accessToken":"tok","accountId":"acct-1"})");
    ASSERT_EQ(server_.request_count(), 1U);
    // The end is the midnight after the current day, 16 March, and the start lies 30 days before
    // it, 14 February. That covers today and the 29 dates before it. The colons of both times are
    // percent-encoded in the query.
    EXPECT_EQ(server_.requests()[0].target, "/v1/accounts/acct-1/billing?startTime=2026-02-14T00%"
                                            "3A00%3A00Z&endTime=2026-03-16T00%3A00%3A00Z");
    // Without a scope there is no account id to fill the path with, so the read fails with its own
    // message.
    spec.credential_scope.reset();
    EXPECT_EQ(failure_of(spec), kFireworksAccountMissingMessage);
}

TEST_F(RequestEngine, OpenRouterKeepsTheFirstAnswerWhenTheSecondIsRefused) {
    server_.handle("GET", "/api/v1/key",
                   LoopbackServer::answer_json(
                       200, R"({"data":{"is_free_tier":false,"usage_daily":1.25,"limit":null}})"));
    // A refusal of the second request doesn't discard what the first one brought. The result stays
    // a success, marked with a warning and the notice about partial fields.
    server_.handle("GET", "/api/v1/credits", LoopbackServer::answer_json(401, "{}"));
    const auto result = read(openrouter_spec(server_));
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->plan, "Pay as you go");
    // A limit of null gives no allowance rows, which leaves today's spend as the single amount.
    ASSERT_EQ(result->amounts.size(), 1U);
    EXPECT_EQ(result->amounts[0].label, "Key spend today");
    EXPECT_TRUE(result->warning);
    EXPECT_EQ(result->notice, kPartialFieldsNotice);
    EXPECT_EQ(server_.request_count(), 2U);
}

TEST_F(RequestEngine, TheFirstFailureIsAnsweredWhenNothingIsUsable) {
    server_.handle("GET", "/api/v1/key", LoopbackServer::answer_json(403, "{}"));
    server_.handle("GET", "/api/v1/credits", LoopbackServer::answer_json(500, "{}"));
    const auto result = read(openrouter_spec(server_));
    ASSERT_FALSE(result);
    // Both requests fail, and the 403 of the first decides the code and text; the later 500
    // doesn't replace it.
    EXPECT_EQ(result.error().code, ErrorCode::SignInRequired);
    EXPECT_EQ(result.error().message, kCredentialRefusedMessage);
    EXPECT_FALSE(result.error().retry_at);

    // No request failed: the mapper's own text.
    server_.handle("GET", "/user/balance", LoopbackServer::answer_json(200, "[]"));
    const auto empty = read(deepseek_spec(server_));
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().code, ErrorCode::Unavailable);
    EXPECT_EQ(empty.error().message,
              "The provider returned no supported usage or balance data. No values were invented.");
}

TEST_F(RequestEngine, BoundsAndTransportTexts) {
    // All paths use the DeepSeek id and key, so an answer that passes the engine's checks can also
    // be mapped. Only the transport behaviour differs from path to path.
    const auto spec_at = [&](const std::string& path) {
        return testing::api_spec("deepseek", "DeepSeek", {{"balance", path}}, server_);
    };
    server_.handle("GET", "/announced", [](const httplib::Request&, httplib::Response& res) {
        // set_content announces the length, here one byte over 1 MiB, so the limit is met in the
        // header already. The two chunked paths below test the same limit with no announced
        // length: exactly 1 MiB passes and one byte more fails.
        res.set_content(std::string(1'048'577, ' '), "application/json");
    });
    serve_chunked("/exact", balance_of_size(1'048'576));
    serve_chunked("/over", balance_of_size(1'048'577));
    server_.handle("GET", "/redirect", [&](const httplib::Request&, httplib::Response& res) {
        // The target is a path that would answer properly, so a client that followed the redirect
        // would succeed and the expected HTTP 302 text would not appear.
        res.status = 302;
        res.set_header("Location", "/exact");
    });
    server_.handle("GET", "/not-json", LoopbackServer::answer_json(200, "{"));
    server_.handle("GET", "/server-error", LoopbackServer::answer_json(503, "{}"));
    server_.handle("GET", "/stall-head", [&](const httplib::Request&, httplib::Response& res) {
        server_.hold(std::chrono::seconds(5));
        res.set_content(std::string(kDeepSeekBalance), "application/json");
    });
    server_.handle("GET", "/stall-body", server_.stall_after(R"({"balance_infos":)"));
    // One second is well below the five seconds the stalled head is held, so the limit is what
    // ends that read, and the test stays short.
    time_limit_ = std::chrono::milliseconds(1'000);

    EXPECT_EQ(failure_of(spec_at("/announced")), kUsageResponseTooLargeMessage);
    const auto exact = read(spec_at("/exact"));
    ASSERT_TRUE(exact) << exact.error().message;
    EXPECT_EQ(failure_of(spec_at("/over")), kUsageResponseTooLargeMessage);
    EXPECT_EQ(failure_of(spec_at("/redirect")), "The provider usage request failed (HTTP 302).");
    EXPECT_EQ(failure_of(spec_at("/server-error")),
              "The provider usage request failed (HTTP 503).");
    EXPECT_EQ(failure_of(spec_at("/not-json")), kUsageResponseFormatMessage);
    EXPECT_EQ(failure_of(spec_at("/stall-head")), kTimeOutText);
    // The same kind of stall gives another text once the head has arrived: silence before the head
    // counts as no response in time, a body that breaks off counts as unreadable.
    EXPECT_EQ(failure_of(spec_at("/stall-body")), kUsageResponseUnreadableMessage);

    // The redirect's target was never asked for by the redirect itself.
    EXPECT_EQ(requests_to("/exact"), 1U);

    const RefusedPort closed;
    auto refused = deepseek_spec(server_);
    refused.requests[0].url = "https://127.0.0.1:" + std::to_string(closed.port()) + "/x";
    EXPECT_EQ(failure_of(refused), kConnectText);

    // A server whose certificate nobody here trusts.
    LoopbackServer stranger(LoopbackServer::Scheme::https);
    stranger.handle("GET", "/user/balance",
                    LoopbackServer::answer_json(200, std::string(kDeepSeekBalance)));
    EXPECT_EQ(failure_of(deepseek_spec(stranger)), kSecureConnectionText);
    // The handshake fails before any HTTP request is written, so the credential is never sent to a
    // server whose certificate isn't accepted.
    EXPECT_EQ(stranger.request_count(), 0U);
}

TEST_F(RequestEngine, ARateLimitStopsTheReadAndStartsACooldown) {
    server_.handle("GET", "/api/v1/key",
                   LoopbackServer::answer_json(429, "{}", {{"Retry-After", "120"}}));
    server_.handle(
        "GET", "/api/v1/credits",
        LoopbackServer::answer_json(200, R"({"data":{"total_credits":5,"total_usage":1}})"));
    const auto spec = openrouter_spec(server_);
    const auto limited = read(spec);
    ASSERT_FALSE(limited);
    EXPECT_EQ(limited.error().code, ErrorCode::RateLimited);
    EXPECT_EQ(limited.error().message, kProviderLimitingMessage);
    EXPECT_EQ(limited.error().retry_at, clock_.now_ms() + 120'000);
    // A 429 ends the read at once, unlike the 401 in the partial answer test, so the second
    // request is never sent although it would have succeeded.
    EXPECT_EQ(requests_to("/api/v1/credits"), 0U);
    {
        // The braces release the mutex at once, before the next read has to consult the cooldowns.
        std::lock_guard guard(service().cooldowns.mutex);
        EXPECT_EQ(service().cooldowns.value.entries.at("openrouter").until,
                  clock_.now_ms() + 120'000);
    }
    // The cooldown is also written to disk, not just held in memory.
    const auto file = parse_json(testing::read_file(cooldowns_file()));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->dump().find("openrouter") != std::string::npos);

    // Inside the cooldown nothing is sent; another credential is not held back.
    clock_.advance(std::chrono::seconds(60));
    // Half of the 120 seconds have passed, so 60,000 ms remain. The retry time is still the same
    // moment as before: waiting reads don't push it back.
    const auto waiting = read(spec);
    ASSERT_FALSE(waiting);
    EXPECT_EQ(waiting.error().code, ErrorCode::RateLimited);
    EXPECT_EQ(waiting.error().message, kProviderCooldownMessage);
    EXPECT_EQ(waiting.error().retry_at, clock_.now_ms() + 60'000);
    EXPECT_EQ(server_.request_count(), 1U);
    (void)read(spec, "sk-other");
    // The other credential is sent out and gets the 429 as well, which again stops the read after
    // one request, hence 2 and not 3.
    EXPECT_EQ(server_.request_count(), 2U);
}

TEST_F(RequestEngine, ShortAndMissingRetryTimes) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> headers;
        std::int64_t seconds;
    };
    // A wait of 5 seconds is raised to 30, and a missing or unreadable header falls back to 300.
    const Case cases[] = {
        {{{"Retry-After", "5"}}, 30}, {{}, 300}, {{{"Retry-After", "soon"}}, 300}};
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets an id and a path of its own. With a shared id, the cooldown started by
        // one case would hold back the next.
        const std::string id = "p" + std::to_string(n++);
        server_.handle("GET", "/" + id, LoopbackServer::answer_json(429, "{}", c.headers));
        const auto result = read(testing::api_spec(id, id, {{"k", "/" + id}}, server_));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().retry_at, clock_.now_ms() + c.seconds * 1000) << id;
    }
}

TEST_F(RequestEngine, AFailureCarriesTheRecentReadingOfTheSameCredential) {
    AdditionalSnapshot earlier;
    earlier.id = "deepseek";
    // The reading is 100 seconds old at the start, which counts towards its age in the last check.
    earlier.fetched_at = clock_.now_ms() - 100'000;
    earlier.amounts.push_back(
        Amount{.label = "Balance", .value = 1, .currency = "USD", .unit = ""});
    // Two metrics one millisecond either side of now: the one whose reset has passed is left out
    // of the snapshot handed back, and the other is kept.
    earlier.metrics.push_back(Metric{.label = "Past",
                                     .used_percent = 1,
                                     .reset_at = clock_.now_ms() - 1,
                                     .period_minutes = std::nullopt});
    earlier.metrics.push_back(Metric{.label = "Ahead",
                                     .used_percent = 1,
                                     .reset_at = clock_.now_ms() + 1,
                                     .period_minutes = std::nullopt});
    // The fingerprint ties the stored reading to the credential that read() uses by default. A
    // read with "sk-other" therefore fails without a snapshot.
    store_additional_result(service(), "deepseek", earlier, clock_.now_instant(),
                            fingerprint_credential("sk-test", std::nullopt));
    server_.handle("GET", "/user/balance", LoopbackServer::answer_json(500, "{}"));

    const auto failed = read(deepseek_spec(server_));
    ASSERT_FALSE(failed);
    ASSERT_TRUE(failed.error().last_snapshot);
    EXPECT_TRUE(failed.error().last_snapshot->cached);
    ASSERT_EQ(failed.error().last_snapshot->metrics.size(), 1U);
    EXPECT_EQ(failed.error().last_snapshot->metrics[0].label, "Ahead");

    EXPECT_FALSE(read(deepseek_spec(server_), "sk-other").error().last_snapshot);
    // By its fetched_at the reading is now 100,000 + 200,001 = 300,001 ms old, one millisecond
    // past five minutes, and is no longer attached to the failure.
    clock_.advance(std::chrono::milliseconds(200'001));
    EXPECT_FALSE(read(deepseek_spec(server_)).error().last_snapshot);
}

TEST(RequestBuilding, FormEncodingAndPointers) {
    using nlohmann::json;
    // Names come out sorted, 1.0 keeps its decimal, a space becomes a plus sign and even the tilde
    // is percent-encoded.
    EXPECT_EQ(encode_form_body(json::parse(R"({"b":true,"a":1.0,"c":"x y~","d":-2})")),
              "a=1.0&b=true&c=x+y%7E&d=-2");
    EXPECT_EQ(encode_form_body(json()), "");
    EXPECT_EQ(encode_form_body(json::array()), "");
    // Only an object with plain values can become a form. Null and an empty array give an empty
    // body above, but a null or nested value inside an object, a filled array or a bare scalar is
    // refused.
    for (const char* refused :
         {R"({"a":null})", R"({"a":[1]})", R"({"a":{}})", R"("s")", "1", R"([1])", "true"}) {
        EXPECT_FALSE(encode_form_body(json::parse(refused))) << refused;
    }

    json doc = json::parse(R"({"a/b":{"m~n":[10,20]},"":5})");
    // Comparing addresses shows that the result points into the document itself and isn't a copy,
    // so a value can be replaced through it.
    EXPECT_EQ(resolve_json_pointer(doc, ""), &doc);
    // In a pointer, ~1 stands for a slash and ~0 for a tilde, so this reaches "a/b", then "m~n",
    // then index 1. The single "/" in the next check names the member with the empty key.
    EXPECT_EQ(*resolve_json_pointer(doc, "/a~1b/m~0n/1"), 20);
    EXPECT_EQ(*resolve_json_pointer(doc, "/"), 5);
    // In turn: no leading slash, an unknown member, an index past the two elements, a leading
    // zero, the past-the-end mark, a sign, and a step into a number. Each gives a null pointer and
    // no exception.
    for (const char* missing : {"a", "/x", "/a~1b/m~0n/2", "/a~1b/m~0n/01", "/a~1b/m~0n/-",
                                "/a~1b/m~0n/+1", "/a~1b/m~0n/0/x"}) {
        EXPECT_EQ(resolve_json_pointer(doc, missing), nullptr) << missing;
    }
}

} // namespace
} // namespace tessaline
