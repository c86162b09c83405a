// The Secret Service store against a real gnome-keyring-daemon on a private session bus
// (dbus-run-session), read back with the desktop's own secret-tool. No display is given, so a
// prompt the keyring would show fails at once instead of waiting for a user.

#include "desktop/libsecret_store.h"

#include "additional/connect.h"
#include "additional/service.h"

#include "desktop/private_keyring.h"
#include "providers/tokens/token_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tessaline {
namespace {

using namespace std::chrono_literals;
using platform::SecretPrompt;
using platform::SecretStatus;
using platform::linux_desktop::LibsecretStore;

// One process, one keyring: GLib keeps the session bus connection for the whole process, so
// every step below runs against the same daemon, and locking comes last.
TEST(LibsecretStore, SavesReadsRemovesAndAnswersLockedAgainstGnomeKeyring) {
    if (auto missing = testing::missing_keyring_tool()) {
        GTEST_SKIP() << *missing << " is not installed";
    }
    testing::PrivateKeyring keyring;
    ASSERT_TRUE(keyring.use_for_this_process()) << "the private keyring did not start";

    auto secrets = std::make_shared<LibsecretStore>(std::string(kAccountTokenService));
    EXPECT_EQ(secrets->read("codex", SecretPrompt::never).status, SecretStatus::not_found);

    // A save is found by the desktop's tool under our schema and account; a second save
    // replaces it rather than adding another item.
    ASSERT_EQ(secrets->save("codex", R"({"first":1})"), SecretStatus::ok);
    ASSERT_EQ(secrets->save("codex", R"({"second":2})"), SecretStatus::ok);
    EXPECT_EQ(keyring.lookup("codex"), R"({"second":2})");
    const auto listing =
        keyring.secret_tool({"search", "--all", "xdg:schema", std::string(kAccountTokenService)});
    ASSERT_TRUE(listing);
    EXPECT_EQ(std::count(listing->begin(), listing->end(), '['), 1) << *listing;
    const auto read = secrets->read("codex", SecretPrompt::never);
    EXPECT_EQ(read.status, SecretStatus::ok);
    EXPECT_EQ(read.secret, R"({"second":2})");

    // The token store's record, exactly as written.
    AccountTokenStore tokens(secrets);
    ASSERT_TRUE(store_account_token(tokens, CoreProvider::Cursor, {"cursor-token", std::nullopt},
                                    "0f9c1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5b"));
    EXPECT_EQ(keyring.lookup("cursor"),
              R"({"provider":"cursor","credential":{"access_token":"cursor-token",)"
              R"("account_id":null},"generation":"0f9c1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5b"})");
    EXPECT_EQ(load_checked_account_token(tokens, CoreProvider::Cursor),
              (AccountToken{"cursor-token", std::nullopt}));

    // An additional provider's credential under "external-<id>", read back and removed.
    ASSERT_TRUE(store_provider_credential(tokens, "deepseek", " Bearer sk-ds ", std::nullopt));
    EXPECT_EQ(keyring.lookup("external-deepseek"),
              R"({"provider":"external-deepseek","credential":{"access_token":"sk-ds",)"
              R"("account_id":null}})");
    EXPECT_EQ(read_saved_provider_credential(tokens, "deepseek")->token, "sk-ds");
    ASSERT_TRUE(delete_provider_credential(tokens, "deepseek"));
    EXPECT_EQ(keyring.lookup("external-deepseek"), std::nullopt);
    EXPECT_TRUE(delete_provider_credential(tokens, "deepseek"));
    ASSERT_TRUE(store_provider_credential(tokens, "openrouter", "sk-or", std::nullopt));

    EXPECT_EQ(secrets->remove("codex"), SecretStatus::ok);
    EXPECT_EQ(keyring.lookup("codex"), std::nullopt);
    EXPECT_EQ(secrets->remove("codex"), SecretStatus::not_found);

    // A locked keyring: silent reads say so for saved and missing items alike, and a read that
    // may prompt stays locked when no prompt can be shown.
    ASSERT_TRUE(testing::lock_default_collection());
    EXPECT_EQ(secrets->read("cursor", SecretPrompt::never).status, SecretStatus::locked);
    EXPECT_EQ(secrets->read("codex", SecretPrompt::never).status, SecretStatus::locked);
    EXPECT_EQ(secrets->read("cursor", SecretPrompt::allowed).status, SecretStatus::locked);
    EXPECT_EQ(read_saved_account_token(tokens, "cursor"),
              std::unexpected(std::string(kSavedConnectionLockedMessage)));
    EXPECT_EQ(read_saved_provider_credential(tokens, "openrouter"),
              std::unexpected(std::string(kSavedConnectionLockedMessage)));
}

} // namespace
} // namespace tessaline
