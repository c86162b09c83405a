// The Codex refresh road with the real session code and the fake app-server as the CLI, and an
// injected clock for the reuse rules.

#include "providers/codex/refresh.h"

#include "fixtures/fake_clock.h"
#include "fixtures/fake_codex.h"
#include "fixtures/hung_file.h"
#include "fixtures/own_threads.h"
#include "fixtures/temp_dir.h"
#include "providers/codex/quota.h"
#include "providers/codex/rate_limits.h"
#include "providers/fingerprints.h"
#include "providers/normalize.h"
#include "support/held_place.h"

#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace tessaline {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;
using testing::answered_session;
using testing::FakeClock;
using testing::FakeCodex;
using testing::TempDir;

constexpr std::int64_t kStartMs = 1'750'000'000'000;
// Resets an hour after the clock's start, in seconds as the server sends them.
constexpr std::int64_t kResetSeconds = kStartMs / 1000 + 3600;

const Json kRateLimits = {
    {"rateLimits",
     {{"planType", "pro"},
      {"primary", {{"usedPercent", 40}, {"windowDurationMins", 300}, {"resetsAt", kResetSeconds}}},
      {"secondary",
       {{"usedPercent", 7}, {"windowDurationMins", 10080}, {"resetsAt", kResetSeconds + 86400}}}}}};

class CodexRefresh : public ::testing::Test {
protected:
    CodexRefresh() {
        fake.script(answered_session({{"result", kRateLimits}}));
        // A known sign-in: the profile's auth.json names an account.
        profile.write("auth.json", R"({"tokens":{"account_id":"acct-1"}})");
    }

    // The road with its own slots, running `cli` with the given session time limit.
    CodexRefreshContext context_for(CodexRefreshSlots& own_slots, const FakeCodex& cli,
                                    std::chrono::milliseconds time_limit = 20s) {
        return CodexRefreshContext{
            .slots = own_slots,
            .cooldowns_mutex = cooldowns_mutex,
            .cooldowns = cooldowns,
            .read_codex_quota =
                [&cli, time_limit](const std::filesystem::path& folder) {
                    return read_codex_quota(folder, cli.settings({"PATH=/usr/bin"}, time_limit));
                },
            .clock = clock,
        };
    }

    CodexRefreshContext context() { return context_for(slots, fake); }

    CodexRefreshResult refresh(std::optional<Clock::Instant> force_since = std::nullopt) {
        return refresh_codex_profile(context(), profile.path(), force_since);
    }

    std::size_t cli_runs() const { return fake.starts().size(); }

    std::string key() const { return build_provider_key(CoreProvider::Codex, profile.path()); }

    FakeClock clock{kStartMs};
    FakeCodex fake;
    TempDir profile;
    CodexRefreshSlots slots;
    std::mutex cooldowns_mutex;
    Cooldowns cooldowns{.path = std::nullopt, .entries = {}, .clock = &clock};
};

TEST_F(CodexRefresh, DefaultProfileGivesTheSnapshotOfTheRateLimitAnswer) {
    const auto result = refresh();
    ASSERT_TRUE(result) << result.error().message;
    const auto expected =
        normalize_usage(CoreProvider::Codex, codex_rate_limits_to_usage(kRateLimits), kStartMs);
    ASSERT_TRUE(expected);
    EXPECT_EQ(*result, *expected);
    ASSERT_EQ(fake.starts().size(), 1u);
    EXPECT_EQ(fake.starts()[0]["env"].back(), "CODEX_HOME=" + profile.path().string());
}

TEST_F(CodexRefresh, TwoRefreshesSentTogetherStartTheCliOnce) {
    // Without a known sign-in only "produced while I waited" can share an outcome.
    std::filesystem::remove(profile / "auth.json");
    fake.script(Json::array({{{"await", "initialize"}},
                             {{"answer", {{"result", Json::object()}}}},
                             {{"await", "account/rateLimits/read"}},
                             {{"wait_file", (profile / "go").string()}},
                             {{"answer", {{"result", kRateLimits}}}}}));
    CodexRefreshResult first;
    CodexRefreshResult second;
    std::thread one([&] { first = refresh(); });
    while (cli_runs() == 0) {
        std::this_thread::sleep_for(5ms);
    }
    std::thread two([&] { second = refresh(); });
    // Let the answer go only once the second request waits for the folder's slot.
    const auto slot = get_codex_slot(slots, key());
    while (slot->contenders() < 2) {
        std::this_thread::sleep_for(5ms);
    }
    profile.write("go", "");
    one.join();
    two.join();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(cli_runs(), 1u);
}

