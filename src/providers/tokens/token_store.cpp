/*
 * Reads, saves and removes account tokens in the secret store, with one mutex serialising the
 * accesses. An operation first takes a guard from lock_keychain, reaches the secrets through it,
 * and turns the store's status into a fixed user text. The record functions sit on top: a load
 * goes from connection id to item bytes, parsed record, provider check and validation, and a save
 * takes the shorter way back. The mutex is not recursive, so code that already holds a guard must
 * call find_account_token_item and not the functions that lock for themselves.
 */
#include "providers/tokens/token_store.h"
#include "providers/failure_text.h"
#include "support/page_text.h"

#include <exception>

namespace tessaline {

namespace {

using platform::SecretPrompt;
using platform::SecretStatus;

const FailureText kInvalidSizeMessage{
    page_text("The saved token has an invalid size. Replace it in Connections."),
    FailureKind::Other};
const FailureText kUnreadableItemMessage{platform_text::saved_connection_unreadable,
                                         FailureKind::Other};
const FailureText kSaveFailedMessage{platform_text::keyring_save_failed, FailureKind::Other};
const FailureText kDeleteFailedMessage{platform_text::saved_token_not_removed, FailureKind::Other};
const FailureText kRemoveRefusedMessage{platform_text::keyring_remove_failed, FailureKind::Other};
const FailureText kOtherProviderMessage{
    page_text("Saved token belongs to another provider. Reconnect in Connections."),
    FailureKind::Other};
const FailureText kNotSecuredMessage{page_text("Account token could not be secured."),
                                     FailureKind::Other};

std::unexpected<std::string> fail(std::string_view text) {
    return std::unexpected(std::string(text));
}

} // namespace

// Notes how many exceptions are already in flight, so that a guard made during an unwinding does
// not take that older exception for a failure of its own.
KeychainGuard::KeychainGuard(AccountTokenStore& store, std::unique_lock<std::mutex> hold)
    : store_(&store), hold_(std::move(hold)), exceptions_at_start_(std::uncaught_exceptions()) {}

// The moved-from lock owns nothing, so the emptied guard's destructor neither unlocks the mutex
// nor marks the store broken.
KeychainGuard::KeychainGuard(KeychainGuard&& other) noexcept
    : store_(other.store_), hold_(std::move(other.hold_)),
      exceptions_at_start_(other.exceptions_at_start_) {}

KeychainGuard::~KeychainGuard() {
    // The body runs before hold_ is destroyed, so broken_ is written while the mutex is still
    // held. A count of 0 at the start and 1 here means an exception is leaving the guard's scope;
    // an ordinary error return leaves both counts equal and the store usable.
    if (hold_.owns_lock() && std::uncaught_exceptions() > exceptions_at_start_) {
        store_->broken_ = true;
    }
}

std::expected<KeychainGuard, std::string> lock_keychain(AccountTokenStore& store) {
    std::unique_lock hold(store.mutex_);
    // Tested only once the lock is held, so a thread that was queued while the holder failed is
    // turned away too.
    if (store.broken_) {
        return fail(kKeychainBrokenMessage);
    }
    return KeychainGuard(store, std::move(hold));
}

std::expected<std::string, std::string>
find_account_token_item(const KeychainGuard& held, std::string_view account, SecretPrompt prompt) {
    auto read = held.secrets().read(account, prompt);
    switch (read.status) {
    case SecretStatus::ok:
        // The limit is inclusive: 65'536 bytes pass and 65'537 are refused. An empty item is
        // refused here as well, before a parser sees it.
        if (read.secret.empty() || read.secret.size() > kMaxSavedTokenBytes) {
            return fail(kInvalidSizeMessage);
        }
        return std::move(read.secret);
    case SecretStatus::locked:
        return fail(kSavedConnectionLockedMessage);
    case SecretStatus::not_found:
        return fail(kNoSavedTokenMessage);
    case SecretStatus::unavailable:
    case SecretStatus::write_failed:
        break;
    }
    return fail(kUnreadableItemMessage);
}

std::expected<std::string, std::string> read_saved_account_token(AccountTokenStore& store,
                                                                 std::string_view account) {
    auto held = lock_keychain(store);
    if (!held) {
        return std::unexpected(std::move(held.error()));
    }
    return find_account_token_item(*held, account, SecretPrompt::never);
}

std::expected<void, std::string>
save_keychain_token(AccountTokenStore& store, std::string_view account, std::string_view data) {
    auto held = lock_keychain(store);
    if (!held) {
        return std::unexpected(std::move(held.error()));
    }
    // Any status but ok, a locked store included, ends in the same save text.
    if (held->secrets().save(account, data) != SecretStatus::ok) {
        return fail(kSaveFailedMessage);
    }
    return {};
}

std::expected<void, std::string> remove_keychain_token(AccountTokenStore& store,
                                                       std::string_view account) {
    auto held = lock_keychain(store);
    if (!held) {
        return std::unexpected(std::move(held.error()));
    }
    switch (held->secrets().remove(account)) {
    // A missing item is already the state the caller wants, so removing twice succeeds both times.
    case SecretStatus::ok:
    case SecretStatus::not_found:
        return {};
    case SecretStatus::write_failed:
        return fail(kDeleteFailedMessage);
    case SecretStatus::locked:
    case SecretStatus::unavailable:
        break;
    }
    return fail(kRemoveRefusedMessage);
}

std::expected<StoredToken, std::string> read_stored_token(AccountTokenStore& store,
                                                          std::string_view account) {
    // The store's lock is released when this call returns, so parsing does not hold up other
    // accesses.
    auto data = read_saved_account_token(store, account);
    if (!data) {
        return std::unexpected(std::move(data.error()));
    }
    auto record = parse_stored_token(*data);
    if (!record) {
        return fail(kSavedTokenUnreadableMessage);
    }
    return std::move(*record);
}

// The id is both the item's name and the provider field inside the record, which lets a load
// compare the two.
std::optional<std::string_view> account_token_connection_id(CoreProvider kind) {
    switch (kind) {
    case CoreProvider::Codex:
        return "codex";
    case CoreProvider::Cursor:
        return "cursor";
    case CoreProvider::Claude:
        break;
    }
    return std::nullopt;
}

std::expected<AccountToken, std::string> load_checked_account_token(AccountTokenStore& store,
                                                                    CoreProvider kind) {
    const auto account = account_token_connection_id(kind);
    if (!account) {
        return fail(kClaudeTokensUnsupportedMessage);
    }
    auto record = read_stored_token(store, *account);
    if (!record) {
        return std::unexpected(std::move(record.error()));
    }
    // A record that names "cursor" but lies under the item "codex" is refused before its
    // credential is used.
    if (record->provider != *account) {
        return fail(kOtherProviderMessage);
    }
    const auto& id = record->credential.account_id;
    return validate_account_token(kind, record->credential.access_token,
                                  id ? std::optional<std::string_view>(*id) : std::nullopt);
}

std::expected<void, std::string> store_account_token(AccountTokenStore& store, CoreProvider kind,
                                                     const AccountToken& token,
                                                     const std::optional<std::string>& generation) {
    const auto account = account_token_connection_id(kind);
    if (!account) {
        return fail(kClaudeTokensUnsupportedMessage);
    }
    // When the record cannot be serialised nothing is written, so an item saved earlier stays as
    // it was.
    auto data = serialize_stored_token(StoredToken{std::string(*account), token, generation});
    if (!data) {
        return fail(kNotSecuredMessage);
    }
    return save_keychain_token(store, *account, *data);
}

} // namespace tessaline
