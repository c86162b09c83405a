#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "providers/failure_text.h"
#include "providers/snapshot.h"
#include "support/page_text.h"

namespace tessaline {

// The normaliser's two failure texts; the front end translates them by their exact wording.
inline const FailureText kNoSupportedLimitsMessage{
    page_text("The provider returned no supported usage limits. No values have been invented."),
    FailureKind::Other};
inline const FailureText kNoCursorAllowanceMessage{
    page_text("No active Cursor allowance is available for this account."), FailureKind::Other};

// Turns a provider's usage answer into a snapshot taken at `now_ms`: Claude's OAuth usage
// answer, the Codex shape made by codex_rate_limits_to_usage, or Cursor's current-period usage.
// Nothing is invented: a window without a usable percentage is left out, and an answer that
// leaves nothing to show is a failure. Pure; safe from any thread.
std::expected<Snapshot, std::string>
normalize_usage(CoreProvider provider, const nlohmann::json& answer, std::int64_t now_ms);

// The fixed Claude windows (session, weekly, Sonnet, Opus) that carry a usable utilization,
// in that order.
std::vector<Metric> claude_window_metrics(const nlohmann::json& answer);

} // namespace tessaline
