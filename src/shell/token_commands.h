#pragma once

// The command glue of the account-token commands: connect_account_token,
// forget_account_token, unlock_saved_connection and saved_connection_matches. Each body runs
// as a task (they block on the secret store, the network, the Codex CLI and the page's
// confirmation) and answers the way the page expects: a connection's reading, or its provider
// error record as the rejection value; null, a boolean, or the user's text.

#include "providers/tokens/token_connection.h"
#include "shell/dispatcher.h"

namespace tessaline::shell {

struct AccountTokenCommandState {
    ProviderService& core;
    TokenCommandServices& tokens;
    // The additional providers' key locks, keyed by catalog id: a generation check of an
    // "external-" connection waits for that provider's changes.
    KeyLocks& additional_key_locks;
};

// Fills the four bodies. `state` must outlive the dispatcher.
void register_account_token_commands(CommandBodies& bodies, const AccountTokenCommandState& state);

} // namespace tessaline::shell
