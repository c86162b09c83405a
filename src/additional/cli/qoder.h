#pragma once

// Qoder, read through the Qoder command-line tool that the user installed and signed in with.
// The tool is started in its streaming JSON mode and asked two control questions over its
// input ("initialize", then "get_usage_info"); no prompt is sent and nothing is approved. The
// usage answer is mapped to quota windows and remaining amounts.

#include "additional/cli/channel.h"
#include "additional/cli/cli_runner.h"
#include "additional/mappers/rules.h"

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tessaline {

// How long one control request waits for its answer.
inline constexpr std::chrono::milliseconds kQoderAnswerWait{15'000};

// The payload of the tool's "get_usage_info" answer, or the user's text.
std::expected<nlohmann::json, std::string> read_qoder_usage(const CliSearchContext& tools);

// Maps the usage payload under "quota".
MappedUsage map_qoder_usage(const UsageAnswers& answers);

} // namespace tessaline
