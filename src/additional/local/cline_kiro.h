#pragma once

// Two tools whose usage is read from what they keep on this computer: Cline's task ledgers
// (device history of its API requests) and the quota that the Kiro IDE saved in its state
// database (accepted only while at most 15 minutes old). No credential is read.

#include "additional/results.h"
#include "providers/catalog/catalog.h"
#include "support/clock.h"

#include <expected>
#include <string>
#include <string_view>

namespace tessaline {

// The published identifier of the Cline VS Code extension, whose global storage holds its
// task ledgers.
inline constexpr std::string_view kClineExtensionId = "saoudrizwan.claude-dev";

std::expected<AdditionalSnapshot, std::string> read_cline_usage(const ProviderSpec& spec,
                                                                const Clock& clock);
std::expected<AdditionalSnapshot, std::string> read_kiro_quota(const ProviderSpec& spec,
                                                               const Clock& clock);

} // namespace tessaline
