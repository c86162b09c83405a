// Unlocking and generation checks of saved connections over the in-memory secret store.

#include "providers/tokens/saved_connections.h"

#include "platform/secret_store.h"

#include <gtest/gtest.h>

namespace tessaline {
namespace {

using platform::MemorySecretStore;

constexpr std::string_view kUnknownConnection = "Unknown saved connection.";
constexpr std::string_view kUnderReview =
    "This provider's read-only integration is still under review.";
constexpr std::string_view kNoCredential = "This connection does not use a saved credential.";
constexpr std::string_view kUnknownProvider = "Unknown additional provider";
// A string of 36 characters, and not a view, because the cases below build variants of it with
// substr and +.
const std::string kGeneration = "0f9c1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5b";

// The unexpected value converts to an expected of either value type, so the string results of the
// id test and the bool results of the generation test share this helper.
std::unexpected<std::string> refused(std::string_view text) {
    return std::unexpected(std::string(text));
}

// Builds the saved JSON by hand. Nothing is escaped, so provider and generation must not contain
// quotes or backslashes. Without a generation the member is still written, as null:
// record("cursor", nullopt) ends in "generation":null}.
std::string record(std::string_view provider, std::optional<std::string> generation) {
    return R"({"provider":")" + std::string(provider) +
           R"(","credential":{"access_token":"tok"}, "generation":)" +
           (generation ? "\"" + *generation + "\"" : std::string("null")) + "}";
}

// Accepted ids come back unchanged and the match is case-sensitive, so "Codex" is refused. The
// prefix with its hyphen decides which refusal applies: "external" is an unknown connection, while
// "external-" counts as a provider name that the catalog does not have.
TEST(ParseConnectionId, AcceptsTheBuiltInTokensAndReadyApiProviders) {
    const std::pair<std::string, std::expected<std::string, std::string>> cases[] = {
        {"codex", "codex"},
        {"cursor", "cursor"},
        {"external-grok", "external-grok"},
        {"Codex", refused(kUnknownConnection)},
        {"claude", refused(kUnknownConnection)},
        {"external", refused(kUnknownConnection)},
        {"", refused(kUnknownConnection)},
        {"external-duckai", refused(kUnderReview)},
        {"external-kiro", refused(kNoCredential)},  // a local source
        {"external-qoder", refused(kNoCredential)}, // a command-line source
        {"external-not-in-catalog", refused(kUnknownProvider)},
        {"external-", refused(kUnknownProvider)},
        {"external-" + std::string(49, 'a'), refused(kUnknownProvider)},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_connection_id(text), expected);
    }
}

class SavedConnections : public ::testing::Test {
protected:
    // Declared before the token store, which is built from it. Sharing the pointer lets a test
    // plant raw records, lock the store or count prompts behind the token store's back.
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    AccountTokenStore tokens{secrets};
    ProviderService core{*build_provider_http_client(), ProviderHooks{}, Cooldowns{}, Snapshots{}};
    KeyLocks additional_key_locks;

    // Passes the fixture's service, locks and token store, so that a case consists of an id and a
    // generation.
    std::expected<bool, std::string> matches(std::string_view id, std::string_view generation) {
        return saved_connection_matches(core, additional_key_locks, tokens, id, generation);
    }
};

