#include "providers/errors.h"

#include "fixtures/fake_clock.h"
#include "store_samples.h"
#include "support/json.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace tessaline {
namespace {

using testing::claude_reading;
using testing::codex_reading;
using testing::FakeClock;
using testing::fingerprint_from;
using testing::window;

constexpr std::int64_t kNow = 1'750'000'000'000;
constexpr std::int64_t kHour = 3'600'000;

TEST(BuildProviderError, TheCodeFollowsTheRetryTimeAndTheWording) {
    const struct {
        std::string message;
        std::optional<std::int64_t> retry_at;
        ErrorCode code;
    } cases[] = {
        {"The provider is limiting requests. Wait for the retry time.", kNow,
         ErrorCode::RateLimited},
        {"The provider is limiting requests. Wait for the retry time.", std::nullopt,
         ErrorCode::Unavailable},
        {"Your sign-in has expired. Sign in again using the provider app.", std::nullopt,
         ErrorCode::SignInRequired},
        {"Your sign-in has expired.", std::nullopt, ErrorCode::SignInRequired},
        {"Sign in to Cursor first.", std::nullopt, ErrorCode::SignInRequired},
        {"Please sign in again.", std::nullopt, ErrorCode::Unavailable},
        {"Your Sign-In has expired.", std::nullopt, ErrorCode::Unavailable},
        {"Claude subscription tokens are not supported. Its local history connection is optional.",
         std::nullopt, ErrorCode::SignInRequired},
        {"Your Codex account token expired. Replace it in Connections.", std::nullopt,
         ErrorCode::SignInRequired},
        {"Your Codex account token expired. Replace it in Connections", std::nullopt,
         ErrorCode::Unavailable},
        {"Your sign-in changed.", kNow, ErrorCode::RateLimited},
        {"", std::nullopt, ErrorCode::Unavailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const ProviderError error = build_provider_error(c.message, c.retry_at, std::nullopt);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(error.retry_at, c.retry_at);
    }
}

TEST(ProviderErrorValue, HasExactlyItsFourMembersInNameOrder) {
    const ProviderError bare = build_provider_error("No usage.", std::nullopt, std::nullopt);
    EXPECT_EQ(write_json_compact(provider_error_to_value(bare)),
              R"({"code":"unavailable","lastSnapshot":null,"message":"No usage.","retryAt":null})");

    Snapshot reading = codex_reading(kNow - 5, {window("Session", 42.0, -86'400'000, 300),
                                                window("Weekly", 100.0, std::nullopt)});
    reading.codex_account->credits.reset();
    reading.spend_today = std::numeric_limits<double>::infinity();
    const ProviderError full = build_provider_error("Slow down.", kNow + 60'000, reading);
    EXPECT_EQ(
        write_json_compact(provider_error_to_value(full)),
        fmt::format(
            R"({{"code":"rate_limited","lastSnapshot":{{)"
            R"("codexAccount":{{"availableResets":null,"credits":null,)"
            R"("includedUsageAllowed":true}},"color":"#85858c","fetchedAt":{},)"
            R"("id":"codex","initials":"⌘","metrics":[)"
            R"({{"label":"Session","periodMinutes":300,"resetAt":-86400000,"usedPercent":42.0}},)"
            R"({{"label":"Weekly","resetAt":null,"usedPercent":100.0}}],)"
            R"("name":"Codex","plan":"Plus","spendToday":null}},)"
            R"("message":"Slow down.","retryAt":{}}})",
            kNow - 5, kNow + 60'000));
}

TEST(SerializeRefresh, ASuccessPassesThroughAndAFailureBecomesItsValue) {
    const Snapshot reading = claude_reading(kNow, {window("Session", 42.0, kNow + kHour, 300)});
    auto success = serialize_refresh_error(reading);
    ASSERT_TRUE(success);
    EXPECT_EQ(*success, reading);

    auto failure = serialize_refresh_error(std::unexpected(
        build_provider_error("Your sign-in has expired.", std::nullopt, std::nullopt)));
    ASSERT_FALSE(failure);
    EXPECT_EQ(failure.error()["code"], "sign_in_required");
    EXPECT_EQ(failure.error()["message"], "Your sign-in has expired.");

    EXPECT_EQ(serialize_refresh_result(reading),
              fmt::format(R"({{"id":"claude","name":"Claude","plan":"Max 5x","color":"#515157",)"
                          R"("initials":"C","spendToday":null,"metrics":[{{"label":"Session",)"
                          R"("usedPercent":42.0,"resetAt":{},"periodMinutes":300}}],)"
                          R"("fetchedAt":{}}})",
                          kNow + kHour, kNow));
}

// The two stores as the provider service keeps them, with an in-memory clock.
class FailureReplyTest : public ::testing::Test {
protected:
    void save(std::string key, const std::array<std::uint8_t, 32>& fingerprint, Snapshot reading) {
        snapshots.entries.insert_or_assign(
            std::move(key),
            Saved{.fingerprint = fingerprint_digest(fingerprint), .snapshot = std::move(reading)});
    }
    ProviderError fail(std::string_view key = "claude:a",
                       const std::array<std::uint8_t, 32>& fingerprint = fingerprint_from(1),
                       CoreProvider provider = CoreProvider::Claude) {
        return fail_with_last_snapshot(
            ProviderStores{cooldowns_mutex, cooldowns, snapshots_mutex, snapshots},
            "The provider could not be reached.", key, fingerprint, provider);
    }
    // Labels of the attached windows, or nothing when no reading was attached.
    std::optional<std::vector<std::string>> attached_labels() {
        auto error = fail();
        if (!error.last_snapshot) {
            return std::nullopt;
        }
        std::vector<std::string> labels;
        for (const auto& metric : error.last_snapshot->metrics) {
            labels.push_back(metric.label);
        }
        return labels;
    }

    FakeClock clock{kNow};
    std::mutex cooldowns_mutex;
    Cooldowns cooldowns = load_cooldowns(std::nullopt, clock);
    std::mutex snapshots_mutex;
    Snapshots snapshots = load_snapshots(std::nullopt, clock);
};

using Labels = std::optional<std::vector<std::string>>;

TEST_F(FailureReplyTest, AttachesOnlyAReadingThatCanStillBeTrue) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::int64_t ahead = kNow + kHour;
    auto with_plan = [&](std::size_t bytes) {
        Snapshot reading = claude_reading(kNow, {window("Weekly", 1.0, ahead)});
        reading.plan = std::string(bytes, 'p');
        return reading;
    };
    auto with_windows = [&](std::size_t count) {
        return claude_reading(kNow, std::vector<Metric>(count, window("Weekly", 1.0, ahead)));
    };
    const struct {
        const char* name;
        Snapshot saved;
        Labels labels;
    } cases[] = {
        {"a day old", claude_reading(kNow - 86'400'000, {window("Weekly", 1.0, ahead)}),
         Labels{{"Weekly"}}},
        {"a day and a ms old", claude_reading(kNow - 86'400'001, {window("Weekly", 1.0, ahead)}),
         std::nullopt},
        {"from the future", claude_reading(kNow + 1, {window("Weekly", 1.0, ahead)}), std::nullopt},
        {"fetched at the earliest time",
         claude_reading(std::numeric_limits<std::int64_t>::min(), {window("W", 1.0, ahead)}),
         std::nullopt},
        {"five minutes old",
         claude_reading(kNow - 300'000, {window("Monthly", 1.0), window("Weekly", 1.0, ahead),
                                         window("Ended", 1.0, kNow)}),
         Labels{{"Monthly", "Weekly"}}},
        {"five minutes and a ms old",
         claude_reading(kNow - 300'001, {window("Monthly", 1.0), window("Weekly", 1.0, ahead)}),
         Labels{{"Weekly"}}},
        {"older, with untimed windows only",
         claude_reading(kNow - 300'001, {window("Monthly", 1.0)}), std::nullopt},
        {"usable and unusable fill levels",
         claude_reading(kNow, {window("nan", nan), window("inf", inf), window("-inf", -inf),
                               window("-0.5", -0.5), window("0", 0.0), window("-0", -0.0),
                               window("150", 150.0)}),
         Labels{{"0", "-0", "150"}}},
        {"only an unusable fill level", claude_reading(kNow, {window("nan", nan)}), std::nullopt},
        {"labels of 99 and 100 bytes",
         claude_reading(kNow,
                        {window(std::string(99, 'a'), 1.0), window(std::string(100, 'b'), 1.0)}),
         Labels{{std::string(99, 'a')}}},
        {"a plan of 120 bytes", with_plan(120), Labels{{"Weekly"}}},
        {"a plan of 121 bytes", with_plan(121), std::nullopt},
        {"16 windows", with_windows(16), Labels{std::vector<std::string>(16, "Weekly")}},
        {"17 windows", with_windows(17), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        save("claude:a", fingerprint_from(1), c.saved);
        EXPECT_EQ(attached_labels(), c.labels);
        // The store keeps its own windows (compared by count: NaN never equals itself).
        EXPECT_EQ(snapshots.entries.at("claude:a").snapshot.metrics.size(), c.saved.metrics.size());
    }
}

TEST_F(FailureReplyTest, AttachesOnlyTheReadingOfTheSameSignInAndProvider) {
    const Snapshot reading = claude_reading(kNow - 1000, {window("Weekly", 5.0, kNow + kHour)});
    save("claude:a", fingerprint_from(1), reading);

    const ProviderError same = fail("claude:a", fingerprint_from(1), CoreProvider::Claude);
    EXPECT_EQ(same.last_snapshot, reading);
    EXPECT_EQ(same.code, ErrorCode::Unavailable);
    EXPECT_FALSE(fail("claude:a", fingerprint_from(2), CoreProvider::Claude).last_snapshot);
    EXPECT_FALSE(fail("claude:a", fingerprint_from(1), CoreProvider::Cursor).last_snapshot);
    EXPECT_FALSE(fail("claude:b", fingerprint_from(1), CoreProvider::Claude).last_snapshot);
}

TEST_F(FailureReplyTest, CarriesTheEndOfTheSameSignInsCooldown) {
    record_cooldown(cooldowns, "claude:a", fingerprint_from(1), 120);

    const ProviderError limited = fail("claude:a", fingerprint_from(1));
    EXPECT_EQ(limited.retry_at, kNow + 120'000);
    EXPECT_EQ(limited.code, ErrorCode::RateLimited);
    EXPECT_FALSE(fail("claude:a", fingerprint_from(2)).retry_at);

    clock.advance(std::chrono::seconds(120));
    EXPECT_FALSE(fail("claude:a", fingerprint_from(1)).retry_at);
}

} // namespace
} // namespace tessaline
