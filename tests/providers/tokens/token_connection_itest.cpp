// Account-token connections end to end: Cursor's usage service is a loopback HTTPS server, the
// Codex CLI is the fake app-server, the secret store is the in-memory stand-in, and the page
// answers the connection change through the real registry from its own thread.

#include "providers/tokens/token_connection.h"

#include "fixtures/fake_clock.h"
#include "fixtures/fake_codex.h"
#include "fixtures/loopback_server.h"
#include "fixtures/scripted_page.h"
#include "fixtures/temp_dir.h"
#include "platform/secret_store.h"
#include "providers/codex/quota.h"
#include "providers/cooldowns.h"
#include "providers/snapshot_store.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tessaline {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using testing::FakeClock;
using testing::FakeCodex;
using testing::LoopbackServer;
using testing::ScriptedPage;
using testing::TempDir;
using Answer = ScriptedPage::Answer;

constexpr std::int64_t kStartMs = 1'750'000'000'000;
// Ten days of 86,400,000 ms after the start, which gives 1,750,864,000,000.
constexpr std::int64_t kCycleEndMs = kStartMs + 10 * 86'400'000LL;
const std::string kGeneration = "0f9c1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5b";
constexpr std::string_view kUnavailable = "connection_settings_unavailable";

// The cycle end is sent as a string of digits, not as a JSON number. The plan "pro" and the 42
// percent are what the first test expects back in its reading.
const std::string kCursorAnswer = Json{
    {"billingCycleEnd", std::to_string(kCycleEndMs)},
    {"membershipType", "pro"},
    {"planUsage",
     {{"totalPercentUsed", 42}}}}.dump();

// Gives the exact text that the store is expected to hold, so member order counts when a test
// compares with it. The account id is always null for Cursor, and the generation is left out when
// not given. Tests also use it to plant a record directly; the token is not escaped, so keep
// quotes out of it.
std::string cursor_record(std::string_view token, std::optional<std::string> generation) {
    return R"({"provider":"cursor","credential":{"access_token":")" + std::string(token) +
           R"(","account_id":null})" +
           (generation ? R"(,"generation":")" + *generation + R"(")" : std::string()) + "}";
}

class TokenConnection : public ::testing::Test {
protected:
    TokenConnection() {
        // The handler looks at the fixture's members on each request, so a test changes the
        // server's behaviour by assigning to status, retry_after or during_request between calls.
        server.handle("POST", std::string(kCursorUsagePath),
                      [this](const httplib::Request&, httplib::Response& response) {
                          // Runs before the response is filled in, which lets a test change the
                          // store while the client is still waiting for its answer.
                          if (during_request) {
                              during_request();
                          }
                          response.status = status;
                          if (!retry_after.empty()) {
                              response.set_header("Retry-After", retry_after);
                          }
                          // A refusal carries an empty object, so the client has just the status
                          // and the headers to go by.
                          response.set_content(status == 200 ? kCursorAnswer : "{}",
                                               "application/json");
                      });
        auto builder = provider_http_client_builder();
        // The client must accept the loopback server's own certificate authority, or the HTTPS
        // handshake would fail.
        builder.extra_roots_file = server.ca_certificate_file();
        ProviderHooks hooks;
        // Lets a token-mode refresh fetch the saved token from the same store that the tests
        // inspect through secrets.
        hooks.load_checked_account_token = load_checked_account_token_hook(tokens);
        // The real quota reader runs here, pointed at the fake CLI by its settings.
        hooks.read_codex_quota_with_token = [this](const AccountToken& token) {
            return read_codex_quota_with_token(token, codex.settings());
        };
        // Cooldowns and snapshots live in the temporary folder under these names, which the tests
        // open again to see what reached the disk. They share the fake clock with the service, so
        // waits and ages follow the test's time.
        service = std::make_unique<ProviderService>(
            *builder.build(), std::move(hooks), load_cooldowns(cache / "cooldowns.json", clock),
            load_snapshots(cache / "snapshots.json", clock), clock);
        // Sends Cursor requests to the loopback server. This has to be set before the first
        // connection.
        service->usage_hosts.cursor = server.url("");
    }

    // Connects the way the page would, with a valid generation unless a test passes another. Each
    // call takes a channel from the scripted page, over which the change is announced.
    RefreshResult connect(CoreProvider provider, std::string_view token,
                          std::optional<std::string_view> account_id = std::nullopt,
                          std::optional<std::string> generation = kGeneration) {
        auto ready = page->channel();
        return connect_account_token(*service, commands, provider, token, account_id, generation,
                                     ready);
    }

