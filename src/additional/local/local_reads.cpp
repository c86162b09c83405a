/*
 * Chooses the reader for a provider and turns its answer into a snapshot or a failure message.
 * read_local_or_cli_usage takes a permit, then looks the provider up by id: in the command-line
 * table when its source is "cli", otherwise in the quota table and then the history table.
 * Command-line answers still pass through a usage mapper, quota readers return finished snapshots,
 * and history totals are made into amounts with a notice. Exceptions from a reader become failure
 * messages here.
 */
#include "additional/local/local_reads.h"
#include "support/page_text.h"

#include "additional/cli/byteplus.h"
#include "additional/cli/qoder.h"
#include "additional/local/cline_kiro.h"
#include "additional/local/history_readers.h"
#include "additional/local/jetbrains.h"
#include "additional/mappers/usage_mappers.h"
#include "support/paths.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace tessaline {

namespace {

constexpr std::string_view kCliSource = "cli";

constexpr std::string_view kDeviceHistoryNotice = page_text(
    "Recorded on this device in the local time zone. This is not an account quota, invoice or "
    "subscription status.");
constexpr std::string_view kPartialHistoryNotice = page_text(
    "Partial device history: some records could not be read. No account quota or billing status "
    "is inferred.");
constexpr std::string_view kMuseNotice = page_text(
    "Muse device history: reported total_tokens when available, otherwise recorded input_tokens "
    "+ output_tokens only. Cache and reasoning fields are never added separately. This is not a "
    "subscription quota or bill.");
// Ends in a space because kMuseNotice is appended directly to it.
constexpr std::string_view kPartialMusePrefix = "Partial history. ";

// Each row holds the provider id, its reader, and the message shown when the reader throws. An
// error that the reader returns keeps its own text.
constexpr std::array<CliReaderRow, 2> kCliReaders{{
    {"byteplus", read_byteplus_usage, page_text("The BytePlus usage reader could not complete.")},
    {"qoder", read_qoder_usage, page_text("The Qoder usage reader could not complete.")},
}};

constexpr std::array<QuotaReaderRow, 3> kQuotaReaders{{
    {"jetbrains", read_jetbrains_quota},
    {"cline", read_cline_usage},
    {"kiro", read_kiro_quota},
}};

// Each row holds the id, the variable that can name the data folder, the default below the home
// folder, and the reader. The final true on Muse's row marks an XDG variable, which history_folder
// accepts only as an absolute path.
constexpr std::array<HistoryReaderRow, 4> kHistoryReaders{{
    {"xal", "XAL_HOME", ".xal", read_xal_usage},
    {"zcode", "ZCODE_HOME", ".zcode", read_zcode_usage},
    {"pi", "PI_CODING_AGENT_DIR", ".pi/agent", read_pi_usage},
    {"muse", "XDG_DATA_HOME", ".local/share", read_muse_usage, true},
}};

AdditionalResult read_with_cli(AdditionalProviderService& service, const ProviderSpec& spec,
                               const CliReaderRow& row, const CliSearchContext& tools) {
    std::expected<nlohmann::json, std::string> value;
    try {
        value = row.reader(tools);
    } catch (...) {
        return additional_failure(std::string(row.incomplete_message));
    }
    if (!value) {
        return additional_failure(std::move(value.error()));
    }
    const UsageAnswers answers{{"quota", std::move(*value)}};
    AdditionalSnapshot snapshot = new_additional_snapshot(spec, service.clock->now_ms());
    // The mapper gets the snapshot's own time, so whatever it works out from the clock agrees with
    // fetched_at.
    auto mapped = run_usage_mapper(spec.id, answers, snapshot.fetched_at);
    if (!mapped) {
        return additional_failure(std::move(mapped.error()));
    }
    snapshot.metrics = std::move(mapped->metrics);
    snapshot.amounts = std::move(mapped->amounts);
    snapshot.plan = std::move(mapped->plan);
    snapshot.notice = std::move(mapped->notice);
    snapshot.warning = mapped->warning;
    return snapshot;
}

AdditionalResult read_quota(AdditionalProviderService& service, const ProviderSpec& spec,
                            const QuotaReaderRow& row) {
    std::expected<AdditionalSnapshot, std::string> snapshot;
    try {
        snapshot = row.reader(spec, *service.clock);
    } catch (...) {
        return additional_failure(std::string(kLocalScanIncompleteMessage));
    }
    if (!snapshot) {
        return additional_failure(std::move(snapshot.error()));
    }
    return std::move(*snapshot);
}

// The row's data folder: its variable when set, else its default folder in the home folder.
std::optional<std::filesystem::path> history_folder(const HistoryReaderRow& row) {
    // getenv needs text that ends in a zero byte, which a string_view does not promise.
    const std::string variable(row.variable);
    if (const char* value = std::getenv(variable.c_str()); value != nullptr) {
        // A relative or empty XDG_DATA_HOME is passed over for the default folder, as the XDG
        // rules ask. The tools' own variables may hold a relative path.
        if (!row.xdg_variable || std::filesystem::path(value).is_absolute()) {
            return std::filesystem::path(value);
        }
    }
    auto home = home_dir();
    // The home folder matters only when the variable did not settle the matter, so a set variable
    // works without one.
    if (!home) {
        return std::nullopt;
    }
    return *home / row.default_folder;
}

AdditionalResult read_history(AdditionalProviderService& service, const ProviderSpec& spec,
                              const HistoryReaderRow& row) {
    const auto folder = history_folder(row);
    if (!folder) {
        return additional_failure(std::string(kNoLocalFolderMessage));
    }
    std::expected<LocalUsageTotals, std::string> totals;
    try {
        totals = row.reader(*folder, service.clock->now_ms());
    } catch (...) {
        return additional_failure(std::string(kLocalScanIncompleteMessage));
    }
    if (!totals) {
        return additional_failure(std::move(totals.error()));
    }
    // Having no records is a failure even when the totals are marked partial, so an empty history
    // is not shown as zero use.
    if (totals->records == 0) {
        return additional_failure(std::string(kNoLocalRecordsMessage));
    }
    AdditionalSnapshot snapshot = new_additional_snapshot(spec, service.clock->now_ms());
    snapshot.amounts = local_usage_amounts(*totals, snapshot.fetched_at);
    snapshot.warning = totals->partial;
    // Muse keeps its explanation of what is counted and only gains a prefix when partial; for the
    // other tools the partial notice replaces the usual one. The first assignment must stay ahead
    // of the append, which needs a notice to exist.
    if (row.id == "muse") {
        snapshot.notice = std::string(totals->partial ? kPartialMusePrefix : "");
        *snapshot.notice += kMuseNotice;
    } else {
        snapshot.notice =
            std::string(totals->partial ? kPartialHistoryNotice : kDeviceHistoryNotice);
    }
    return snapshot;
}

} // namespace

