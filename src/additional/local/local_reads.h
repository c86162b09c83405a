#pragma once

// The usage read of every catalog provider that is not read over HTTP: the two read through
// their own command-line tool (source "cli") and those read from files or databases that
// another tool keeps on this computer (source "local"). None needs a credential and none is
// cached. At most two such reads run at once.

#include "additional/results.h"
#include "additional/service.h"
#include "providers/catalog/catalog.h"

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tessaline {

inline constexpr std::string_view kNoCliReaderMessage = "This provider has no CLI usage reader.";
inline constexpr std::string_view kNoLocalReaderMessage =
    "This local provider has no usage reader.";
inline constexpr std::string_view kLocalScanIncompleteMessage =
    "The local usage scan could not complete.";

// A command-line tool's usage answer: one JSON value, or the user's text.
using CliUsageReader = std::expected<nlohmann::json, std::string> (*)();
// A reader of a quota that another tool saved: the finished snapshot, or the user's text.
using QuotaReader = std::expected<AdditionalSnapshot, std::string> (*)(const ProviderSpec& spec);

struct CliReaderRow {
    std::string_view id;
    CliUsageReader reader; // null while this build has no reader for the tool
    std::string_view incomplete_message;
};

struct QuotaReaderRow {
    std::string_view id;
    QuotaReader reader; // null while this build has no reader for the provider
};

std::span<const CliReaderRow> cli_readers();
std::span<const QuotaReaderRow> quota_readers();

// Reads the provider (source other than "api") with its reader, under one of the service's
// local read permits. Every failure is "unavailable".
AdditionalResult read_local_or_cli_usage(AdditionalProviderService& service,
                                         const ProviderSpec& spec);

} // namespace tessaline
