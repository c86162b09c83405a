#include "additional/mappers/usage_mappers.h"

#include "additional/cli/byteplus.h"
#include "additional/cli/qoder.h"

#include <array>
#include <utility>

namespace tessaline {

namespace {

constexpr std::array<UsageMapperRow, 35> kUsageMappers{{
    {"alibaba", nullptr},
    {"alibaba-cn", nullptr},
    {"zed", nullptr},
    {"amp", nullptr},
    {"antigravity", nullptr},
    {"ollama", nullptr},
    {"factory", nullptr},
    {"factory-eu", nullptr},
    {"gemini", nullptr},
    {"warp", nullptr},
    {"perplexity", nullptr},
    {"qoder", map_qoder_usage},
    {"fireworks", nullptr},
    {"byteplus", map_byteplus_usage},
    {"windsurf", nullptr},
    {"devin", nullptr},
    {"opencode", nullptr},
    {"deepseek", map_deepseek_usage},
    {"openrouter", map_openrouter_usage},
    {"elevenlabs", nullptr},
    {"synthetic", nullptr},
    {"venice", nullptr},
    {"crofai", nullptr},
    {"nous", nullptr},
    {"pioneer", nullptr},
    {"neuralwatt", nullptr},
    {"vercel", nullptr},
    {"grok", nullptr},
    {"kimi", nullptr},
    {"minimax", nullptr},
    {"minimax-cn", nullptr},
    {"zai", nullptr},
    {"zai-cn", nullptr},
    {"copilot", nullptr},
    {"commandcode", nullptr},
}};

} // namespace

std::span<const UsageMapperRow> usage_mappers() {
    return kUsageMappers;
}

std::expected<MappedUsage, std::string> run_usage_mapper(std::string_view provider_id,
                                                         const UsageAnswers& answers) {
    for (const UsageMapperRow& row : kUsageMappers) {
        if (row.id != provider_id) {
            continue;
        }
        if (row.mapper == nullptr) {
            break;
        }
        MappedUsage usage = row.mapper(answers);
        if (!usage.metrics.empty() || !usage.amounts.empty()) {
            return usage;
        }
        return std::unexpected(usage.notice ? std::move(*usage.notice)
                                            : std::string(kNoUsageDataMessage));
    }
    return std::unexpected(std::string(kNoVerifiedMapperMessage));
}

} // namespace tessaline
