#pragma once

// Which mapper reads which catalog provider's answers, and the one entry point the readers
// use. Several ids share a mapper; the id itself is never handed to a mapper, so ids that share
// one read identically.

#include "additional/mappers/rules.h"

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace tessaline {

inline constexpr std::string_view kNoVerifiedMapperMessage =
    "This provider has no verified usage mapper.";
inline constexpr std::string_view kNoUsageDataMessage =
    "The provider returned no supported usage or balance data. No values were invented.";

struct UsageMapperRow {
    std::string_view id;
    // Null while this build has no mapper for the provider: it then has no verified mapper.
    UsageMapper mapper;
};

// Every ready HTTP provider of the catalog and the two command-line ones, in table order.
std::span<const UsageMapperRow> usage_mappers();

// The provider's mapper run over `answers`, accepted only when it holds at least one window or
// one amount. The failure is the mapper's notice when it set one, else kNoUsageDataMessage; an
// id without a mapper fails with kNoVerifiedMapperMessage.
std::expected<MappedUsage, std::string> run_usage_mapper(std::string_view provider_id,
                                                         const UsageAnswers& answers);

// The mappers of this build.
MappedUsage map_deepseek_usage(const UsageAnswers& answers);
MappedUsage map_openrouter_usage(const UsageAnswers& answers);

} // namespace tessaline
