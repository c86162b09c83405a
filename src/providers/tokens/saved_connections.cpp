/*
 * Checks saved-connection ids, unlocks their stored tokens and tells whether a given generation
 * tag is still the stored one. An id first passes parse_connection_id, whose result names the item
 * to look up in the token store. saved_connection_matches puts two steps before that: it checks
 * the tag's form and takes the connection's key lock, which it holds during the read. Failures
 * come back as texts, and the two functions with a catch-all also turn exceptions from the store
 * work into a fixed text.
 */
#include "providers/tokens/saved_connections.h"
#include "providers/failure_text.h"
#include "support/page_text.h"

#include "providers/catalog/catalog.h"
#include "providers/pending_changes.h"
#include "support/platform_texts.h"

#include <algorithm>
#include <memory>

namespace tessaline {

namespace {

// What follows the prefix is the catalog id: "external-grok" stands for "grok".
constexpr std::string_view kExternalPrefix = "external-";

// fail copies only the text of these constants, so the error a caller receives is a plain string
// without the kind.
const FailureText kUnknownConnectionMessage{page_text("Unknown saved connection."),
                                            FailureKind::Other};
const FailureText kUnderReviewMessage{
    page_text("This provider's read-only integration is still under review."), FailureKind::Other};
const FailureText kNoSavedCredentialMessage{
    page_text("This connection does not use a saved credential."), FailureKind::Other};
const FailureText kUnlockIncompleteMessage{platform_text::keyring_access_incomplete,
                                           FailureKind::Other};
const FailureText kGenerationReadIncompleteMessage{
    page_text("The saved account token could not be read."), FailureKind::Other};
const FailureText kOtherConnectionMessage{
    page_text("Saved credential belongs to another provider."), FailureKind::Other};

std::unexpected<std::string> fail(std::string_view text) {
    return std::unexpected(std::string(text));
}

// Plain ASCII ranges keep the answer independent of the locale; capitals and underscores are
// refused.
bool is_catalog_id_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// The catalog entry of `id` when the provider can be connected at all.
std::expected<std::reference_wrapper<const ProviderSpec>, std::string>
ready_catalog_entry(std::string_view id) {
    auto spec = find_provider_spec(id);
    // An unknown id falls through with the catalog's own error, so only a known provider that is
    // not ready gets the review message.
    if (spec && spec->get().state != "ready") {
        return fail(kUnderReviewMessage);
    }
    return spec;
}

// The key lock that serialises changes of the connection.
std::expected<std::shared_ptr<KeyLock>, std::string>
connection_key_lock(ProviderService& core, KeyLocks& additional_key_locks,
                    std::string_view connection_id) {
    // The built-in providers use the service's own lock table and the others a separate one. A
    // provider added to this list must have a token key, because the result is dereferenced
    // directly.
    for (CoreProvider provider : {CoreProvider::Codex, CoreProvider::Cursor}) {
        if (connection_id == account_token_connection_id(provider)) {
            return get_key_lock(core.key_locks, *token_provider_key(provider));
        }
    }
    if (!connection_id.starts_with(kExternalPrefix)) {
        return fail(kUnknownConnectionMessage);
    }
    const std::string_view id = connection_id.substr(kExternalPrefix.size());
    // Only readiness is tested here. A ready provider whose source is not "api" still gets a lock
    // and is refused later by parse_connection_id.
    if (auto spec = ready_catalog_entry(id); !spec) {
        return std::unexpected(std::move(spec.error()));
    }
    return get_key_lock(additional_key_locks, id);
}

} // namespace

// The order of the checks decides the message: prefix first, then catalog entry and state, then
// source, then the form of the id.
std::expected<std::string, std::string> parse_connection_id(std::string_view text) {
    if (text == "codex" || text == "cursor") {
        return std::string(text);
    }
    if (!text.starts_with(kExternalPrefix)) {
        return fail(kUnknownConnectionMessage);
    }
    const std::string_view id = text.substr(kExternalPrefix.size());
    auto spec = ready_catalog_entry(id);
    if (!spec) {
        return std::unexpected(std::move(spec.error()));
    }
    if (spec->get().source != "api") {
        return fail(kNoSavedCredentialMessage);
    }
    // The catalog's own ids always pass; the check keeps the item names within the form the
    // secret store has always held, whatever a catalog says.
    if (id.size() > max_catalog_id_length || !std::ranges::all_of(id, is_catalog_id_character)) {
        return fail(unknown_additional_provider_message);
    }
    // The whole text is returned, prefix included, because it serves as the account name in the
    // token store and is compared with the provider a record names.
    return std::string(text);
}

std::expected<void, std::string> read_connection_with_prompt(AccountTokenStore& tokens,
                                                             std::string_view connection_id) {
    // Parsing comes before the keychain is locked, so a bad id neither waits nor brings up a
    // prompt.
    auto account = parse_connection_id(connection_id);
    if (!account) {
        return std::unexpected(std::move(account.error()));
    }
    auto held = lock_keychain(tokens);
    if (!held) {
        return std::unexpected(std::move(held.error()));
    }
    // The item itself is dropped, as only the success of the read matters. `held` has to stay in
    // scope until the lookup is done.
    auto item = find_account_token_item(*held, *account, platform::SecretPrompt::allowed);
    if (!item) {
        return std::unexpected(std::move(item.error()));
    }
    return {};
}

std::expected<void, std::string> unlock_saved_connection(AccountTokenStore& tokens,
                                                         std::string_view connection_id) {
    try {
        return read_connection_with_prompt(tokens, connection_id);
    } catch (...) {
        // Catches everything so that callers only have to handle the returned error.
        return fail(kUnlockIncompleteMessage);
    }
}

std::expected<bool, std::string> stored_generation_matches(AccountTokenStore& tokens,
                                                           std::string_view connection_id,
                                                           std::string_view generation) {
    auto account = parse_connection_id(connection_id);
    if (!account) {
        return std::unexpected(std::move(account.error()));
    }
    auto record = read_stored_token(tokens, *account);
    if (!record) {
        // A missing token is an answer, not a failure: nothing stored cannot match the tag. The
        // case is recognised by its text, so read_stored_token must keep returning exactly this
        // message.
        if (record.error() == kNoSavedTokenMessage) {
            return false;
        }
        return std::unexpected(std::move(record.error()));
    }
    // A record names its own provider. One found under "codex" that says "cursor" is refused
    // before its generation is compared, so a matching tag cannot hide the mix-up.
    if (record->provider != *account) {
        return fail(kOtherConnectionMessage);
    }
    return record->generation == generation;
}

std::expected<bool, std::string> saved_connection_matches(ProviderService& core,
                                                          KeyLocks& additional_key_locks,
                                                          AccountTokenStore& tokens,
                                                          std::string_view connection_id,
                                                          std::string_view generation) {
    // A malformed tag is turned away before the lock is looked up, so it never waits behind
    // another change of the connection.
    if (!is_generation_tag(generation)) {
        return fail(kConnectionSettingsUnavailable);
    }
    auto lock = connection_key_lock(core, additional_key_locks, connection_id);
    if (!lock) {
        return std::unexpected(std::move(lock.error()));
    }
    // The result is named so that it lives until the return. The stored record is thus read while
    // changes that take the same key lock are kept out.
    auto connection = await_async_lock(std::move(*lock));
    // The catch covers only the read; an exception from finding or awaiting the lock passes to the
    // caller.
    try {
        return stored_generation_matches(tokens, connection_id, generation);
    } catch (...) {
        return fail(kGenerationReadIncompleteMessage);
    }
}

} // namespace tessaline
