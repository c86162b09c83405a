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

// Each of our failure texts with the offer the panel makes for it: install the tool, sign in
// again, or try again. The kind goes by which text it is, never by its words.
TEST(BuildProviderError, TheKindFollowsWhichOfOurTextsTheMessageIs) {
    using enum FailureKind;
    const struct {
        std::string_view message;
        FailureKind kind;
    } cases[] = {
        {"Install the official native Claude Code CLI to renew usage access automatically.",
         CliMissing},
        {"Install the official Codex CLI and sign in there to read quotas. Local history still "
         "works.",
         CliMissing},
        {"Install the official Codex CLI to use a supplied account token. No CLI sign-in or local "
         "history is required.",
         CliMissing},
        {"Your Claude Code sign-in has expired.", SignIn},
        {"Sign in to Claude Code on this device, then refresh here.", SignIn},
        {"The Claude Code sign-in could not be checked.", SignIn},
        {"The Claude Code sign-in could not be read.", SignIn},
        {"The Claude Code sign-in is unexpectedly large.", SignIn},
        {"The Claude Code sign-in format is not supported.", SignIn},
        {"Sign in to Claude Code with your Claude subscription to read usage limits.", SignIn},
        {"Your Claude Code sign-in cannot read usage limits. Sign in again in Claude Code with "
         "your Claude account.",
         SignIn},
        {"Your local sign-in could not be read.", SignIn},
        {"Claude Code could not start automatic renewal. Update the official Claude Code CLI.",
         SignIn},
        {"Codex app-server initialization failed. Update the official CLI.", SignIn},
        {"Codex could not accept the account token. Check the token and account ID, and update the "
         "official CLI if needed.",
         SignIn},
        {"The Codex account token cannot read subscription limits. Replace it in Connections.",
         SignIn},
        {"Codex could not read quotas. Sign in using the official CLI; API-key-only accounts may "
         "not provide plan quotas.",
         SignIn},
        {"Your Codex sign-in changed. Refresh again to read the current account.", SignIn},
        {"Sign in to Cursor on this device, then try again.", SignIn},
        {"Cursor's local sign-in could not be opened. Close and reopen Cursor, then try again.",
         SignIn},
        {"Cursor's sign-in database is unavailable.", SignIn},
        {"Cursor's encrypted sign-in is malformed. Sign in again in Cursor.", SignIn},
        {"Cursor's encrypted sign-in version is not supported.", SignIn},
        {"Cursor's sign-in key could not be derived.", SignIn},
        {"Cursor's decrypted sign-in is not supported.", SignIn},
        {"Cursor returned an unsupported sign-in. Sign in again in Cursor or connect an account "
         "access token.",
         SignIn},
        {"Your provider sign-in changed. Refresh again to read the current account.", SignIn},
        {"Your sign-in has expired. Sign in again using the provider app.", SignIn},
        {"Your sign-in cannot read usage limits. Sign in again using the provider app.", SignIn},
        {"Claude subscription tokens are not supported. Use its optional local history connection.",
         SignIn},
        {"Enter an account access token, not an API key.", SignIn},
        {"Claude subscription tokens are not supported. Its local history connection is optional.",
         SignIn},
        {"The account token has expired or cannot read subscription limits. Replace it in "
         "Connections.",
         SignIn},
        {"Claude subscription tokens are not supported.", SignIn},
        {"No accessible keyring sign-in was found. Sign in to the provider app first.", SignIn},
        {"The keyring sign-in could not be read.", SignIn},
        {"The keyring returned an unsupported sign-in.", SignIn},
        {"Cursor's sign-in could not be unlocked. Allow keyring access if asked, then try again.",
         SignIn},
        {"The Claude Code credential file is readable by other users. Restrict its permissions "
         "before enabling live usage.",
         Other},
        {"A private Claude renewal workspace could not be created.", Other},
        {"Claude renewal is unavailable. Restart Tessaline.", Other},
        {"Claude Code could not renew usage access yet. Tessaline will retry automatically.",
         Other},
        {"The Codex app-server request could not be sent.", Other},
        {"Codex quota lookup timed out. Local history is still available.", Other},
        {"The Codex quota lookup could not complete.", Other},
        {"The Codex app-server response exceeded the safe size limit.", Other},
        {"The Codex app-server returned an unsupported response.", Other},
        // Its code says sign-in, but the card's own text says where to replace the token.
        {"Your Codex account token expired. Replace it in Connections.", Other},
        {"The provider is limiting requests. Wait for the retry time.", Other},
        {"The application is exiting.", Other},
        {"The official Codex app-server could not be started.", Other},
        {"A private Codex token session could not be created.", Other},
        {"The provider response could not be read.", Other},
        {"The provider response is unexpectedly large.", Other},
        {"The provider response format is not supported.", Other},
        {"The provider is limiting requests.", Other},
        {"The provider returned no supported usage limits. No values have been invented.", Other},
        {"No active Cursor allowance is available for this account.", Other},
        {"Your home directory could not be found.", Other},
        {"Your home directory could not be checked.", Other},
        {"Choose an absolute local profile directory under your home folder.", Other},
        {"The local profile directory could not be opened.", Other},
        {"Choose a local profile directory inside your own home folder.", Other},
        {"No supported provider profile was found in that directory.", Other},
        {"This is the default provider profile. Use its connection above instead of adding it "
         "twice.",
         Other},
        {"The usage refresh could not complete.", Other},
        {"Enable live Claude usage in Connections to read live limits. Local history remains "
         "available.",
         Other},
        {"Unknown saved connection.", Other},
        {"This provider's read-only integration is still under review.", Other},
        {"This connection does not use a saved credential.", Other},
        {"The saved account token could not be read.", Other},
        {"Saved credential belongs to another provider.", Other},
        {"Enter a valid account access token without spaces or line breaks.", Other},
        {"This Codex token needs a ChatGPT account ID. Enter the account ID with its OAuth access "
         "token.",
         Other},
        {"The ChatGPT account ID is not valid.", Other},
        {"The Codex token lookup could not complete.", Other},
        {"The account token could not be saved.", Other},
        {"The account token could not be removed.", Other},
        {"The saved account token changed during refresh. Try again.", Other},
        {"The saved token has an invalid size. Replace it in Connections.", Other},
        {"Saved token belongs to another provider. Reconnect in Connections.", Other},
        {"Account token could not be secured.", Other},
        {"No saved token. Add a connection in Connections.", Other},
        {"Saved connection is locked. Open Connections and choose Unlock saved connection.", Other},
        {"Saved token could not be opened. Replace it in Connections.", Other},
        {"A secure connection to the provider could not be verified. If antivirus HTTPS scanning, "
         "a network filter or a proxy inspects traffic, make sure its certificate is trusted by "
         "your operating system, then try again.",
         Other},
        {"The provider did not respond in time. Check your connection and try again.", Other},
        {"Tessaline could not connect to the provider. Check your internet connection, VPN or "
         "proxy settings, then try again.",
         Other},
        {"The provider could not be reached. Check your connection and try again.", Other},
        {"The keyring could not be accessed.", Other},
        {"The keyring lookup failed.", Other},
        {"Keyring access timed out. Allow access when your desktop asks, then try again.", Other},
        {"The saved connection could not be read from the keyring. Try again in Connections.",
         Other},
        {"The keyring could not save the token. Allow access if asked, then try again.", Other},
        {"The saved token could not be removed from the keyring.", Other},
        {"The keyring could not remove the token. Allow access if asked, then try again.", Other},
        {"Keyring access is unavailable. Restart Tessaline and try again.", Other},
        {"Keyring access could not complete. Try again in Connections.", Other},
        {"The provider is limiting requests. Tessaline will retry after 30 seconds.", Other},
        {"The provider returned HTTP 500. Please try again later.", Other},
        // Words alone make no kind: texts that are not ours, however they read.
        {"Your sign-in has expired.", Other},
        {"Install the official Codex CLI and sign in there to read quotas.", Other},
        {"Install the official Qoder CLI and sign in there, then connect again.", Other},
        {"", Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // A rate limit changes the code, never the kind: it still holds once the wait is over.
        for (const auto retry_at : {std::optional<std::int64_t>{}, std::optional(kNow)}) {
            EXPECT_EQ(build_provider_error(std::string(c.message), retry_at, std::nullopt).kind,
                      c.kind);
        }
    }
}

TEST(ProviderErrorValue, HasItsMembersInNameOrder) {
    const ProviderError bare = build_provider_error("No usage.", std::nullopt, std::nullopt);
    EXPECT_EQ(write_json_compact(provider_error_to_value(bare)),
              R"({"code":"unavailable","kind":"other","lastSnapshot":null,"message":"No usage.",)"
              R"("retryAt":null})");

    Snapshot reading = codex_reading(kNow - 5, {window("Session", 42.0, -86'400'000, 300),
                                                window("Weekly", 100.0, std::nullopt)});
    reading.codex_account->credits.reset();
    reading.spend_today = std::numeric_limits<double>::infinity();
    const ProviderError full = build_provider_error(
        "Install the official Codex CLI and sign in there to read quotas. Local history still "
        "works.",
        kNow + 60'000, reading);
    EXPECT_EQ(
        write_json_compact(provider_error_to_value(full)),
        fmt::format(
            R"({{"code":"rate_limited","kind":"cli_missing","lastSnapshot":{{)"
            R"("codexAccount":{{"availableResets":null,"credits":null,)"
            R"("includedUsageAllowed":true}},"color":"#85858c","fetchedAt":{},)"
            R"("id":"codex","initials":"⌘","metrics":[)"
            R"({{"label":"Session","periodMinutes":300,"resetAt":-86400000,"usedPercent":42.0}},)"
            R"({{"label":"Weekly","resetAt":null,"usedPercent":100.0}}],)"
            R"("name":"Codex","plan":"Plus","spendToday":null}},)"
            R"("message":"Install the official Codex CLI and sign in there to read quotas. )"
            R"(Local history still works.","retryAt":{}}})",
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
    EXPECT_EQ(failure.error()["kind"], "other");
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
