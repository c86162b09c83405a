#include "providers/errors.h"

#include "providers/claude/credentials.h"
#include "providers/claude/renewal.h"
#include "providers/codex/app_server.h"
#include "providers/codex/quota.h"
#include "providers/codex/refresh.h"
#include "providers/codex/token_session.h"
#include "providers/cursor/local_sign_in.h"
#include "providers/live_usage.h"
#include "providers/normalize.h"
#include "providers/refresh.h"
#include "providers/tokens/stored_token.h"
#include "providers/tokens/token_connection.h"
#include "providers/tokens/token_store.h"

#include "fixtures/fake_clock.h"
#include "fixtures/temp_dir.h"
#include "store_samples.h"
#include "support/json.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <mutex>
#include <regex>
#include <set>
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

TEST(BuildProviderError, TheCodeFollowsTheRetryTimeAndTheDeclaration) {
    const struct {
        std::string message;
        std::optional<std::int64_t> retry_at;
        ErrorCode code;
    } cases[] = {
        {std::string(kCodexRateLimitedMessage), kNow, ErrorCode::RateLimited},
        {std::string(kCodexRateLimitedMessage), std::nullopt, ErrorCode::Unavailable},
        {std::string(kSignInExpiredMessage), std::nullopt, ErrorCode::SignInRequired},
        {std::string(kSignInExpiredMessage), kNow, ErrorCode::RateLimited},
        {std::string(kCursorNotSignedIn), std::nullopt, ErrorCode::SignInRequired},
        {std::string(kClaudeTokenConnectionMessage), std::nullopt, ErrorCode::SignInRequired},
        {std::string(kCodexTokenExpiredMessage), std::nullopt, ErrorCode::SignInRequired},
        {std::string(kCodexCliMissingMessage), std::nullopt, ErrorCode::Unavailable},
        // Words make no code: a text that is not one of our declared texts is a passing
        // failure however it reads, and one character off is another text.
        {"Your sign-in has expired.", std::nullopt, ErrorCode::Unavailable},
        {"Sign in to Cursor first.", std::nullopt, ErrorCode::Unavailable},
        {"Claude subscription tokens are not supported", std::nullopt, ErrorCode::Unavailable},
        {"Your Codex account token expired. Replace it in Connections", std::nullopt,
         ErrorCode::Unavailable},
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

// The panel's badge follows the code and its button the kind: "Sign in" goes with Connect, and
// the other badges with Retry. So for every text we declare, on its own or with a retry time,
// and whether it reaches the record as the declaration or as the plain text it travelled as.
TEST(BuildProviderError, TheBadgeAndTheOfferOfEveryDeclaredTextAgree) {
    EXPECT_EQ(conflicting_failure_texts(), std::vector<std::string_view>{});
    const std::vector<DeclaredFailure> declared = declared_failures();
    ASSERT_FALSE(declared.empty());
    for (const DeclaredFailure& failure : declared) {
        SCOPED_TRACE(failure.text);
        EXPECT_FALSE(failure.text.empty());
        const ProviderError plain =
            build_provider_error(std::string(failure.text), std::nullopt, std::nullopt);
        EXPECT_EQ(plain.kind, failure.kind);
        EXPECT_EQ(plain.code == ErrorCode::SignInRequired, failure.kind == FailureKind::SignIn);
        EXPECT_NE(plain.code, ErrorCode::RateLimited);
        const ProviderError limited =
            build_provider_error(std::string(failure.text), kNow, std::nullopt);
        EXPECT_EQ(limited.code, ErrorCode::RateLimited);
        EXPECT_EQ(limited.kind, failure.kind);
    }
    for (const FailureText* typed : {&kCodexTokenExpiredMessage, &kApiKeyRefusedMessage,
                                     &kCodexCliMissingMessage, &kClaudeRenewalNotYet}) {
        SCOPED_TRACE(typed->text());
        EXPECT_EQ(build_provider_error(*typed, std::nullopt, std::nullopt),
                  build_provider_error(std::string(typed->text()), std::nullopt, std::nullopt));
    }
}

// What the panel offers after each of our texts that asks something of the user, and after a
// few that do not.
TEST(BuildProviderError, TheKindIsTheOneDeclaredWithTheText) {
    using enum FailureKind;
    const struct {
        const FailureText& failure;
        FailureKind kind;
    } cases[] = {
        // Signing in again cannot help while the tool is missing.
        {kCodexCliMissingMessage, CliMissing},
        {kCodexCliMissingForTokenMessage, CliMissing},
        {kClaudeRenewalCliMissing, CliMissing},
        {kClaudeSignInExpired, SignIn},
        {kClaudeNotSignedIn, SignIn},
        {kClaudeSignInNotChecked, SignIn},
        {kClaudeSignInUnreadable, SignIn},
        {kClaudeSignInTooLarge, SignIn},
        {kClaudeSignInFormatUnsupported, SignIn},
        {kClaudeNotSubscription, SignIn},
        {kClaudeSignInMissingScope, SignIn},
        {kLocalSignInUnreadableMessage, SignIn},
        {kCodexTokenRefusedMessage, SignIn},
        {kCodexTokenCannotReadMessage, SignIn},
        {kCodexSignInNeededMessage, SignIn},
        {kCodexSignInChangedMessage, SignIn},
        // An expired token only gets better by replacing it.
        {kCodexTokenExpiredMessage, SignIn},
        {kCursorNotSignedIn, SignIn},
        {kCursorSignInNotOpened, SignIn},
        {kCursorSignInDatabaseUnavailable, SignIn},
        {kCursorSealedSignInMalformed, SignIn},
        {kCursorSealedSignInVersion, SignIn},
        {kCursorSignInKeyFailed, SignIn},
        {kCursorPlainSignInUnsupported, SignIn},
        {kCursorTokenUnsupported, SignIn},
        {kCursorSignInLocked, SignIn},
        {kSignInChangedMessage, SignIn},
        {kSignInExpiredMessage, SignIn},
        {kSignInCannotReadMessage, SignIn},
        {kClaudeTokenRefusedMessage, SignIn},
        {kApiKeyRefusedMessage, SignIn},
        {kClaudeTokenConnectionMessage, SignIn},
        {kCursorTokenRejectedMessage, SignIn},
        {kClaudeTokensUnsupportedMessage, SignIn},
        {kKeyringSignInNotFound, SignIn},
        {kKeyringSignInUnreadable, SignIn},
        {kKeyringSignInUnsupported, SignIn},
        // The texts say what to do, update the CLI, and Retry works once that is done;
        // neither signing in nor the connect dialog can.
        {kClaudeRenewalCannotStart, Other},
        {kCodexInitializeFailedMessage, Other},
        {kClaudeRenewalUnavailable, Other},
        {kClaudeRenewalNotYet, Other},
        {kCodexTimedOutMessage, Other},
        {kCodexRateLimitedMessage, Other},
        {kCodexStartFailedMessage, Other},
        {kSavedTokenChangedMessage, Other},
        {kNoSavedTokenMessage, Other},
        {kNoSupportedLimitsMessage, Other},
        {kClaudeLiveDisabledMessage, Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure.text());
        EXPECT_EQ(c.failure.kind(), c.kind);
        EXPECT_EQ(declared_failure_kind(c.failure.text()), c.kind);
    }
    // Texts that are not ours get no offer, whatever their words.
    for (const std::string_view text :
         {"Your sign-in has expired.",
          "Install the official Codex CLI and sign in there to read "
          "quotas.",
          "Install the official Qoder CLI and sign in there, then connect again.", ""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(declared_failure_kind(text), std::nullopt);
        EXPECT_EQ(build_provider_error(std::string(text), std::nullopt, std::nullopt).kind, Other);
    }
}

// A failure text written as a plain string would reach the panel with no offer, and nothing
// would say so: every text constant of the built-in providers is a declared failure text, save
// the few that are no failure (window labels, a plan name, the prefix of the rate-limit texts).
TEST(BuildProviderError, EveryTextConstantOfTheProvidersIsADeclaredFailureText) {
    const std::regex plain_text(R"(std::string_view\s+(k\w+)\s*=\s*(page_text\(|platform_text::))");
    const std::filesystem::path providers =
        std::filesystem::path(TESSALINE_SOURCE_DIR) / "src" / "providers";
    std::set<std::string> plain;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(providers)) {
        const auto& path = entry.path();
        // The catalog's texts belong to the additional providers' own failures.
        if (!entry.is_regular_file() || path.parent_path().filename() == "catalog" ||
            (path.extension() != ".h" && path.extension() != ".cpp")) {
            continue;
        }
        ++files;
        const std::string source = testing::read_file(path);
        for (std::sregex_iterator it(source.begin(), source.end(), plain_text), end; it != end;
             ++it) {
            plain.insert((*it)[1].str());
        }
    }
    ASSERT_GT(files, 20U) << "the providers' sources were not found under " << providers;
    EXPECT_EQ(plain, (std::set<std::string>{"kClaudeSessionLabel", "kDefaultPlan",
                                            "kProviderLimitingPrefix"}));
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

    auto failure = serialize_refresh_error(
        std::unexpected(build_provider_error(kSignInExpiredMessage, std::nullopt, std::nullopt)));
    ASSERT_FALSE(failure);
    EXPECT_EQ(failure.error()["code"], "sign_in_required");
    EXPECT_EQ(failure.error()["kind"], "sign_in");
    EXPECT_EQ(failure.error()["message"], kSignInExpiredMessage.text());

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
