#pragma once

// The command glue of refresh_provider: the body runs as a task (it blocks on sign-in reads, the
// network and the Codex CLI) and answers with the reading, or rejects with the provider error
// record itself; either way the caller's page is woken shortly after.

#include "providers/service.h"
#include "shell/dispatcher.h"
#include "shell/usage_wake.h"

namespace tessaline::shell {

// Fills the refresh_provider body. `service` and `usage_wake` must outlive the dispatcher.
void register_refresh_provider_command(CommandBodies& bodies, ProviderService& service,
                                       UsageWake& usage_wake);

// Resolves with the reading, or rejects with the provider error record: the answer of every
// command that reads a built-in provider.
void settle_refresh_result(Reply& reply, const RefreshResult& result);

} // namespace tessaline::shell
