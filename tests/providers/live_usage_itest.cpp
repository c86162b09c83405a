#include "providers/live_usage.h"

#include "providers/cooldowns.h"
#include "providers/errors.h"
#include "providers/fingerprints.h"
#include "providers/keys.h"
#include "providers/result_cache.h"
#include "support/hash.h"
#include "support/time.h"

#include "providers/live_service_fixture.h"

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <future>
#include <thread>

namespace tessaline {
namespace {

using namespace std::chrono_literals;
using testing::claude_answer;
using testing::cursor_answer;
using testing::RecordedRequest;
using Json = nlohmann::json;

constexpr std::int64_t kStart = 1'750'000'000'000; // the fake clock's start

class LiveUsage : public testing::LiveServiceTest {};

TEST_F(LiveUsage, ClaudeReadingIsNormalisedWithTheCredentialsPlanAndRemembered) {
    answer(CoreProvider::Claude, claude_answer(12.5));
    const auto result = read();
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(result->id, CoreProvider::Claude);
    EXPECT_EQ(result->plan, "Max 5x");
    EXPECT_EQ(result->fetched_at, kStart);
    ASSERT_EQ(result->metrics.size(), 2u);
    EXPECT_EQ(result->metrics[0].label, "Session");
    EXPECT_EQ(result->metrics[0].used_percent, 12.5);
    EXPECT_EQ(result->metrics[1].label, "Weekly");

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    const RecordedRequest& sent = requests[0];
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.target, "/api/oauth/usage");
    EXPECT_EQ(sent.version, "HTTP/1.1");
    EXPECT_EQ(sent.header("authorization"), "Bearer sk-ant-oat01-first-token");
    EXPECT_EQ(sent.header("anthropic-beta"), "oauth-2025-04-20");
    EXPECT_EQ(sent.header("accept"), "application/json");
    EXPECT_EQ(sent.header_count("accept"), 1u);
    EXPECT_EQ(sent.header("user-agent"), "Tessaline/0.1.5");
    EXPECT_TRUE(sent.body.empty());

    // The reading is kept, under the folder's key, for failures of the same sign-in.
    const auto saved = load_snapshots(snapshots_file(), clock_);
    const auto key = build_provider_key(CoreProvider::Claude, folder_);
    ASSERT_TRUE(saved.entries.contains(key));
    EXPECT_EQ(saved.entries.at(key).snapshot, *result);
    EXPECT_EQ(saved.entries.at(key).fingerprint,
              fingerprint_digest(fingerprint_labeled_value("claude-account", "account-a")));
}

TEST_F(LiveUsage, CursorRequestIsAConnectPostWithAnEmptyObject) {
    sign_in_->sign_in_as("cursor-token", std::nullopt);
    answer(CoreProvider::Cursor, cursor_answer(42));
    const auto result = read(CoreProvider::Cursor);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(result->id, CoreProvider::Cursor);
    EXPECT_EQ(result->plan, "pro"); // the answer's own plan: Cursor has no credential plan
    ASSERT_EQ(result->metrics.size(), 1u);
    EXPECT_EQ(result->metrics[0].label, "Monthly");

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    const RecordedRequest& sent = requests[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/aiserver.v1.DashboardService/GetCurrentPeriodUsage");
    EXPECT_EQ(sent.body, "{}");
    EXPECT_EQ(sent.header("connect-protocol-version"), "1");
    EXPECT_EQ(sent.header("content-type"), "application/json");
    EXPECT_EQ(sent.header("authorization"), "Bearer cursor-token");
    EXPECT_EQ(sent.header("accept"), "application/json");
}

// A JSON text of exactly `size` bytes that Claude's normaliser accepts.
std::string padded_claude_answer(std::size_t size) {
    const std::string head = R"({"five_hour":{"utilization":7},"padding":")";
    const std::string tail = R"("})";
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

