#pragma once

// The command glue of refresh_provider: the body runs as a task (it blocks on sign-in reads, the
// network and the Codex CLI) and answers with the reading, or rejects with the provider error
// record itself.

#include "providers/service.h"
#include "shell/dispatcher.h"

namespace tessaline::shell {

// Fills the refresh_provider body. `service` must outlive the dispatcher.
void register_refresh_provider_command(CommandBodies& bodies, ProviderService& service);

} // namespace tessaline::shell
