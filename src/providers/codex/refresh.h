#pragma once

#include "providers/codex/app_server.h"
#include "providers/codex/quota.h"
#include "providers/cooldowns.h"
#include "providers/errors.h"
#include "providers/failure_text.h"
#include "providers/keys.h"
#include "providers/snapshot.h"
#include "support/clock.h"
#include "support/page_text.h"

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

namespace tessaline {

// The refresh of a Codex profile folder through the Codex CLI. Lookups of one folder are
// serialised by the folder's slot, which also keeps the last outcome: a request that waited
// for the slot, or that comes within the reuse time, gets that outcome without a second CLI
// run. Outcomes stay in memory only; this road never writes the snapshot cache and never
// attaches a last snapshot.

using CodexRefreshResult = std::expected<Snapshot, ProviderError>;
using CodexRefreshSlots = CodexSlots<CodexRefreshResult>;

// A snapshot is reused without force for fewer than this many whole seconds (289.9 s still
// reuses it), so the CLI runs at most about once per five minutes however often we are asked.
inline constexpr std::chrono::seconds kCodexSnapshotReuse{290};

inline const FailureText kCodexSignInChangedMessage{
    page_text("Your Codex sign-in changed. Refresh again to read the current account."),
    FailureKind::SignIn};

// The parts of the provider service that the Codex road uses.
struct CodexRefreshContext {
    CodexRefreshSlots& slots;
    std::mutex& cooldowns_mutex; // guards `cooldowns`; taken alone, never across the lookup
    Cooldowns& cooldowns;
    // The quota hook (read_codex_quota in the service). It blocks; it runs on the caller's
    // thread while the slot is held.
    std::function<CodexQuotaResult(const std::filesystem::path&)> read_codex_quota;
    const Clock& clock;
    // Bounds the looks at the folder around the lookup (its sign-in and its key), which run
    // through the held places: a folder that stopped answering is answered with its text.
    std::chrono::milliseconds folder_time_limit = kCodexProfileTimeLimit;
};

// Refreshes the Codex profile in `folder` (already resolved and checked). `force_since` is the
// instant a forced refresh arrived, none for an ordinary one. Never throws.
CodexRefreshResult refresh_codex_profile(const CodexRefreshContext& context,
                                         const std::filesystem::path& folder,
                                         std::optional<Clock::Instant> force_since);

} // namespace tessaline
