// The account-token store over the in-memory secret store, which stands in for the desktop's
// Secret Service.

#include "providers/tokens/token_store.h"

#include "fixtures/temp_dir.h"
#include "platform/secret_store.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tessaline {
namespace {

using platform::MemorySecretStore;
using platform::SecretPrompt;
using platform::SecretStatus;

// These two texts are written out rather than taken from a constant the tests share with the
// store, so a change of wording there fails the silent-read cases.
constexpr std::string_view kInvalidSize =
    "The saved token has an invalid size. Replace it in Connections.";
constexpr std::string_view kUnreadable =
    "The saved connection could not be read from the keyring. Try again in Connections.";

// Builds the error side of a std::expected, so a whole result can be compared in one expectation.
// The view is copied into a std::string because a string_view does not convert to one implicitly.
std::unexpected<std::string> refused(std::string_view text) {
    return std::unexpected(std::string(text));
}

class TokenStore : public ::testing::Test {
protected:
    // Declared before `store` because members are initialised in declaration order and the store's
    // initialiser reads this pointer. Tests keep using it to plant items and failures behind the
    // token store.
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    AccountTokenStore store{secrets};
};

// Each row puts the secret store into one state and reads through the silent path. The rows fix
// the precedence: a locked store is reported as locked whether or not the item exists, and a
// failing service hides an item that is there.
TEST_F(TokenStore, SilentReadsMapTheSecretStoreAnswers) {
    struct Case {
        const char* name;
        // No value means nothing is put at all. An empty string is put as an item of zero bytes,
        // which is refused for its size and not reported as absent.
        std::optional<std::string> item;
        bool locked;
        // A status here makes the secret store fail with it; without one it answers from its items
        // and its lock.
        std::optional<SecretStatus> failure;
        std::expected<std::string, std::string> expected;
    };
    // Exactly at the limit. Together with the row that adds one byte it shows that the limit
    // itself is still accepted.
    const std::string largest(kMaxSavedTokenBytes, 'x');
    const Case cases[] = {
        {"an item", "data", false, std::nullopt, "data"},
        {"the largest item", largest, false, std::nullopt, largest},
        {"one byte more", largest + "x", false, std::nullopt, refused(kInvalidSize)},
        {"an empty item", "", false, std::nullopt, refused(kInvalidSize)},
        {"no item", std::nullopt, false, std::nullopt, refused(kNoSavedTokenMessage)},
        {"a locked store", "data", true, std::nullopt, refused(kSavedConnectionLockedMessage)},
        {"a locked store without the item", std::nullopt, true, std::nullopt,
         refused(kSavedConnectionLockedMessage)},
        {"no Secret Service", "data", false, SecretStatus::unavailable, refused(kUnreadable)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each row keeps an item, lock or failure of one row out of the next, and
        // lets the prompt count belong to this read alone.
        auto fresh = std::make_shared<MemorySecretStore>();
        if (c.item) {
            fresh->put("codex", *c.item);
        }
        fresh->set_locked(c.locked);
        fresh->set_failure(c.failure);
        AccountTokenStore tokens(fresh);
        EXPECT_EQ(read_saved_account_token(tokens, "codex"), c.expected);
        // A silent read never shows the desktop's prompt.
        EXPECT_EQ(fresh->prompts_shown(), 0);
    }
}

// Saving twice leaves only the second text, and the last removal succeeds although the item is
// already gone, so a caller need not look before removing.
TEST_F(TokenStore, SavesReplaceAndRemovalsOfMissingItemsSucceed) {
    ASSERT_TRUE(save_keychain_token(store, "cursor", "one"));
    ASSERT_TRUE(save_keychain_token(store, "cursor", "two"));
    // Read from the secret store directly, so the check does not depend on the token store's own
    // reading.
    EXPECT_EQ(secrets->get("cursor"), "two");
    EXPECT_TRUE(remove_keychain_token(store, "cursor"));
    EXPECT_EQ(secrets->get("cursor"), std::nullopt);
    EXPECT_TRUE(remove_keychain_token(store, "cursor"));
}

// Locked and unavailable share one advice for saving and one for removing; a failed write differs
// only on removal. No item is saved under this name, so the removal errors come from the forced
// status, which outranks the success a missing item would give.
TEST_F(TokenStore, WriteFailuresHaveTheirOwnTexts) {
    const struct {
        SecretStatus status;
        std::string_view save_text;
        std::string_view remove_text;
    } cases[] = {
        {SecretStatus::locked,
         "The keyring could not save the token. Allow access if asked, then try again.",
         "The keyring could not remove the token. Allow access if asked, then try again."},
        {SecretStatus::unavailable,
         "The keyring could not save the token. Allow access if asked, then try again.",
         "The keyring could not remove the token. Allow access if asked, then try again."},
        {SecretStatus::write_failed,
         "The keyring could not save the token. Allow access if asked, then try again.",
         "The saved token could not be removed from the keyring."},
    };
    for (const auto& c : cases) {
        // Shown as a number because a scoped enum has no stream output of its own.
        SCOPED_TRACE(static_cast<int>(c.status));
        secrets->set_failure(c.status);
        EXPECT_EQ(save_keychain_token(store, "codex", "x"), refused(c.save_text));
        EXPECT_EQ(remove_keychain_token(store, "codex"), refused(c.remove_text));
    }
}

// A secret store that fails unexpectedly, as a library call that throws would.
class ThrowingSecretStore final : public platform::SecretStore {
public:
    // Only the read throws. Saving and removing would succeed if they were reached, so the
    // refusals expected below can come only from the broken lock.
    platform::SecretRead read(std::string_view, SecretPrompt) override {
        throw std::runtime_error("boom");
    }
    SecretStatus save(std::string_view, std::string_view) override { return SecretStatus::ok; }
    SecretStatus remove(std::string_view) override { return SecretStatus::ok; }
};

// The throwing read has to come first: it leaves while the lock is held, and from then on locking,
// saving, removing and loading on this same token store all answer with the broken-keychain text.
TEST(TokenStoreLock, AFailureWhileHoldingTheLockBreaksItForTheRun) {
    AccountTokenStore tokens(std::make_shared<ThrowingSecretStore>());
    // The exception itself passes through to the caller; the text is what the calls after it get.
    EXPECT_THROW((void)read_saved_account_token(tokens, "codex"), std::runtime_error);
    EXPECT_EQ(lock_keychain(tokens).error(), kKeychainBrokenMessage);
    EXPECT_EQ(save_keychain_token(tokens, "codex", "x"), refused(kKeychainBrokenMessage));
    EXPECT_EQ(remove_keychain_token(tokens, "codex"), refused(kKeychainBrokenMessage));
    EXPECT_EQ(load_checked_account_token(tokens, CoreProvider::Codex),
              refused(kKeychainBrokenMessage));
}

// A load succeeds when the record can be read, names the provider that was asked for and still
// passes the token checks. The rows break these conditions one at a time.
TEST_F(TokenStore, SavedTokensAreCheckedOnLoad) {
    struct Case {
        const char* name;
        std::string record;
        CoreProvider kind;
        std::expected<AccountToken, std::string> expected;
    };
    const Case cases[] = {
        {"a Cursor record", R"({"provider":"cursor","credential":{"access_token":"tok"}})",
         CoreProvider::Cursor, AccountToken{"tok", std::nullopt}},
        {"a Codex record with a null generation",
         R"({"provider":"codex","credential":{"access_token":"tok","account_id":"acct"},)"
         R"("generation":null})",
         CoreProvider::Codex, AccountToken{"tok", "acct"}},
        {"a record of another provider",
         R"({"provider":"cursor","credential":{"access_token":"tok","account_id":"acct"}})",
         CoreProvider::Codex,
         refused("Saved token belongs to another provider. Reconnect in Connections.")},
        {"an unreadable record", R"({"provider":"codex"})", CoreProvider::Codex,
         refused(kSavedTokenUnreadableMessage)},
        {"a record that no longer passes the checks",
         R"({"provider":"codex","credential":{"access_token":"tok"}})", CoreProvider::Codex,
         refused("This Codex token needs a ChatGPT account ID. Enter the account ID with its "
                 "OAuth access token.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The key follows the provider asked for, not the one the record names. That is how the
        // row with the foreign record finds a Cursor record under "codex". Each put replaces the
        // record of an earlier row with the same key.
        secrets->put(c.kind == CoreProvider::Codex ? "codex" : "cursor", c.record);
        EXPECT_EQ(load_checked_account_token(store, c.kind), c.expected);
    }
    // Nothing was saved for Claude, yet the answer is that such tokens are unsupported, not that
    // no token is saved.
    EXPECT_EQ(load_checked_account_token(store, CoreProvider::Claude),
              refused(kClaudeTokensUnsupportedMessage));
}

TEST_F(TokenStore, StoresTheRecordUnderTheProvidersAccount) {
    ASSERT_TRUE(store_account_token(store, CoreProvider::Codex, {"tok", "acct"},
                                    "0f9c1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5b"));
    // Compared as text, so the member order and the lack of white space are checked along with the
    // values.
    EXPECT_EQ(secrets->get("codex"),
              R"({"provider":"codex","credential":{"access_token":"tok","account_id":"acct"},)"
              R"("generation":"0f9c1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5b"})");
    EXPECT_EQ(store_account_token(store, CoreProvider::Claude, {"tok", std::nullopt}, std::nullopt),
              refused(kClaudeTokensUnsupportedMessage));
}

// The JSON file that stands in for the Secret Service when a whole program runs in a test.
TEST(FileSecretStore, KeepsItemsAndALockedStateInItsFile) {
    testing::TempDir dir;
    const auto path = dir / "secrets.json";
    platform::FileSecretStore file(path);
    // No file has been written yet, and that reads as an absent item, not as an unavailable store.
    EXPECT_EQ(file.read("codex", SecretPrompt::never).status, SecretStatus::not_found);
    ASSERT_EQ(file.save("codex", "data"), SecretStatus::ok);
    EXPECT_EQ(testing::read_file(path), R"({"items":{"codex":"data"},"locked":false})");

    // Rewritten behind the open object, which must notice the change on its next read. The members
    // stand in another order than a save writes them.
    dir.write("secrets.json", R"({"locked":true,"items":{"codex":"data"}})");
    EXPECT_EQ(file.read("codex", SecretPrompt::never).status, SecretStatus::locked);
    // A read that may prompt stands for the user allowing access.
    const auto unlocked = file.read("codex", SecretPrompt::allowed);
    EXPECT_EQ(unlocked.status, SecretStatus::ok);
    EXPECT_EQ(unlocked.secret, "data");
    // The silent read that was refused before now succeeds: the allowed read lifted the lock for
    // later reads too.
    EXPECT_EQ(file.read("codex", SecretPrompt::never).status, SecretStatus::ok);

    EXPECT_EQ(file.remove("codex"), SecretStatus::ok);
    // At this level a second removal reports not_found, while remove_keychain_token counts a
    // missing item as success.
    EXPECT_EQ(file.remove("codex"), SecretStatus::not_found);

    // A number where a text belongs makes the store answer unavailable, so damaged content is not
    // mistaken for an absent item.
    dir.write("secrets.json", R"({"items":{"codex":1}})");
    EXPECT_EQ(file.read("codex", SecretPrompt::never).status, SecretStatus::unavailable);
}

} // namespace
} // namespace tessaline