    std::expected<void, std::string> forget(CoreProvider provider) {
        auto ready = page->channel();
        return forget_account_token(*service, commands, provider, ready);
    }

    // Looks in the in-memory results, keyed by names such as kCursorTokenKey; a null pointer means
    // there is no entry. The lock is held until the function returns.
    bool cached(std::string_view key) {
        auto results = service->token_results.lock();
        return results.find(key) != nullptr;
    }

    // Checks the in-memory snapshots under their mutex. Whether the file was written too is
    // checked separately by reading it.
    bool snapshot_saved(std::string_view key) {
        std::lock_guard guard(service->snapshots.mutex);
        return service->snapshots.value.entries.contains(key);
    }

    TempDir cache;
    FakeClock clock{kStartMs};
    LoopbackServer server{LoopbackServer::Scheme::https};
    int status = 200;
    std::string retry_after;
    std::function<void()> during_request;
    FakeCodex codex;
    std::shared_ptr<platform::MemorySecretStore> secrets =
        std::make_shared<platform::MemorySecretStore>();
    AccountTokenStore tokens{secrets};
    // Change ids start at 100, which is why the first message is expected to carry "id":100.
    PendingConnectionChanges registry{100};
    // The page confirms each change unless a test calls set_answer.
    std::shared_ptr<ScriptedPage> page = std::make_shared<ScriptedPage>(registry, Answer::saved);
    TokenCommandServices commands{tokens, registry};
    std::unique_ptr<ProviderService> service;
};

TEST_F(TokenConnection, ACursorTokenIsReadConfirmedThenSavedAndPrimesTheCaches) {
    // Starts with a value that the store never holds. If the callback did not run, the text would
    // remain and the later comparison with nullopt would fail.
    std::optional<std::string> saved_while_waiting = "unset";
    page->before_answer([&] { saved_while_waiting = secrets->get("cursor"); });

    // The white space and the Bearer prefix must be gone from the saved record and from the
    // request header. The account id is dropped, since Cursor has none.
    const auto result = connect(CoreProvider::Cursor, "  Bearer cursor-token\n", "ignored");
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->plan, "pro");
    ASSERT_EQ(result->metrics.size(), 1u);
    EXPECT_EQ(result->metrics[0].used_percent, 42.0);

    // One message with the change id and no snapshot; nothing saved before the answer.
    EXPECT_EQ(page->messages(), std::vector<std::string>{R"({"id":100,"snapshot":null})"});
    EXPECT_EQ(saved_while_waiting, std::nullopt);
    // Once the page has confirmed, the record holds the cleaned token and the generation that
    // connect passes by default.
    EXPECT_EQ(secrets->get("cursor"), cursor_record("cursor-token", kGeneration));

    // The connection costs a single request; the count is compared again after the refresh below.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer cursor-token");
    EXPECT_EQ(requests[0].header("Connect-Protocol-Version"), "1");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
    EXPECT_EQ(requests[0].body, "{}");

    // The reading is kept for the token and reused by the next token-mode refresh.
    EXPECT_TRUE(snapshot_saved(kCursorTokenKey));
    EXPECT_NE(testing::read_file(cache / "snapshots.json").find("token:cursor"), std::string::npos);
    // No time has passed on the fake clock, so the refresh returns the reading made while
    // connecting, and the request count stays at 1.
    const auto again = refresh_with_account_token(*service, CoreProvider::Cursor, std::nullopt);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *result);
    EXPECT_EQ(server.request_count(), 1u);
}

