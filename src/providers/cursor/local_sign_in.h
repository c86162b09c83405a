#pragma once

// The access token the Cursor editor keeps for its signed-in user. Cursor stores it in its state
// database, as plain text or sealed with Electron's safe storage; for the default profile folder
// a secret-store item "cursor-access-token" (Cursor's command-line sign-in) is the second source.
// The token is only ever held in memory, and no error text carries it, the safe-storage password
// or the key derived from it.

#include "platform/safe_storage.h"
#include "providers/failure_text.h"
#include "providers/keychain_read.h"
#include "support/page_text.h"

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tessaline {

// Cursor's state database inside a profile folder.
inline constexpr std::string_view cursor_state_database = "User/globalStorage/state.vscdb";

// The texts of a local sign-in that cannot be used. The page translates them by their exact
// wording, so they stay as they are everywhere.
inline const FailureText kCursorNotSignedIn{
    page_text("Sign in to Cursor on this device, then try again."), FailureKind::SignIn};
inline const FailureText kCursorSignInNotOpened{
    page_text(
        "Cursor's local sign-in could not be opened. Close and reopen Cursor, then try again."),
    FailureKind::SignIn};
inline const FailureText kCursorSignInDatabaseUnavailable{
    page_text("Cursor's sign-in database is unavailable."), FailureKind::SignIn};
inline const FailureText kCursorSealedSignInMalformed{
    page_text("Cursor's encrypted sign-in is malformed. Sign in again in Cursor."),
    FailureKind::SignIn};
inline const FailureText kCursorSealedSignInVersion{
    page_text("Cursor's encrypted sign-in version is not supported."), FailureKind::SignIn};
inline const FailureText kCursorSignInKeyFailed{
    page_text("Cursor's sign-in key could not be derived."), FailureKind::SignIn};
inline const FailureText kCursorPlainSignInUnsupported{
    page_text("Cursor's decrypted sign-in is not supported."), FailureKind::SignIn};
inline const FailureText kCursorTokenUnsupported{
    page_text("Cursor returned an unsupported sign-in. Sign in "
              "again in Cursor or connect an account access token."),
    FailureKind::SignIn};
inline const FailureText kCursorSignInLocked{platform_text::cursor_sign_in_locked,
                                             FailureKind::SignIn};

// The provider hook: the profile folder's access token, or a user text that says what is
// missing. `default_profile` says that the refresh named no folder, which alone allows the
// secret-store item as a second source. `read_password` reads the secret-store items.
std::expected<std::string, std::string>
read_cursor_local_token(const std::filesystem::path& folder, bool default_profile,
                        const KeychainReader& read_password);

// Cursor's safe-storage password, read without a prompt from the store Electron keeps it in,
// bounded like read_keychain_password and answered with its texts; a locked store answers the
// "could not be unlocked" text. No store (none given) answers the "could not be read" text.
std::expected<std::string, std::string>
read_cursor_safe_storage_password(platform::SafeStoragePasswords* store,
                                  std::chrono::milliseconds time_limit = keychain_read_time_limit);

// The reader the real hook uses: the item "cursor-access-token" through the lookup tool, and the
// safe-storage password "Cursor Safe Storage" from `safe_storage`.
KeychainReader cursor_secret_reader(std::shared_ptr<platform::SafeStoragePasswords> safe_storage);

// One stored value (from the database or the secret-store item) turned into a token: a plain
// token, or "cursor-safe-storage:v1:" and the base64 of a safe-storage sealed token ("v10",
// sealed with Chromium's fixed Linux password, or "v11", sealed with the password of the
// secret-store item "Cursor Safe Storage").
std::expected<std::string, std::string> decode_cursor_sign_in(std::string_view value,
                                                              const KeychainReader& read_password);

// The final check of a token: 1 to 16,384 bytes, no space, control character or DEL (UTF-8
// sequences are allowed), and not still wrapped in the safe-storage prefix.
std::expected<std::string, std::string> check_cursor_token(std::string_view text);

} // namespace tessaline
