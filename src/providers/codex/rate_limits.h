#pragma once

#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tessaline {

// Puts the Codex app-server's answer to "account/rateLimits/read" (its `result`, null allowed)
// into the snake-case usage shape that the usage normaliser reads for Codex:
// {plan_type, credits, available_resets, included_usage_allowed,
//  rate_limit: {primary_window, secondary_window}}. Values are copied, never judged: whatever is
// missing becomes null and the normaliser decides what is usable.
nlohmann::json codex_rate_limits_to_usage(const nlohmann::json& result);

// The window `name` ("primary" or "secondary") of the selected limits as
// {used_percent, reset_at, limit_window_seconds}.
nlohmann::json codex_window_to_usage(const nlohmann::json& limits, std::string_view name);

} // namespace tessaline