TEST_F(TokenConnection, AChangeThePageDoesNotConfirmLeavesEverythingAsItWas) {
    // The last column is the number of requests a row may cause. A well-formed change reads the
    // usage first and then asks the page, which costs 1. A malformed generation is refused before
    // any request, which costs 0, although the page would have answered "saved".
    const struct {
        const char* name;
        Answer answer;
        std::optional<std::string> generation;
        std::size_t requests;
    } cases[] = {
        {"saved false", Answer::not_saved, kGeneration, 1},
        {"no answer within the wait", Answer::never, kGeneration, 1},
        {"a generation of 35 characters", Answer::saved, kGeneration.substr(1), 0},
        {"a generation with a letter after f", Answer::saved, "g" + kGeneration.substr(1), 0},
    };
    // An earlier connection that must survive each failed attempt byte for byte.
    const std::string old_record = cursor_record("old-token", std::nullopt);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        secrets->put("cursor", old_record);
        page->set_answer(c.answer);
        // Shortens the wait so that the row in which the page never answers ends quickly.
        commands.confirmation_wait = 50ms;
        // The server counts across all rows, so each row compares the difference.
        const std::size_t before = server.request_count();

        const auto result = connect(CoreProvider::Cursor, "new-token", std::nullopt, c.generation);
        ASSERT_FALSE(result);
        // Each of these failures gives the same error, without a retry time.
        EXPECT_EQ(result.error(),
                  build_provider_error(std::string(kUnavailable), std::nullopt, std::nullopt));
        EXPECT_EQ(secrets->get("cursor"), old_record);
        EXPECT_FALSE(snapshot_saved(kCursorTokenKey));
        EXPECT_FALSE(cached(kCursorTokenKey));
        EXPECT_EQ(server.request_count() - before, c.requests);
    }
}

TEST_F(TokenConnection, ATokenReplacedWhileItsRefreshRunsFailsAndDropsTheCachedOutcome) {
    // Fills the cache first; otherwise finding it empty at the end would prove nothing.
    ASSERT_TRUE(connect(CoreProvider::Cursor, "first-token"));
    ASSERT_TRUE(cached(kCursorTokenKey));
    // Past the reuse time, so the refresh reads; the token is replaced meanwhile.
    clock.advance(301s);
    // Swaps the record while the request made with the first token is being answered. The
    // generation stays the same, so it is the token itself that gives the change away. The answer
    // belongs to a token that is no longer saved and must not be handed out as the current one's.
    during_request = [this] { secrets->put("cursor", cursor_record("second-token", kGeneration)); };
    const auto result = refresh_with_account_token(*service, CoreProvider::Cursor, std::nullopt);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), build_provider_error(std::string(kSavedTokenChangedMessage),
                                                   std::nullopt, std::nullopt));
    // The cached outcome goes as well, so that a later refresh cannot return the first token's
    // reading.
    EXPECT_FALSE(cached(kCursorTokenKey));
}

// Both statuses mean that the token itself was turned down. The error asks for a new sign-in,
// nothing is saved, and the page is not asked to confirm anything.
TEST_F(TokenConnection, ARefusedCursorTokenAsksForAReplacement) {
    for (int refusal : {401, 403}) {
        SCOPED_TRACE(refusal);
        status = refusal;
        const auto result = connect(CoreProvider::Cursor, "expired-token");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, kCursorTokenRejectedMessage);
        EXPECT_EQ(result.error().code, ErrorCode::SignInRequired);
        EXPECT_EQ(secrets->get("cursor"), std::nullopt);
        EXPECT_TRUE(page->messages().empty());
    }
}