TEST_F(LiveUsage, AnswersThatAreNotReadingsGiveTheirTextsAndAreReusedForThirtySeconds) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        const char* message;
        const char* code;
    };
    const std::vector<Case> cases = {
        {"401",
         401,
         "{}",
         {},
         "Your sign-in has expired. Sign in again using the provider app.",
         "sign_in_required"},
        {"403",
         403,
         "{}",
         {},
         "Your sign-in cannot read usage limits. Sign in again using the provider app.",
         "sign_in_required"},
        {"500",
         500,
         "{}",
         {},
         "The provider returned HTTP 500. Please try again later.",
         "unavailable"},
        {"404",
         404,
         "",
         {},
         "The provider returned HTTP 404. Please try again later.",
         "unavailable"},
        {"302 is not followed",
         302,
         "",
         {{"Location", "/api/oauth/usage?again"}},
         "The provider returned HTTP 302. Please try again later.",
         "unavailable"},
        {"trailing letter",
         200,
         "{}x",
         {},
         "The provider response format is not supported.",
         "unavailable"},
        {"garbage",
         200,
         "<html>",
         {},
         "The provider response format is not supported.",
         "unavailable"},
        {"one byte over a MiB",
         200,
         padded_claude_answer(1'048'577),
         {},
         "The provider response is unexpectedly large.",
         "unavailable"},
        {"nothing usable",
         200,
         R"({"five_hour":{"utilization":-1}})",
         {},
         "The provider returned no supported usage limits. No values have been invented.",
         "unavailable"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        answer(CoreProvider::Claude, row.status, row.body, row.headers);
        // Each row gets a folder of its own, so no row sees another's outcome.
        folder_ = cache_ / row.name;
        const std::size_t before = server_.request_count();

        const auto first = read();
        ASSERT_FALSE(first.has_value());
        EXPECT_EQ(first.error().message, row.message);
        EXPECT_EQ(error_code_text(first.error().code), row.code);
        EXPECT_EQ(first.error().retry_at, std::nullopt);
        EXPECT_EQ(first.error().last_snapshot, std::nullopt);
        EXPECT_EQ(server_.request_count(), before + 1);

        clock_.advance(29s);
        const auto again = read();
        ASSERT_FALSE(again.has_value());
        EXPECT_EQ(again.error(), first.error());
        EXPECT_EQ(server_.request_count(), before + 1) << "reused without a request";

        clock_.advance(1s);
        EXPECT_FALSE(read().has_value());
        EXPECT_EQ(server_.request_count(), before + 2) << "asked again after 30 s";
    }
}

TEST_F(LiveUsage, AnAnswerOfExactlyOneMebibyteIsRead) {
    answer(CoreProvider::Claude, 200, padded_claude_answer(1'048'576));
    const auto result = read();
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(result->metrics.at(0).used_percent, 7.0);
}

TEST_F(LiveUsage, TransportFailuresGiveTheClientsTexts) {
    testing::RefusedPort refused;
    service_->usage_hosts.claude = refused.url("");
    auto result = read();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message,
              "Tessaline could not connect to the provider. Check your internet connection, VPN "
              "or proxy settings, then try again.");

    // A server whose certificate nobody vouches for is never sent the token.
    testing::LoopbackServer untrusted(testing::LoopbackServer::Scheme::https);
    service_->usage_hosts.claude = untrusted.url("");
    clock_.advance(30s);
    result = read();
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().message.starts_with(
        "A secure connection to the provider could not be verified."))
        << result.error().message;
    EXPECT_EQ(untrusted.request_count(), 0u);
}

