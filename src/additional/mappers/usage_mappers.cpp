/*
 * Binds provider ids to mapper functions in one constant table and runs the function that an id
 * selects. All rows share the two-argument signature, so mappers that take just the answers go in
 * through without_clock, which discards the time. Control passes from the id lookup to the mapper
 * and then to an acceptance test on what it appended. Nothing here is mutable, so runs share no
 * state.
 */
#include "additional/mappers/usage_mappers.h"

#include "additional/cli/byteplus.h"
#include "additional/cli/qoder.h"

#include <array>
#include <utility>

namespace tessaline {

namespace {

// The size is spelled out: a 36th entry fails to compile, while a removed one without a lower size
// leaves a trailing row with an empty id and a null mapper. Lookup stops at the first matching id,
// so a second row with the same id would never be reached.
constexpr std::array<UsageMapperRow, 35> kUsageMappers{{
    {"alibaba", map_alibaba_usage},
    {"alibaba-cn", map_alibaba_usage},
    {"zed", without_clock<map_zed_usage>},
    {"amp", without_clock<map_amp_usage>},
    {"antigravity", without_clock<map_antigravity_usage>},
    {"ollama", without_clock<map_ollama_usage>},
    {"factory", map_factory_usage},
    {"factory-eu", map_factory_usage},
    {"gemini", without_clock<map_gemini_usage>},
    {"warp", map_warp_usage},
    {"perplexity", without_clock<map_perplexity_usage>},
    {"qoder", without_clock<map_qoder_usage>},
    {"fireworks", without_clock<map_fireworks_usage>},
    {"byteplus", without_clock<map_byteplus_usage>},
    {"windsurf", without_clock<map_windsurf_usage>},
    {"devin", without_clock<map_windsurf_usage>},
    {"opencode", without_clock<map_opencode_usage>},
    {"deepseek", without_clock<map_deepseek_usage>},
    {"openrouter", without_clock<map_openrouter_usage>},
    {"elevenlabs", without_clock<map_elevenlabs_usage>},
    {"synthetic", without_clock<map_synthetic_usage>},
    {"venice", without_clock<map_venice_usage>},
    {"crofai", without_clock<map_crofai_usage>},
    {"nous", without_clock<map_nous_usage>},
    {"pioneer", without_clock<map_pioneer_usage>},
    {"neuralwatt", without_clock<map_neuralwatt_usage>},
    {"vercel", without_clock<map_vercel_usage>},
    {"grok", without_clock<map_grok_usage>},
    {"kimi", without_clock<map_kimi_usage>},
    {"minimax", without_clock<map_minimax_usage>},
    {"minimax-cn", without_clock<map_minimax_usage>},
    {"zai", without_clock<map_zai_usage>},
    {"zai-cn", without_clock<map_zai_usage>},
    {"copilot", without_clock<map_copilot_usage>},
    {"commandcode", without_clock<map_commandcode_usage>},
}};

} // namespace

std::span<const UsageMapperRow> usage_mappers() {
    return kUsageMappers;
}

std::expected<MappedUsage, std::string>
run_usage_mapper(std::string_view provider_id, const UsageAnswers& answers, std::int64_t now_ms) {
    for (const UsageMapperRow& row : kUsageMappers) {
        if (row.id != provider_id) {
            continue;
        }
        // Leaving the loop here gives a null mapper the same failure as an unknown id.
        if (row.mapper == nullptr) {
            break;
        }
        MappedUsage usage = row.mapper(answers, now_ms);
        // A plan, a notice or a warning does not count as data: a result that holds just a plan
        // name still fails.
        if (!usage.metrics.empty() || !usage.amounts.empty()) {
            return usage;
        }
        return std::unexpected(usage.notice ? std::move(*usage.notice)
                                            : std::string(kNoUsageDataMessage));
    }
    return std::unexpected(std::string(kNoVerifiedMapperMessage));
}

} // namespace tessaline