// The wait is stored under the provider's key together with a fingerprint of the token, so a
// different token can go ahead at once.
TEST_F(TokenConnection, ARateLimitHoldsBackTheSameTokenOnly) {
    status = 429;
    // Retry-After is in seconds, while retry_at is a wall time in milliseconds: 120 s gives
    // kStartMs + 120,000.
    retry_after = "120";
    const auto limited = connect(CoreProvider::Cursor, "busy-token");
    ASSERT_FALSE(limited);
    EXPECT_EQ(limited.error().message,
              "The provider is limiting requests. Tessaline will retry after 120 seconds.");
    EXPECT_EQ(limited.error().retry_at, kStartMs + 120'000);
    EXPECT_NE(testing::read_file(cache / "cooldowns.json").find("token:cursor"), std::string::npos);

    // The server would accept the token now, so the next refusal can come only from the recorded
    // wait. The clock has not moved, and the request count of 1 confirms that nothing was sent.
    status = 200;
    const auto held = connect(CoreProvider::Cursor, "busy-token");
    ASSERT_FALSE(held);
    EXPECT_EQ(held.error().message, kRetryWaitMessage);
    EXPECT_EQ(held.error().retry_at, kStartMs + 120'000);
    EXPECT_EQ(server.request_count(), 1u);

    EXPECT_TRUE(connect(CoreProvider::Cursor, "other-token"));
    EXPECT_EQ(server.request_count(), 2u);
    // A successful connection clears the key's cooldown.
    EXPECT_EQ(testing::read_file(cache / "cooldowns.json").find("token:cursor"), std::string::npos);
}

// Each trace of the connection has to stay or go together. A refused change that had already
// removed one of them would leave a half-forgotten connection.
TEST_F(TokenConnection, ForgettingRemovesTheItemItsCooldownAndItsReadingOnlyWhenConfirmed) {
    // The unconfirmed round comes first, while the record is expected to stay; the second round
    // connects over it and then removes it.
    for (const Answer answer : {Answer::not_saved, Answer::saved}) {
        const bool confirmed = answer == Answer::saved;
        SCOPED_TRACE(confirmed);
        // A token of its own each round: the first round's cooldown stays.
        const std::string token = confirmed ? "confirmed-token" : "kept-token";
        // The connection itself needs a confirming page; the answer under test is set only before
        // forgetting.
        page->set_answer(Answer::saved);
        ASSERT_TRUE(connect(CoreProvider::Cursor, token));
        {
            // The cooldown is added after connecting, because a successful connection clears the
            // one under its key. The block releases the mutex before forget is called.
            std::lock_guard guard(service->cooldowns.mutex);
            record_cooldown(service->cooldowns.value, kCursorTokenKey,
                            fingerprint_credential(token, std::nullopt), 60);
        }

        page->set_answer(answer);
        const auto forgotten = forget(CoreProvider::Cursor);
        EXPECT_EQ(forgotten.has_value(), confirmed);
        // From here on each trace is compared with the same flag: the secret, the cached outcome,
        // the snapshot in memory, and the entries in both files.
        EXPECT_EQ(secrets->get("cursor").has_value(), !confirmed);
        EXPECT_EQ(cached(kCursorTokenKey), !confirmed);
        EXPECT_EQ(snapshot_saved(kCursorTokenKey), !confirmed);
        const bool listed =
            testing::read_file(cache / "cooldowns.json").find("token:cursor") != std::string::npos;
        EXPECT_EQ(listed, !confirmed);
        EXPECT_EQ(testing::read_file(cache / "snapshots.json").find("token:cursor") !=
                      std::string::npos,
                  !confirmed);
    }
    // Forgetting what is not saved asks all the same and succeeds.
    const std::size_t asked = page->messages().size();
    EXPECT_TRUE(forget(CoreProvider::Cursor));
    EXPECT_EQ(page->messages().size(), asked + 1);
    // After that, token mode has nothing to read.
    const auto refresh = refresh_with_account_token(*service, CoreProvider::Cursor, std::nullopt);
    ASSERT_FALSE(refresh);
    EXPECT_EQ(refresh.error().message, kNoSavedTokenMessage);
}

// Connecting, forgetting and refreshing are each refused for Claude up front, so neither the page
// nor the server hears of them.
TEST_F(TokenConnection, ClaudeHasNoTokenConnection) {
    const auto connected = connect(CoreProvider::Claude, "token");
    ASSERT_FALSE(connected);
    EXPECT_EQ(connected.error().message,
              "Claude subscription tokens are not supported. Use its optional local history "
              "connection.");
    EXPECT_EQ(forget(CoreProvider::Claude),
              std::unexpected(std::string(kClaudeTokenConnectionMessage)));
    const auto refreshed = refresh_with_account_token(*service, CoreProvider::Claude, std::nullopt);
    ASSERT_FALSE(refreshed);
    EXPECT_EQ(refreshed.error().message, kClaudeTokenConnectionMessage);
    EXPECT_EQ(refreshed.error().code, ErrorCode::SignInRequired);
    EXPECT_TRUE(page->messages().empty());
    EXPECT_EQ(server.request_count(), 0u);
}

// ---- Codex, through the fake app-server -----------------------------------------------------

const Json kRateLimits = {{"rateLimits",
                           {{"planType", "plus"},
                            {"primary",
                             {{"usedPercent", 12.5},
                              {"windowDurationMins", 300},
                              {"resetsAt", kStartMs / 1000 + 3600}}}}}};

// Scripts one run of the fake CLI as alternating steps: wait for a method, then send an answer.
// The order is fixed as initialize, login with the token, then the rate limits. The argument is
// the whole answer object, so a caller passes either a "result" or an "error" member.
Json token_session(const Json& rate_limit_answer) {
    return Json::array({{{"await", "initialize"}},
                        {{"answer", {{"result", Json::object()}}}},
                        {{"await", "account/login/start"}},
                        {{"answer", {{"result", {{"type", "chatgptAuthTokens"}}}}}},
                        {{"await", "account/rateLimits/read"}},
                        {{"answer", rate_limit_answer}}});
}

TEST_F(TokenConnection, ACodexTokenIsReadThroughTheCliAndReusedForFiveMinutes) {
    // The same script serves both starts in this test.
    codex.script(token_session({{"result", kRateLimits}}));
    const auto result = connect(CoreProvider::Codex, "codex-token", "acct-7");
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->plan, "plus");
    // Unlike Cursor, Codex keeps the account id in its record, since a later refresh has to send
    // it again with the token.
    EXPECT_EQ(secrets->get("codex"),
              R"({"provider":"codex","credential":{"access_token":"codex-token",)"
              R"("account_id":"acct-7"},"generation":")" +
                  kGeneration + R"("})");
    // The third message the CLI received is the one that passes on the account id.
    EXPECT_EQ(codex.received()[2]["params"]["chatgptAccountId"], "acct-7");

    // Within 290 s the token-mode refresh answers from the cache; at 290 s it asks again.
    clock.advance(289s);
    EXPECT_TRUE(refresh_with_account_token(*service, CoreProvider::Codex, std::nullopt));
    EXPECT_EQ(codex.starts().size(), 1u);
    clock.advance(1s);
    EXPECT_TRUE(refresh_with_account_token(*service, CoreProvider::Codex, std::nullopt));
    EXPECT_EQ(codex.starts().size(), 2u);
}