// The span refers to a table with static storage, so callers may keep it.
std::span<const CliReaderRow> cli_readers() {
    return kCliReaders;
}

std::span<const QuotaReaderRow> quota_readers() {
    return kQuotaReaders;
}

std::span<const HistoryReaderRow> history_readers() {
    return kHistoryReaders;
}

AdditionalResult read_local_or_cli_usage(AdditionalProviderService& service,
                                         const ProviderSpec& spec, const CliSearchContext& tools) {
    // Held until the function returns, so it covers the whole read and not just the lookup.
    ReadPermit permit(service.local_permits);
    // A provider with the "cli" source is not looked up in the local tables when no row fits.
    if (spec.source == kCliSource) {
        for (const CliReaderRow& row : kCliReaders) {
            // A row without a reader is treated as if it were absent and leads to the message
            // below.
            if (row.id == spec.id && row.reader != nullptr) {
                return read_with_cli(service, spec, row, tools);
            }
        }
        return additional_failure(std::string(kNoCliReaderMessage));
    }
    // Searched before the history table, so an id listed in both would get its quota reader.
    for (const QuotaReaderRow& row : kQuotaReaders) {
        if (row.id == spec.id && row.reader != nullptr) {
            return read_quota(service, spec, row);
        }
    }
    for (const HistoryReaderRow& row : kHistoryReaders) {
        // Unlike the other two tables, these rows are used without a null test, so each one needs
        // a reader.
        if (row.id == spec.id) {
            return read_history(service, spec, row);
        }
    }
    return additional_failure(std::string(kNoLocalReaderMessage));
}

} // namespace tessaline
