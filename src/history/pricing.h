#pragma once

#include "history/log_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline {

// The day the built-in rate tables were last checked against the providers' published API
// prices; the page shows it beside every estimated cost.
inline constexpr std::string_view RATE_TABLE_DATE = "2026-11-30";

// US dollars per million tokens.
struct ClaudeRates {
    double input = 0.0;
    double output = 0.0;
    double cache_read = 0.0;
};

// US dollars per million tokens; `long_context` marks models whose price rises for requests
// with more than 272,000 input tokens.
struct GptRates {
    double input = 0.0;
    double cached_input = 0.0;
    double output = 0.0;
    bool long_context = false;
};

// The rate-table name of a model as Claude Code records it: trimmed, ASCII lower case, without
// vendor prefixes ("…/", "…anthropic."), tags (":…", "@…", "[…"), "-latest", "-vN" and
// eight-digit date suffixes, dots turned into hyphens.
std::string claude_rate_name(std::string_view model);
// The rate-table name of a model as Codex records it: trimmed, ASCII lower case, without a
// "-YYYY-MM-DD" snapshot suffix.
std::string gpt_rate_name(std::string_view model);

// Exact whole-name lookups. claude-haiku-5-5 is priced by the size of the one record's input.
std::optional<ClaudeRates> claude_rates(std::string_view name, std::uint64_t input);
std::optional<GptRates> gpt_rates(std::string_view name);
// Whether fast mode has a price (twice the normal one) for this rate-table name.
bool is_fast_model(std::string_view name);

// The estimated API value of one record in US dollars, or none when the model has no price, the
// counts contradict each other, or fast mode is not priced for the model. The total plays no
// part.
std::optional<double> claude_record_cost(std::string_view model, const TokenCounts& tokens,
                                         bool fast);
std::optional<double> gpt_record_cost(std::string_view model, const TokenCounts& tokens);

// What pricing needs to know of one model name, worked out once: a scan prices a hundred
// thousand records of a handful of models.
struct ModelPricing {
    bool claude = false;
    // Claude: the rates when the name has one price row; `tiered_haiku` when the rates depend on
    // the record's input; `fast_priced` when fast mode has a price.
    std::optional<ClaudeRates> claude_rates;
    bool tiered_haiku = false;
    bool fast_priced = false;
    std::optional<GptRates> gpt_rates;
};

ModelPricing model_pricing(bool claude, std::string_view model);

// The same value as claude_record_cost or gpt_record_cost for the model `pricing` was made for.
std::optional<double> record_cost(const ModelPricing& pricing, const TokenCounts& tokens,
                                  bool fast);

} // namespace tessaline
