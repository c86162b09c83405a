#pragma once

// The refresh of a built-in provider (Claude, Codex, Cursor): the page's reader scheduler asks
// for one provider's current usage, and the refresh picks the road that serves it: an account
// token saved for the provider, the Codex CLI for a profile folder, a live Claude read or a
// Cursor read.

#include "providers/failure_text.h"
#include "providers/service.h"
#include "providers/snapshot.h"
#include "support/page_text.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline {

inline const FailureText kClaudeLiveDisabledMessage{
    page_text("Enable live Claude usage in Connections to read live limits. Local history remains "
              "available."),
    FailureKind::Other};

// One call of refresh_provider. The command boundary decodes the JSON arguments ("providerId",
// "configDirectory", "tokenMode", "claudeLive", "forceRefresh"); an absent or null flag is
// false, an absent or null folder means the provider's default one.
struct RefreshRequest {
    CoreProvider provider = CoreProvider::Claude;
    std::optional<std::string> config_directory{};
    bool token_mode = false;  // read with the account token saved for the provider
    bool claude_live = false; // Claude may be read live through its usage endpoint
    bool force_refresh = false;
};

// Reads the provider's usage. Blocks for the whole read; call it on a worker thread.
RefreshResult refresh_core_provider(ProviderService& service, const RefreshRequest& request);

} // namespace tessaline