TEST_F(TokenConnection, AReadingFromBeforeASleepIsReadAgain) {
    // The machine slept: wall time moved on, the monotonic clock did not.
    codex.script(token_session({{"result", kRateLimits}}));
    ASSERT_TRUE(connect(CoreProvider::Codex, "codex-token", "acct-7"));
    // set_ms moves the wall clock alone. An age taken from the monotonic clock would still be zero
    // here and would keep an old reading alive after a sleep.
    clock.set_ms(kStartMs + 289'999);
    EXPECT_TRUE(refresh_with_account_token(*service, CoreProvider::Codex, std::nullopt));
    EXPECT_EQ(codex.starts().size(), 1u);
    // One millisecond more reaches 290,000 ms, and the reading no longer counts as fresh.
    clock.set_ms(kStartMs + 290'000);
    EXPECT_TRUE(refresh_with_account_token(*service, CoreProvider::Codex, std::nullopt));
    EXPECT_EQ(codex.starts().size(), 2u);

    // Cursor follows the same rule: after an hour of wall time the refresh sends a second request,
    // following the one made by connecting.
    ASSERT_TRUE(connect(CoreProvider::Cursor, "cursor-token"));
    clock.set_ms(clock.now_ms() + 3'600'000);
    EXPECT_TRUE(refresh_with_account_token(*service, CoreProvider::Cursor, std::nullopt));
    EXPECT_EQ(server.request_count(), 2u);
}

TEST_F(TokenConnection, ACodexRateLimitHoldsBackTheTokenWithoutStartingTheCli) {
    // The limit arrives inside the data of a JSON-RPC error and not as an HTTP status. Its 120
    // seconds become a retry time of kStartMs + 120,000, with the rate-limit code.
    codex.script(token_session(
        {{"error", {{"data", {{"httpStatusCode", 429}, {"retryAfterSeconds", 120}}}}}}));
    const auto limited = connect(CoreProvider::Codex, "codex-token", "acct-7");
    ASSERT_FALSE(limited);
    EXPECT_EQ(limited.error().message, kRetryWaitMessage);
    EXPECT_EQ(limited.error().retry_at, kStartMs + 120'000);
    EXPECT_EQ(limited.error().code, ErrorCode::RateLimited);

    // The same token and account id meet the recorded wait, so the call fails before a process is
    // started and the count stays at 1.
    const auto held = connect(CoreProvider::Codex, "codex-token", "acct-7");
    ASSERT_FALSE(held);
    EXPECT_EQ(held.error().message, kRetryWaitMessage);
    EXPECT_EQ(codex.starts().size(), 1u);
    // The first attempt failed while reading and the second was held back, so no token was saved.
    EXPECT_EQ(secrets->get("codex"), std::nullopt);
}

} // namespace
} // namespace tessaline
