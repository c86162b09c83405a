#pragma once

// The account-token store: one secret-store item per saved connection, under the service
// kAccountTokenService, named by the connection id and holding the StoredToken record. Every
// operation blocks (D-Bus, possibly a desktop prompt) and runs on a command's worker, never on
// the main thread. No operation logs, prints or puts a credential into a message.

#include "platform/secret_store.h"
#include "providers/failure_text.h"
#include "providers/snapshot.h"
#include "providers/tokens/account_token.h"
#include "providers/tokens/stored_token.h"
#include "support/page_text.h"
#include "support/platform_texts.h"

#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline {

// The service (on Linux the schema name) of our items; a new record format gets a new suffix.
inline constexpr std::string_view kAccountTokenService = "app.tessaline.desktop.account-tokens-v1";
// A record is a few hundred bytes; anything far larger is not one of ours.
inline constexpr std::size_t kMaxSavedTokenBytes = 65'536;

// The texts callers recognise by their wording: the generation check reads a missing item as
// "not saved", and the page translates all of them by their exact English text.
inline const FailureText kNoSavedTokenMessage{
    page_text("No saved token. Add a connection in Connections."), FailureKind::Other};
inline const FailureText kSavedConnectionLockedMessage{
    page_text("Saved connection is locked. Open Connections and choose Unlock saved connection."),
    FailureKind::Other};
inline const FailureText kKeychainBrokenMessage{platform_text::keyring_unavailable,
                                                FailureKind::Other};
inline const FailureText kSavedTokenUnreadableMessage{
    page_text("Saved token could not be opened. Replace it in Connections."), FailureKind::Other};
inline const FailureText kClaudeTokensUnsupportedMessage{
    page_text("Claude subscription tokens are not supported."), FailureKind::SignIn};

class KeychainGuard;

// The store with the one lock that every access of it takes. The process makes one at set-up;
// saves, removals, silent reads and the unlock read (which may wait for the user's answer to
// the desktop's prompt) all queue on its lock. When an operation fails unexpectedly while
// holding the lock, the lock is broken for the rest of the run and every later access answers
// kKeychainBrokenMessage.
class AccountTokenStore {
public:
    explicit AccountTokenStore(std::shared_ptr<platform::SecretStore> secrets)
        : secrets_(std::move(secrets)) {}
    AccountTokenStore(const AccountTokenStore&) = delete;
    AccountTokenStore& operator=(const AccountTokenStore&) = delete;

private:
    friend class KeychainGuard;
    friend std::expected<KeychainGuard, std::string> lock_keychain(AccountTokenStore& store);

    std::shared_ptr<platform::SecretStore> secrets_;
    std::mutex mutex_;
    bool broken_ = false; // guarded by mutex_
};

// Holding the store's lock. Dropping it releases the lock; dropping it while an exception
// unwinds breaks the lock for good.
class [[nodiscard]] KeychainGuard {
public:
    KeychainGuard(KeychainGuard&& other) noexcept;
    KeychainGuard(const KeychainGuard&) = delete;
    KeychainGuard& operator=(const KeychainGuard&) = delete;
    KeychainGuard& operator=(KeychainGuard&&) = delete;
    ~KeychainGuard();

    platform::SecretStore& secrets() const { return *store_->secrets_; }

private:
    friend std::expected<KeychainGuard, std::string> lock_keychain(AccountTokenStore& store);
    KeychainGuard(AccountTokenStore& store, std::unique_lock<std::mutex> hold);

    AccountTokenStore* store_;
    std::unique_lock<std::mutex> hold_;
    int exceptions_at_start_;
};

// Waits for the store's lock; fails only with kKeychainBrokenMessage.
std::expected<KeychainGuard, std::string> lock_keychain(AccountTokenStore& store);

// The item's bytes (1 to kMaxSavedTokenBytes), read while holding the lock. `prompt` says
// whether the desktop may ask the user to unlock; only the unlock command allows it.
std::expected<std::string, std::string> find_account_token_item(const KeychainGuard& held,
                                                                std::string_view account,
                                                                platform::SecretPrompt prompt);

// The item's bytes, read without any prompt: a locked store answers
// kSavedConnectionLockedMessage.
std::expected<std::string, std::string> read_saved_account_token(AccountTokenStore& store,
                                                                 std::string_view account);

// Adds the item or replaces its bytes. The desktop may ask the user to unlock.
std::expected<void, std::string>
save_keychain_token(AccountTokenStore& store, std::string_view account, std::string_view data);

// Deletes the item; an item that does not exist counts as removed.
std::expected<void, std::string> remove_keychain_token(AccountTokenStore& store,
                                                       std::string_view account);

// The record saved under `account`, read without a prompt: the read's error text, or
// kSavedTokenUnreadableMessage when the item holds no readable record. Callers check that the
// record's provider is the connection they asked for.
std::expected<StoredToken, std::string> read_stored_token(AccountTokenStore& store,
                                                          std::string_view account);

// The connection id ("codex" or "cursor") of a built-in provider's account token; Claude has
// none.
std::optional<std::string_view> account_token_connection_id(CoreProvider kind);

// The provider hook of token-mode refreshes: the saved token of "codex" or "cursor", read
// without a prompt, checked to belong to that connection and validated as when it was pasted.
std::expected<AccountToken, std::string> load_checked_account_token(AccountTokenStore& store,
                                                                    CoreProvider kind);

// Saves the token of "codex" or "cursor" with the page's generation tag.
std::expected<void, std::string> store_account_token(AccountTokenStore& store, CoreProvider kind,
                                                     const AccountToken& token,
                                                     const std::optional<std::string>& generation);

} // namespace tessaline
