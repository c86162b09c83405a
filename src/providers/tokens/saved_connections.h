#pragma once

// The commands that look at a saved connection without changing it: unlocking the secret store
// for it (the one read that may show the desktop's prompt) and asking whether the credential
// saved now is the one the page recorded. They serve the built-in token connections ("codex",
// "cursor") and the additional providers' "external-<catalog id>" connections alike.

#include "providers/keys.h"
#include "providers/service.h"
#include "providers/tokens/token_store.h"

#include <expected>
#include <string>
#include <string_view>

namespace tessaline {

// The secret-store account of a connection id: "codex", "cursor", or "external-" followed by
// the id of a ready catalog provider that reads an HTTP API. The error is the user's text.
std::expected<std::string, std::string> parse_connection_id(std::string_view text);

// The blocking step of unlock_saved_connection: reads the connection's item with the desktop's
// unlock prompt allowed, holding the store's lock (every other access of the store waits for
// the user's answer), and discards what it read.
std::expected<void, std::string> read_connection_with_prompt(AccountTokenStore& tokens,
                                                             std::string_view connection_id);

// The command unlock_saved_connection: lets the user unlock the secret store for a saved
// connection, so that later silent reads succeed. Changes nothing of ours.
std::expected<void, std::string> unlock_saved_connection(AccountTokenStore& tokens,
                                                         std::string_view connection_id);

// The blocking step of saved_connection_matches: whether the connection's saved record carries
// exactly `generation` (byte for byte); false when nothing is saved. Never prompts.
std::expected<bool, std::string> stored_generation_matches(AccountTokenStore& tokens,
                                                           std::string_view connection_id,
                                                           std::string_view generation);

// The command saved_connection_matches, under the connection's key lock: the core's for
// "codex" and "cursor", the additional providers' (`additional_key_locks`, keyed by catalog id)
// for "external-" connections, so it never reads in the middle of a change of the connection.
std::expected<bool, std::string> saved_connection_matches(ProviderService& core,
                                                          KeyLocks& additional_key_locks,
                                                          AccountTokenStore& tokens,
                                                          std::string_view connection_id,
                                                          std::string_view generation);

} // namespace tessaline
