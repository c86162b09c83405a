#pragma once

// The usage read of every catalog provider that is not read over HTTP: the two read through
// their own command-line tool (source "cli") and those read from files or databases that
// another tool keeps on this computer (source "local"). None needs a credential and none is
// cached. At most two such reads run at once.

#include "additional/local/usage_scan.h"
#include "additional/results.h"
#include "additional/service.h"
#include "providers/catalog/catalog.h"
#include "providers/cli_discovery.h"
#include "support/clock.h"
#include "support/page_text.h"

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tessaline {

inline constexpr std::string_view kNoCliReaderMessage =
    page_text("This provider has no CLI usage reader.");
inline constexpr std::string_view kNoLocalReaderMessage =
    page_text("This local provider has no usage reader.");
inline constexpr std::string_view kLocalScanIncompleteMessage =
    page_text("The local usage scan could not complete.");
inline constexpr std::string_view kNoLocalFolderMessage =
    page_text("The local provider directory is unavailable.");
inline constexpr std::string_view kNoLocalRecordsMessage =
    page_text("Local usage records could not be interpreted. No zero usage has been inferred.");

// A command-line tool's usage answer: one JSON value, or the user's text. The tool is looked
// for, and run with the environment, of `tools`.
using CliUsageReader =
    std::expected<nlohmann::json, std::string> (*)(const CliSearchContext& tools);
// A reader of a quota that another tool saved: the finished snapshot, or the user's text.
using QuotaReader = std::expected<AdditionalSnapshot, std::string> (*)(const ProviderSpec& spec,
                                                                       const Clock& clock);
// A reader of device history below one data folder.
using HistoryReader = std::expected<LocalUsageTotals, std::string> (*)(
    const std::filesystem::path& folder, std::int64_t now_ms);

struct CliReaderRow {
    std::string_view id;
    CliUsageReader reader;
    std::string_view incomplete_message;
};

struct QuotaReaderRow {
    std::string_view id;
    QuotaReader reader;
};

struct HistoryReaderRow {
    std::string_view id;
    std::string_view variable;       // names the data folder when set
    std::string_view default_folder; // below the home folder otherwise
    HistoryReader reader;
    // The variable follows the XDG rules: an empty or relative value counts as unset.
    bool xdg_variable = false;
};

std::span<const CliReaderRow> cli_readers();
std::span<const QuotaReaderRow> quota_readers();
std::span<const HistoryReaderRow> history_readers();

// Reads the provider (source other than "api") with its reader, under one of the service's
// local read permits. Every failure is "unavailable". Command-line tools are looked for and
// run as `tools` says.
AdditionalResult
read_local_or_cli_usage(AdditionalProviderService& service, const ProviderSpec& spec,
                        const CliSearchContext& tools = CliSearchContext::of_this_process());

} // namespace tessaline
