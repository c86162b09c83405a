#pragma once

// Which mapper reads which catalog provider's answers, and the one entry point the readers
// use. Several ids share a mapper; the id itself is never handed to a mapper, so ids that share
// one read identically.

#include "additional/mappers/rules.h"
#include "support/page_text.h"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace tessaline {

inline constexpr std::string_view kNoVerifiedMapperMessage =
    page_text("This provider has no verified usage mapper.");
inline constexpr std::string_view kNoUsageDataMessage =
    page_text("The provider returned no supported usage or balance data. No values were invented.");

struct UsageMapperRow {
    std::string_view id;
    // Null while this build has no mapper for the provider: it then has no verified mapper.
    UsageMapper mapper;
};

// The table's form of a mapper that does not look at the clock.
template <MappedUsage (*Map)(const UsageAnswers&)>
MappedUsage without_clock(const UsageAnswers& answers, std::int64_t /*now_ms*/) {
    return Map(answers);
}

// Every ready HTTP provider of the catalog and the two command-line ones, in table order.
std::span<const UsageMapperRow> usage_mappers();

// The provider's mapper run over `answers` at `now_ms` (the read's time, ms since the epoch),
// accepted only when it holds at least one window or one amount. The failure is the mapper's
// notice when it set one, else kNoUsageDataMessage; an id without a mapper fails with
// kNoVerifiedMapperMessage.
std::expected<MappedUsage, std::string>
run_usage_mapper(std::string_view provider_id, const UsageAnswers& answers, std::int64_t now_ms);

// The mappers of this build. Those that take `now_ms` drop windows that have already ended.
MappedUsage map_zed_usage(const UsageAnswers& answers);
MappedUsage map_fireworks_usage(const UsageAnswers& answers);
MappedUsage map_commandcode_usage(const UsageAnswers& answers);
MappedUsage map_alibaba_usage(const UsageAnswers& answers, std::int64_t now_ms);
MappedUsage map_amp_usage(const UsageAnswers& answers);
MappedUsage map_antigravity_usage(const UsageAnswers& answers);
MappedUsage map_ollama_usage(const UsageAnswers& answers);
MappedUsage map_factory_usage(const UsageAnswers& answers, std::int64_t now_ms);
MappedUsage map_gemini_usage(const UsageAnswers& answers);
MappedUsage map_warp_usage(const UsageAnswers& answers, std::int64_t now_ms);
MappedUsage map_perplexity_usage(const UsageAnswers& answers);
MappedUsage map_windsurf_usage(const UsageAnswers& answers);
MappedUsage map_opencode_usage(const UsageAnswers& answers);
MappedUsage map_deepseek_usage(const UsageAnswers& answers);
MappedUsage map_openrouter_usage(const UsageAnswers& answers);
MappedUsage map_elevenlabs_usage(const UsageAnswers& answers);
MappedUsage map_synthetic_usage(const UsageAnswers& answers);
MappedUsage map_venice_usage(const UsageAnswers& answers);
MappedUsage map_crofai_usage(const UsageAnswers& answers);
MappedUsage map_nous_usage(const UsageAnswers& answers);
MappedUsage map_pioneer_usage(const UsageAnswers& answers);
MappedUsage map_neuralwatt_usage(const UsageAnswers& answers);
MappedUsage map_vercel_usage(const UsageAnswers& answers);
MappedUsage map_grok_usage(const UsageAnswers& answers);
MappedUsage map_kimi_usage(const UsageAnswers& answers);
MappedUsage map_minimax_usage(const UsageAnswers& answers);
MappedUsage map_zai_usage(const UsageAnswers& answers);
MappedUsage map_copilot_usage(const UsageAnswers& answers);

} // namespace tessaline
