#pragma once

// BytePlus Coding Plan, read through the BytePlus Ark command-line tool that the user installed
// and signed in with: its sign-in status, then its usage plan, mapped to quota windows. We never
// sign in, change the tool's profile or start a login flow.

#include "additional/cli/cli_runner.h"
#include "additional/mappers/rules.h"

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace tessaline {

// The tool's usage-plan answer, or the user's text.
std::expected<nlohmann::json, std::string> read_byteplus_usage(const CliSearchContext& tools);

// Maps the usage plan under "quota".
MappedUsage map_byteplus_usage(const UsageAnswers& answers);

} // namespace tessaline