TEST_F(CodexRefresh, ASnapshotIsReusedForFewerThan290WholeSeconds) {
    struct Case {
        std::chrono::milliseconds age;
        std::size_t runs_after;
    };
    const Case cases[] = {{0ms, 1}, {289'900ms, 1}, {290'000ms, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age.count());
        CodexRefreshSlots own_slots;
        FakeCodex cli;
        cli.script(answered_session({{"result", kRateLimits}}));
        const auto road = context_for(own_slots, cli);
        ASSERT_TRUE(refresh_codex_profile(road, profile.path(), std::nullopt));
        clock.advance(c.age);
        ASSERT_TRUE(refresh_codex_profile(road, profile.path(), std::nullopt));
        EXPECT_EQ(cli.starts().size(), c.runs_after);
    }
}

TEST_F(CodexRefresh, ASnapshotFromBeforeASleepIsReadAgain) {
    // The machine slept: wall time moved on, the monotonic clock did not.
    struct Case {
        std::int64_t slept_ms;
        std::size_t runs_after;
    };
    const Case cases[] = {{289'999, 1}, {290'000, 2}, {600'000, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slept_ms);
        CodexRefreshSlots own_slots;
        FakeCodex cli;
        cli.script(answered_session({{"result", kRateLimits}}));
        const auto road = context_for(own_slots, cli);
        ASSERT_TRUE(refresh_codex_profile(road, profile.path(), std::nullopt));
        const std::int64_t read_at = clock.now_ms();
        clock.advance(1ms); // the next request comes after the lookup ended
        clock.set_ms(read_at + c.slept_ms);
        ASSERT_TRUE(refresh_codex_profile(road, profile.path(), std::nullopt));
        EXPECT_EQ(cli.starts().size(), c.runs_after);
    }
}

TEST_F(CodexRefresh, AWindowWhoseResetHasPassedIsReadAgain) {
    ASSERT_TRUE(refresh());
    clock.set_ms(kResetSeconds * 1000); // wall time reaches the reset; monotonic time barely moves
    clock.advance(1ms);
    ASSERT_TRUE(refresh());
    EXPECT_EQ(cli_runs(), 2u);
}

TEST_F(CodexRefresh, ForceReadsAgainUnlessTheLookupBeganAfterTheRequestArrived) {
    ASSERT_TRUE(refresh());
    clock.advance(1s);
    const auto forced_at = clock.now_instant();
    ASSERT_TRUE(refresh(forced_at));
    EXPECT_EQ(cli_runs(), 2u);
    // A forced request that arrived before that lookup began shares its outcome.
    ASSERT_TRUE(refresh(forced_at - 1ms));
    EXPECT_EQ(cli_runs(), 2u);
}

TEST_F(CodexRefresh, ARateLimitWithAKnownSignInRecordsACooldown) {
    fake.script(answered_session(
        {{"error", {{"data", {{"httpStatusCode", 429}, {"retryAfterSeconds", 120}}}}}}));
    const auto result = refresh();
    ASSERT_FALSE(result);
    const auto fingerprint = codex_account_fingerprint(profile.path());
    ASSERT_TRUE(fingerprint);
    const auto until = active_cooldown_until(cooldowns, key(), *fingerprint);
    ASSERT_TRUE(until);
    EXPECT_EQ(*until, kStartMs + 120'000);
    EXPECT_EQ(result.error(), (ProviderError{.code = ErrorCode::RateLimited,
                                             .kind = FailureKind::Other,
                                             .message = std::string(kCodexRateLimitedMessage),
                                             .retry_at = until,
                                             .last_snapshot = std::nullopt}));

    // Neither the stored error nor, after the slot is gone, the cooldown lets a forced
    // refresh ask again before the end.
    clock.advance(10s);
    EXPECT_EQ(refresh(clock.now_instant()).error().retry_at, until);
    CodexRefreshSlots emptied;
    EXPECT_EQ(refresh_codex_profile(context_for(emptied, fake), profile.path(), clock.now_instant())
                  .error(),
              result.error());
    EXPECT_EQ(cli_runs(), 1u);
}

TEST_F(CodexRefresh, ARateLimitWithoutASignInCarriesNowPlusTheWait) {
    std::filesystem::remove(profile / "auth.json");
    fake.script(answered_session(
        {{"error", {{"data", {{"httpStatusCode", 429}, {"retryAfterSeconds", 45}}}}}}));
    const auto result = refresh();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, ErrorCode::RateLimited);
    EXPECT_EQ(result.error().retry_at, kStartMs + 45'000);
    EXPECT_TRUE(cooldowns.entries.empty());
}

TEST_F(CodexRefresh, ASignInThatChangesDuringTheLookupDropsTheOutcome) {
    std::filesystem::remove(profile / "auth.json");
    fake.script(Json::array({{{"await", "initialize"}},
                             {{"answer", {{"result", Json::object()}}}},
                             {{"await", "account/rateLimits/read"}},
                             {{"write_home_file", "auth.json"}},
                             {{"answer", {{"result", kRateLimits}}}}}));
    const auto result = refresh();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), (ProviderError{.code = ErrorCode::SignInRequired,
                                             .kind = FailureKind::SignIn,
                                             .message = std::string(kCodexSignInChangedMessage),
                                             .retry_at = std::nullopt,
                                             .last_snapshot = std::nullopt}));
}