TEST_F(LiveUsage, TokenThatCannotBeSentNeverLeavesTheMachine) {
    sign_in_->sign_in_as("sk-ant-oat01-x\r\nX-Injected: 1", "account-a");
    answer(CoreProvider::Claude, claude_answer(10));
    const auto result = read();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message,
              "The provider could not be reached. Check your connection and try again.");
    EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(LiveUsage, RateLimitRecordsTheCooldownThatEvenAForcedReadHonours) {
    answer(CoreProvider::Claude, 429, "{}", {{"Retry-After", "120"}});
    const auto first = read();
    ASSERT_FALSE(first.has_value());
    EXPECT_EQ(first.error().message,
              "The provider is limiting requests. Tessaline will retry after 120 seconds.");
    EXPECT_EQ(error_code_text(first.error().code), "rate_limited");
    EXPECT_EQ(first.error().retry_at, kStart + 120'000);

    // The cooldown is in the file, under the folder's key and a hash of the sign-in.
    const Json stored = Json::parse(testing::read_file(cooldowns_file()));
    const auto key = build_provider_key(CoreProvider::Claude, folder_);
    const auto sign_in = fingerprint_labeled_value("claude-account", "account-a");
    EXPECT_EQ(stored.at("entries").at(key).at("until"), kStart + 120'000);
    EXPECT_EQ(stored.at("entries").at(key).at("credential"),
              sha256_hex(
                  std::string_view(reinterpret_cast<const char*>(sign_in.data()), sign_in.size())));

    clock_.advance(50'001ms);
    const auto forced = read(CoreProvider::Claude, clock_.now_instant());
    ASSERT_FALSE(forced.has_value());
    EXPECT_EQ(forced.error().message,
              "The provider is limiting requests. Tessaline will retry after 70 seconds.");
    EXPECT_EQ(forced.error().retry_at, kStart + 120'000);
    EXPECT_EQ(server_.request_count(), 1u);

    // A new run of the program honours it too.
    auto reloaded = load_cooldowns(cooldowns_file(), clock_);
    EXPECT_EQ(active_cooldown_until(reloaded, key, sign_in), kStart + 120'000);

    // Once it has run out, the provider is asked again.
    clock_.advance(70s);
    answer(CoreProvider::Claude, claude_answer(10));
    EXPECT_TRUE(read().has_value());
    EXPECT_EQ(server_.request_count(), 2u);
}

TEST_F(LiveUsage, RetryAfterDecidesTheWait) {
    struct Case {
        std::optional<std::string> retry_after;
        std::int64_t seconds;
    };
    const Case cases[] = {{"7200", 7200}, {std::nullopt, 300}, {"soon", 300}, {"5", 30}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.retry_after.value_or("(none)"));
        folder_ = cache_ / row.retry_after.value_or("none");
        std::vector<std::pair<std::string, std::string>> headers;
        if (row.retry_after) {
            headers.emplace_back("Retry-After", *row.retry_after);
        }
        answer(CoreProvider::Claude, 429, "", headers);
        const auto result = read();
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message,
                  fmt::format("The provider is limiting requests. Tessaline will retry after {} "
                              "seconds.",
                              row.seconds));
        EXPECT_EQ(result.error().retry_at, clock_.now_ms() + row.seconds * 1000);
    }
}

TEST_F(LiveUsage, FailureCarriesTheLastReadingOfTheSameSignInOnly) {
    answer(CoreProvider::Claude, claude_answer(20));
    const auto good = read();
    ASSERT_TRUE(good.has_value());

    answer(CoreProvider::Claude, 500, "{}");
    clock_.advance(60s);
    const auto failed = read();
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message, "The provider returned HTTP 500. Please try again later.");
    ASSERT_TRUE(failed.error().last_snapshot.has_value());
    EXPECT_EQ(*failed.error().last_snapshot, *good);

    // Another account signed in (a new token too): the old account's reading is not shown.
    sign_in_->sign_in_as("sk-ant-oat01-second-token", "account-b");
    clock_.advance(30s);
    const auto other = read();
    ASSERT_FALSE(other.has_value());
    EXPECT_EQ(other.error().message, "The provider returned HTTP 500. Please try again later.");
    EXPECT_EQ(other.error().last_snapshot, std::nullopt);
    EXPECT_EQ(server_.request_count(), 3u);
}

TEST_F(LiveUsage, SignInThatChangesDuringTheRequestDiscardsTheAnswer) {
    // A reading of account A is cached; then account B signs in while the next request runs.
    answer(CoreProvider::Claude, claude_answer(20));
    ASSERT_TRUE(read().has_value());
    clock_.advance(60s);
    sign_in_->after_read = [this](std::size_t number) {
        if (number == 3) { // right after the read that precedes the second request
            sign_in_->sign_in_as("sk-ant-oat01-second-token", "account-b");
        }
    };
    answer(CoreProvider::Claude, claude_answer(55));
    const auto changed = read();
    ASSERT_FALSE(changed.has_value());
    EXPECT_EQ(changed.error().message,
              "Your provider sign-in changed. Refresh again to read the current account.");
    EXPECT_EQ(error_code_text(changed.error().code), "sign_in_required");
    EXPECT_EQ(changed.error().last_snapshot, std::nullopt) << "account B has no reading yet";

    // Nothing of that answer was kept: not for B in the file, and not in the reuse cache.
    const auto key = build_provider_key(CoreProvider::Claude, folder_);
    const auto saved = load_snapshots(snapshots_file(), clock_);
    EXPECT_EQ(saved.entries.at(key).snapshot.metrics.at(0).used_percent, 20.0);
    EXPECT_EQ(service_->live_results.lock().find(key), nullptr);

    const auto next = read();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->metrics.at(0).used_percent, 55.0);
    EXPECT_EQ(server_.request_count(), 3u);
}

TEST_F(LiveUsage, SignInThatCannotBeReadEndsTheReadBeforeAnyRequest) {
    answer(CoreProvider::Claude, claude_answer(20));
    ASSERT_TRUE(read().has_value());
    clock_.advance(60s);

    sign_in_->token = std::unexpected(std::string("Your Claude Code sign-in has expired."));
    auto result = read();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "Your Claude Code sign-in has expired.");
    EXPECT_EQ(error_code_text(result.error().code), "sign_in_required");
    EXPECT_EQ(result.error().last_snapshot, std::nullopt);

    sign_in_->reader_throws = true;
    result = read();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "Your local sign-in could not be read.");
    EXPECT_EQ(server_.request_count(), 1u);

    // A sign-in lost after the answer: the answer is dropped and not cached.
    sign_in_->reader_throws = false;
    sign_in_->token = "sk-ant-oat01-first-token";
    sign_in_->after_read = [this](std::size_t number) {
        if (number == 5) {
            sign_in_->reader_throws = true;
        }
    };
    answer(CoreProvider::Claude, claude_answer(77));
    result = read();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "Your local sign-in could not be read.");
    EXPECT_EQ(server_.request_count(), 2u);
    const auto cache = service_->live_results.lock();
    const CachedResult* kept = cache.find(build_provider_key(CoreProvider::Claude, folder_));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->outcome->metrics.at(0).used_percent, 20.0) << "only the first reading";
}

