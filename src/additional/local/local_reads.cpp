#include "additional/local/local_reads.h"

#include "additional/mappers/usage_mappers.h"

#include <array>
#include <utility>

namespace tessaline {

namespace {

constexpr std::string_view kCliSource = "cli";

constexpr std::array<CliReaderRow, 2> kCliReaders{{
    {"byteplus", nullptr, "The BytePlus usage reader could not complete."},
    {"qoder", nullptr, "The Qoder usage reader could not complete."},
}};

constexpr std::array<QuotaReaderRow, 3> kQuotaReaders{{
    {"jetbrains", nullptr},
    {"cline", nullptr},
    {"kiro", nullptr},
}};

AdditionalResult read_with_cli(AdditionalProviderService& service, const ProviderSpec& spec,
                               const CliReaderRow& row) {
    std::expected<nlohmann::json, std::string> value;
    try {
        value = row.reader();
    } catch (...) {
        return additional_failure(std::string(row.incomplete_message));
    }
    if (!value) {
        return additional_failure(std::move(value.error()));
    }
    const UsageAnswers answers{{"quota", std::move(*value)}};
    AdditionalSnapshot snapshot = new_additional_snapshot(spec, service.clock->now_ms());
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

AdditionalResult read_quota(const ProviderSpec& spec, const QuotaReaderRow& row) {
    std::expected<AdditionalSnapshot, std::string> snapshot;
    try {
        snapshot = row.reader(spec);
    } catch (...) {
        return additional_failure(std::string(kLocalScanIncompleteMessage));
    }
    if (!snapshot) {
        return additional_failure(std::move(snapshot.error()));
    }
    return std::move(*snapshot);
}

} // namespace

std::span<const CliReaderRow> cli_readers() {
    return kCliReaders;
}

std::span<const QuotaReaderRow> quota_readers() {
    return kQuotaReaders;
}

AdditionalResult read_local_or_cli_usage(AdditionalProviderService& service,
                                         const ProviderSpec& spec) {
    ReadPermit permit(service.local_permits);
    if (spec.source == kCliSource) {
        for (const CliReaderRow& row : kCliReaders) {
            if (row.id == spec.id && row.reader != nullptr) {
                return read_with_cli(service, spec, row);
            }
        }
        return additional_failure(std::string(kNoCliReaderMessage));
    }
    for (const QuotaReaderRow& row : kQuotaReaders) {
        if (row.id == spec.id && row.reader != nullptr) {
            return read_quota(spec, row);
        }
    }
    // The device-history readers (xal, zcode, pi, muse) join here with their folders.
    return additional_failure(std::string(kNoLocalReaderMessage));
}

} // namespace tessaline
