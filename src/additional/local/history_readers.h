#pragma once

// Readers of the token records that other coding tools keep on this computer: Xal's usage
// lines, Zcode's usage databases, Pi's and Muse's session logs. Each takes the tool's data
// folder and gives token totals per local day over the last 30 days: device history, never an
// account quota. None reads a credential or goes to the network.

#include "additional/local/usage_scan.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tessaline {

std::expected<LocalUsageTotals, std::string> read_xal_usage(const std::filesystem::path& folder,
                                                            std::int64_t now_ms);
std::expected<LocalUsageTotals, std::string> read_zcode_usage(const std::filesystem::path& folder,
                                                              std::int64_t now_ms);
std::expected<LocalUsageTotals, std::string> read_pi_usage(const std::filesystem::path& folder,
                                                           std::int64_t now_ms);
std::expected<LocalUsageTotals, std::string> read_muse_usage(const std::filesystem::path& folder,
                                                             std::int64_t now_ms);

// Line parsers of the JSON-lines formats.
std::optional<std::vector<LocalUsageRecord>> parse_xal_line(const nlohmann::json& value);
std::optional<std::vector<LocalUsageRecord>> parse_pi_line(const nlohmann::json& value);
std::optional<std::vector<LocalUsageRecord>> parse_muse_line(const nlohmann::json& value);

} // namespace tessaline