TEST_F(LiveUsage, ReadingsAreReusedForTheirWindow) {
    struct Case {
        const char* name;
        CoreProvider provider;
        double session_percent;
        std::chrono::seconds window;
    };
    const Case cases[] = {
        {"Claude", CoreProvider::Claude, 50.0, 59s},
        {"Claude with a busy session", CoreProvider::Claude, 80.0, 29s},
        {"Claude session at exactly 75", CoreProvider::Claude, 75.0, 29s},
        {"Claude session used up", CoreProvider::Claude, 100.0, 59s},
        {"Cursor", CoreProvider::Cursor, 50.0, 300s},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        folder_ = cache_ / row.name;
        answer(row.provider, row.provider == CoreProvider::Claude
                                 ? claude_answer(row.session_percent)
                                 : cursor_answer(row.session_percent));
        const std::size_t before = server_.request_count();
        const auto first = read(row.provider);
        ASSERT_TRUE(first.has_value()) << first.error().message;

        clock_.advance(row.window - 1ms);
        const auto reused = read(row.provider);
        ASSERT_TRUE(reused.has_value());
        EXPECT_EQ(*reused, *first);
        EXPECT_EQ(server_.request_count(), before + 1);

        clock_.advance(1ms);
        ASSERT_TRUE(read(row.provider).has_value());
        EXPECT_EQ(server_.request_count(), before + 2);
    }
}

