/*
 * Covers the way from a saved secret to a reusable result: a token is cleaned and checked, a
 * provider's record is read from the secret store with that same check, and a cached snapshot is
 * judged fresh or stale. The credential tests put raw records into an in-memory store and read
 * them back through the token store that shares it. The freshness tests build entries from a fake
 * clock and then move it, so an entry must be made before the clock is changed.
 */
#include "additional/service.h"

#include "fixtures/fake_clock.h"
#include "platform/secret_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace tessaline {
namespace {

using namespace std::chrono_literals;
using testing::FakeClock;

TEST(ProviderToken, CheckCleansAndRefuses) {
    struct Case {
        std::string text;
        std::optional<std::string> cleaned;
    };
    // Cleaning trims white space, Unicode spaces included, then drops one case-sensitive "Bearer "
    // prefix; what remains must be 1 to 16,384 bytes of printable ASCII without spaces. The length
    // is taken after the prefix is gone, so 7 + 16,384 bytes still pass.
    const Case cases[] = {
        {"  Bearer sk-abc \n", "sk-abc"},
        {"\xC2\xA0sk-abc\xE3\x80\x80", "sk-abc"},
        {"Bearer Bearer x", std::nullopt}, // one prefix only: the space that stays is refused
        {"bearer sk-abc", std::nullopt},
        {"Bearer ", "Bearer"}, // the trim comes first, leaving no prefix to drop
        {"Bearer", "Bearer"},
        {"", std::nullopt},
        {"a\tb", std::nullopt},
        {"a\x7F", std::nullopt},
        {"caf\xC3\xA9", std::nullopt},
        {"a\x01", std::nullopt},
        {std::string(16'384, 'k'), std::string(16'384, 'k')},
        {std::string(16'385, 'k'), std::nullopt},
        {"Bearer " + std::string(16'384, 'k'), std::string(16'384, 'k')},
        {R"({"accessToken":"t","projectId":"p"})", R"({"accessToken":"t","projectId":"p"})"},
    };
    for (const auto& c : cases) {
        const auto checked = check_provider_token(c.text);
        if (c.cleaned) {
            EXPECT_EQ(checked, *c.cleaned) << c.text.substr(0, 40);
        } else {
            // The message is cut to 40 characters so that a failing 16 KiB token doesn't flood the
            // log.
            EXPECT_EQ(checked, std::unexpected(std::string(kInvalidProviderTokenMessage)))
                << c.text.substr(0, 40);
        }
    }
}

// Ids are 1 to 48 characters long, and capitals, underscores, dots and slashes are refused. They
// also form the names of saved secrets, as in "external-" plus the id.
TEST(ProviderToken, CatalogIds) {
    EXPECT_TRUE(is_catalog_id("zai-cn"));
    EXPECT_TRUE(is_catalog_id(std::string(48, 'a')));
    EXPECT_FALSE(is_catalog_id(std::string(49, 'a')));
    EXPECT_FALSE(is_catalog_id(""));
    EXPECT_FALSE(is_catalog_id("Zai"));
    EXPECT_FALSE(is_catalog_id("a_b"));
    EXPECT_FALSE(is_catalog_id("../x"));
}

class SavedCredential : public ::testing::Test {
protected:
    std::shared_ptr<platform::MemorySecretStore> secrets_ =
        std::make_shared<platform::MemorySecretStore>();
    // Must stay declared after secrets_, which its initializer uses: members are built in
    // declaration order.
    AccountTokenStore tokens_{secrets_};
};

TEST_F(SavedCredential, ReadsOnlyTheProvidersOwnCheckedRecord) {
    secrets_->put("external-deepseek",
                  R"({"provider":"external-deepseek","credential":{"access_token":" Bearer sk-1",)"
                  R"("account_id":null},"generation":"g"})");
    EXPECT_EQ(read_saved_provider_credential(tokens_, "deepseek")->token, "sk-1");

    // The token itself is fine, but the record names another provider than the key it lies under,
    // so it must not be used.
    secrets_->put("external-venice",
                  R"({"provider":"external-deepseek","credential":{"access_token":"sk-1"}})");
    EXPECT_EQ(read_saved_provider_credential(tokens_, "venice").error(),
              kForeignProviderCredentialMessage);
    secrets_->put("external-grok", "not a record");
    EXPECT_EQ(read_saved_provider_credential(tokens_, "grok").error(),
              kUnreadableProviderCredentialMessage);
    secrets_->put("external-kimi",
                  R"({"provider":"external-kimi","credential":{"access_token":"a b"}})");
    EXPECT_EQ(read_saved_provider_credential(tokens_, "kimi").error(),
              kInvalidProviderTokenMessage);
    // A well-formed id with nothing stored reports a missing token, while a wrong capital letter
    // makes the provider unknown.
    EXPECT_EQ(read_saved_provider_credential(tokens_, "zed").error(), kNoSavedTokenMessage);
    EXPECT_EQ(read_saved_provider_credential(tokens_, "Deepseek").error(),
              unknown_additional_provider_message);

    // A locked keyring is never unlocked by a background read.
    secrets_->set_locked(true);
    // This record was read successfully above, so the error can come from the lock alone.
    EXPECT_EQ(read_saved_provider_credential(tokens_, "deepseek").error(),
              kSavedConnectionLockedMessage);
    EXPECT_EQ(secrets_->prompts_shown(), 0);
}

class Freshness : public ::testing::Test {
protected:
    // Stamps the entry on both clocks: fetched_at in wall-clock milliseconds, started_at and
    // expires_at on the monotonic clock. The optional reset time adds one metric that can retire
    // the entry early.
    CachedAdditionalSnapshot entry(std::optional<std::int64_t> reset_at = std::nullopt) {
        CachedAdditionalSnapshot cached;
        cached.snapshot.fetched_at = clock_.now_ms();
        if (reset_at) {
            cached.snapshot.metrics.push_back(Metric{.label = "Session",
                                                     .used_percent = 1,
                                                     .reset_at = *reset_at,
                                                     .period_minutes = std::nullopt});
        }
        cached.started_at = clock_.now_instant();
        cached.expires_at = clock_.now_instant() + kAdditionalResultLifetime;
        cached.fingerprint = fingerprint_;
        return cached;
    }
    bool fresh(const CachedAdditionalSnapshot& cached,
               std::optional<Clock::Instant> since = std::nullopt) const {
        return cached_snapshot_is_fresh(cached, fingerprint_, since, clock_);
    }

    FakeClock clock_;
    Fingerprint fingerprint_ = fingerprint_credential("sk-1", std::nullopt);
};

TEST_F(Freshness, LifetimeOnBothClocks) {
    const auto cached = entry();
    EXPECT_TRUE(fresh(cached));
    clock_.advance(200s);
    EXPECT_TRUE(fresh(cached));
    // The steps add up: 200 s + 89.999 s = 289.999 s is still fresh, and one more millisecond
    // reaches the limit, which is itself too late.
    clock_.advance(89'999ms);
    EXPECT_TRUE(fresh(cached));
    clock_.advance(1ms);
    EXPECT_FALSE(fresh(cached)); // 290 s on the monotonic clock
}

TEST_F(Freshness, WallClockJumpsRetireAnEntry) {
    const auto cached = entry();
    // Ten minutes asleep: the monotonic clock stood still, the wall clock did not.
    clock_.set_ms(clock_.now_ms() + 300'000);
    // The wall clock has its own, wider limit: an age of exactly 300,000 ms passes and 300,001 ms
    // does not.
    EXPECT_TRUE(fresh(cached));
    clock_.set_ms(clock_.now_ms() + 1);
    EXPECT_FALSE(fresh(cached));
    // The wall clock set back before the data.
    clock_.set_ms(cached.snapshot.fetched_at - 1);
    // An age of -1 ms can't be trusted as small, so the entry is dropped.
    EXPECT_FALSE(fresh(cached));
}

TEST_F(Freshness, CredentialSinceAndResets) {
    const auto cached = entry();
    EXPECT_FALSE(cached_snapshot_is_fresh(cached, fingerprint_credential("sk-2", std::nullopt),
                                          std::nullopt, clock_));
    // An entry begun exactly at the requested instant counts as new enough; one begun a
    // millisecond before it does not.
    EXPECT_TRUE(fresh(cached, cached.started_at));
    EXPECT_FALSE(fresh(cached, cached.started_at + 1ms));

    const auto resetting = entry(clock_.now_ms() + 1'000);
    EXPECT_TRUE(fresh(resetting));
    clock_.advance(1s);
    // The lifetime has barely begun, but the metric's reset time has been reached, so its
    // percentage no longer holds.
    EXPECT_FALSE(fresh(resetting));
}

} // namespace
} // namespace tessaline