TEST_F(CodexRefresh, CliFailuresBecomeProviderErrorsAndLeaveNothingBehind) {
    struct Case {
        const char* name;
        Json steps;
        std::string_view message;
        // Only the silent case waits for the deadline; the others get a roomy one so that a
        // slow (sanitizer) build never turns their answer into a time-out.
        std::chrono::milliseconds time_limit = 20s;
    };
    const Case cases[] = {
        {"garbage", Json::array({{{"raw", "garbage\n"}}}), kCodexUnsupportedResponseMessage},
        {"more than the output cap",
         Json::array({{{"raw", std::string(kAppServerOutputBudget + 1, 'a')}}}),
         kCodexOversizeMessage},
        // Long enough for the CLI to be running when it passes, even on a loaded machine.
        {"nothing until the deadline", Json::array({{{"hang", true}}}), kCodexTimedOutMessage, 5s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCodex failing;
        failing.script(c.steps);
        CodexRefreshSlots own_slots;
        const auto result = refresh_codex_profile(context_for(own_slots, failing, c.time_limit),
                                                  profile.path(), std::nullopt);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, c.message);
        EXPECT_EQ(result.error().code, ErrorCode::Unavailable);
        EXPECT_FALSE(result.error().retry_at);
        ASSERT_EQ(failing.starts().size(), 1u);
        EXPECT_TRUE(testing::process_gone(failing.starts()[0]["pid"].get<int>()));
    }
}

TEST_F(CodexRefresh, AFailingHookBecomesTheIncompleteText) {
    auto throwing = context();
    throwing.read_codex_quota = [](const std::filesystem::path&) -> CodexQuotaResult {
        throw std::runtime_error("pool gone");
    };
    const auto result = refresh_codex_profile(throwing, profile.path(), std::nullopt);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, kCodexLookupIncompleteMessage);
}

// A Codex home on a drive that stopped answering: the read answers at its limit with the text
// naming the home, without starting the CLI; the next read of it answers at once, with no thread
// of its own, until the held worker ends.
TEST_F(CodexRefresh, AHomeThatStoppedAnsweringIsNamedAtTheDeadlineAndHoldsOneThread) {
    testing::HungFile hung;
    if (!hung.unavailable().empty()) {
        GTEST_SKIP() << "a home that stops answering needs FUSE: " << hung.unavailable();
    }
    TempDir home;
    const auto codex_home = home / ".codex";
    std::filesystem::create_directory_symlink(hung.folder(), codex_home);
    hung.stop_answering();
    auto short_limit = context();
    short_limit.folder_time_limit = 300ms;
    const std::size_t workers_before = testing::named_thread_count(kPlaceWorkerName);

    auto first = std::async(std::launch::async, [&] {
        return refresh_codex_profile(short_limit, codex_home, std::nullopt);
    });
    ASSERT_EQ(first.wait_for(60s), std::future_status::ready)
        << "the Codex read waited for a home that stopped answering";
    const auto held = first.get();
    ASSERT_FALSE(held);
    EXPECT_EQ(held.error().message, place_not_answering_text(codex_home));
    EXPECT_EQ(held.error().code, ErrorCode::Unavailable);
    EXPECT_EQ(cli_runs(), 0u);
    ASSERT_TRUE(testing::came_true_within(
        [&] { return testing::named_thread_count(kPlaceWorkerName) == workers_before + 1; }, 60s))
        << "not one worker held: "
        << testing::named_thread_count(kPlaceWorkerName) - workers_before;

    // With all the time in the world, the next read still answers at once.
    auto long_limit = context();
    long_limit.folder_time_limit = 60s;
    const auto asked = std::chrono::steady_clock::now();
    const auto again = refresh_codex_profile(long_limit, codex_home, std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 30s)
        << "a read of a held home waited for its deadline";
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message, held.error().message);
    EXPECT_EQ(testing::named_thread_count(kPlaceWorkerName), workers_before + 1)
        << "a read of a held home started a thread";
    EXPECT_EQ(cli_runs(), 0u);

    hung.release();
    EXPECT_TRUE(testing::came_true_within([&] { return !held_places().held(codex_home); }, 60s))
        << "the held worker did not end once its file system went";
}

} // namespace
} // namespace tessaline