TEST_F(LiveUsage, CachedClaudeReadingShowsTheCurrentCredentialsPlan) {
    answer(CoreProvider::Claude, claude_answer(10));
    ASSERT_TRUE(read().has_value());
    sign_in_->plan = "Max 20x"; // renewed with an upgraded plan, same token
    const auto reused = read();
    ASSERT_TRUE(reused.has_value());
    EXPECT_EQ(reused->plan, "Max 20x");
    EXPECT_EQ(server_.request_count(), 1u);
}

TEST_F(LiveUsage, ReadingWhoseWindowHasResetIsReadAgain) {
    const std::string resets = format_rfc3339_ms(kStart + 10'000);
    answer(CoreProvider::Claude, Json{{"five_hour", {{"utilization", 90}, {"resets_at", resets}}}});
    ASSERT_TRUE(read().has_value());
    clock_.advance(9'999ms);
    ASSERT_TRUE(read().has_value());
    EXPECT_EQ(server_.request_count(), 1u);
    clock_.advance(1ms);
    ASSERT_TRUE(read().has_value());
    EXPECT_EQ(server_.request_count(), 2u);
}

TEST_F(LiveUsage, ReadingFromBeforeASleepIsNotReused) {
    answer(CoreProvider::Claude, claude_answer(10));
    ASSERT_TRUE(read().has_value());
    // The machine slept for an hour: wall time moved, the monotonic clock did not.
    clock_.set_ms(kStart + 3'600'000);
    ASSERT_TRUE(read().has_value());
    EXPECT_EQ(server_.request_count(), 2u);
}

TEST_F(LiveUsage, ForcedReadReusesOnlyAReadThatBeganAfterItArrived) {
    answer(CoreProvider::Claude, claude_answer(10));
    const Clock::Instant arrived = clock_.now_instant();
    clock_.advance(1ms);
    ASSERT_TRUE(read().has_value()); // began after `arrived`
    clock_.advance(1s);

    ASSERT_TRUE(read(CoreProvider::Claude, arrived).has_value());
    EXPECT_EQ(server_.request_count(), 1u);
    ASSERT_TRUE(read(CoreProvider::Claude, clock_.now_instant()).has_value());
    EXPECT_EQ(server_.request_count(), 2u);
}

TEST_F(LiveUsage, ConcurrentReadsOfOneFolderShareOneRequest) {
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    server_.handle("GET", std::string(kClaudeUsagePath),
                   [&](const httplib::Request&, httplib::Response& response) {
                       std::unique_lock lock(mutex);
                       changed.wait(lock, [&] { return release; });
                       response.set_content(claude_answer(33).dump(), "application/json");
                   });
    auto first = std::async(std::launch::async, [&] { return read(); });
    while (server_.request_count() == 0) {
        std::this_thread::sleep_for(1ms);
    }
    auto second = std::async(std::launch::async, [&] { return read(); });
    const auto lock =
        get_key_lock(service_->key_locks, build_provider_key(CoreProvider::Claude, folder_));
    while (lock->contenders() < 2) {
        std::this_thread::sleep_for(1ms);
    }
    {
        std::lock_guard guard(mutex);
        release = true;
    }
    changed.notify_all();
    const auto a = first.get();
    const auto b = second.get();
    ASSERT_TRUE(a.has_value());
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(server_.request_count(), 1u);
}

TEST_F(LiveUsage, ReuseCacheEmptiesItselfAtSixteenFolders) {
    answer(CoreProvider::Claude, claude_answer(10));
    for (int i = 0; i < 16; ++i) {
        folder_ = cache_ / fmt::format("folder-{}", i);
        ASSERT_TRUE(read().has_value());
    }
    EXPECT_EQ(service_->live_results.lock().size(), 16u);
    folder_ = cache_ / "folder-16";
    ASSERT_TRUE(read().has_value());
    EXPECT_EQ(service_->live_results.lock().size(), 1u);
}

} // namespace
} // namespace tessaline