// The prompt count runs on through the whole test: 0 while the store is open, 1 after a prompt
// that fails to unlock it, 2 after one that succeeds, and still 2 after an id that is refused.
TEST_F(SavedConnections, UnlockingAsksTheDesktopOnlyWhenTheStoreIsLocked) {
    // An unlocked store without the item: refused, and no prompt.
    EXPECT_EQ(unlock_saved_connection(tokens, "cursor"), refused(kNoSavedTokenMessage));
    EXPECT_EQ(secrets->prompts_shown(), 0);

    secrets->put("cursor", record("cursor", std::nullopt));
    secrets->set_locked(true);
    // The prompt is shown but leaves the store locked, as when the user dismisses it.
    secrets->set_unlock_on_prompt(false);
    EXPECT_EQ(unlock_saved_connection(tokens, "cursor"), refused(kSavedConnectionLockedMessage));
    EXPECT_EQ(secrets->prompts_shown(), 1);

    secrets->set_unlock_on_prompt(true);
    EXPECT_TRUE(unlock_saved_connection(tokens, "cursor"));
    EXPECT_EQ(secrets->prompts_shown(), 2);
    // Later silent reads get through.
    EXPECT_TRUE(read_saved_account_token(tokens, "cursor"));

    // An id that is no connection gets the id message, not the one for a missing token.
    EXPECT_EQ(unlock_saved_connection(tokens, "claude"), refused(kUnknownConnection));
    EXPECT_EQ(secrets->prompts_shown(), 2);
}

// A result of false means that the question was valid but the tag is not the recorded one; an
// error means that the question itself was refused.
TEST_F(SavedConnections, GenerationChecks) {
    // The same tag as kGeneration in capitals. It has a valid shape, so a mismatch with the
    // lower-case record shows that tags are compared character by character.
    const std::string upper = "0F9C1A2B-3C4D-4E5F-8A9B-0C1D2E3F4A5B";
    secrets->put("codex", record("codex", kGeneration));
    secrets->put("cursor", record("cursor", std::nullopt));
    secrets->put("external-grok", record("external-grok", upper));
    // Thirty-six hyphens pass the shape check and reach the comparison, giving false, whereas 35
    // or 37 characters give an error. A missing generation in the record is also false, not an
    // error.
    const struct {
        const char* name;
        std::string id;
        std::string generation;
        std::expected<bool, std::string> expected;
    } cases[] = {
        {"the recorded generation", "codex", kGeneration, true},
        {"another generation", "codex", std::string(36, '-'), false},
        {"case counts", "codex", upper, false},
        {"an upper-case generation matches its own case", "external-grok", upper, true},
        {"a record without a generation", "cursor", kGeneration, false},
        {"a connection never saved", "external-grok", kGeneration, false},
        {"35 characters", "codex", kGeneration.substr(1),
         refused("connection_settings_unavailable")},
        {"37 characters", "codex", kGeneration + "0", refused("connection_settings_unavailable")},
        {"not a connection", "claude", kGeneration, refused(kUnknownConnection)},
        {"a provider under review", "external-duckai", kGeneration, refused(kUnderReview)},
        {"a local source passes the lock choice, not the id check", "external-kiro", kGeneration,
         refused(kNoCredential)},
        {"not in the catalog", "external-nope", kGeneration, refused(kUnknownProvider)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matches(c.id, c.generation), c.expected);
    }
    // Generation checks read silently; unlike unlocking, they must not bring up a desktop prompt.
    EXPECT_EQ(secrets->prompts_shown(), 0);
}

TEST_F(SavedConnections, GenerationChecksReportUnusableRecords) {
    // The record is stored under "codex" but names "cursor" inside. The provider in the record has
    // to agree with the key, even though the generation matches.
    secrets->put("codex", record("cursor", kGeneration));
    EXPECT_EQ(matches("codex", kGeneration),
              refused("Saved credential belongs to another provider."));
    secrets->put("codex", "not json");
    EXPECT_EQ(matches("codex", kGeneration), refused(kSavedTokenUnreadableMessage));
    // The unreadable record is still there, but a locked store is reported first because its
    // content cannot be read.
    secrets->set_locked(true);
    EXPECT_EQ(matches("codex", kGeneration), refused(kSavedConnectionLockedMessage));
    EXPECT_EQ(secrets->prompts_shown(), 0);
    // A malformed generation is refused before the store is asked at all.
    secrets->set_failure(platform::SecretStatus::unavailable);
    EXPECT_EQ(matches("codex", "short"), refused("connection_settings_unavailable"));
}

} // namespace
} // namespace tessaline
