#include "history/scan.h"

#include "history/extract_folder.h"
#include "history/log_walk.h"
#include "history/ordered_reader.h"
#include "history/pricing.h"
#include "history/record_merge.h"
#include "history/totals.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace tessaline {

namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;

FileTime cutoff_time(std::int64_t now_ms, std::uint32_t days) {
    const std::int64_t now_secs = now_ms >= 0 ? now_ms / 1000 : -((-now_ms + 999) / 1000);
    const auto nanos = static_cast<std::uint32_t>((now_ms - now_secs * 1000) * 1'000'000);
    const std::int64_t span = (static_cast<std::int64_t>(days) + 1) * kSecondsPerDay;
    if (now_secs < span) {
        return {0, 0};
    }
    return {now_secs - span, nanos};
}

// ---- The reply ------------------------------------------------------------------------------

std::vector<ModelTotal> model_list(const HistoryAggregate& aggregate) {
    std::vector<ModelTotal> models;
    models.reserve(aggregate.models.size());
    for (const ModelTally& model : aggregate.models) {
        if (model.counted) {
            models.push_back({model.name, model.total});
        }
    }
    std::sort(models.begin(), models.end(), [](const ModelTotal& a, const ModelTotal& b) {
        if (a.total_tokens != b.total_tokens) {
            return a.total_tokens > b.total_tokens;
        }
        return a.name < b.name;
    });
    return models;
}

std::vector<HistoryDay> day_list(const HistoryAggregate& aggregate,
                                 const std::optional<LocalDate>& coverage_start) {
    std::vector<HistoryDay> days;
    days.reserve(aggregate.days.size());
    for (const auto& [date, totals] : aggregate.days) {
        HistoryDay day;
        day.date = format_local_date(date);
        day.input_tokens = totals.input;
        day.cached_input_tokens = totals.cached_input;
        day.cache_write_tokens = totals.cache_write;
        day.output_tokens = totals.output;
        day.total_tokens = totals.total;
        for (const auto& [name, tokens] : totals.unpriced_models) {
            day.unpriced_tokens += tokens;
        }
        // Before the first day with tokens the value is unknown rather than zero; a day whose
        // every token was unpriced has no value either.
        if (coverage_start && date >= *coverage_start &&
            (totals.total == 0 || totals.total > day.unpriced_tokens)) {
            day.estimated_cost_usd = totals.cost_usd;
        }
        day.unpriced_models = totals.unpriced_models;
        days.push_back(std::move(day));
    }
    return days;
}

} // namespace

UsageHistory scan_history_logs(CoreProvider provider,
                               const std::vector<std::filesystem::path>& roots, LocalDate today,
                               std::uint32_t days, const std::shared_ptr<ExtractCache>& extracts,
                               const Clock& clock, const ScanOptions& options) {
    const bool codex = provider == CoreProvider::Codex;
    HistoryAggregate aggregate;
    aggregate.claude = provider == CoreProvider::Claude;
    aggregate.days = DayWindow(today, days);

    const std::int64_t now_ms = clock.now_ms();
    WalkLimits limits;
    limits.cutoff = cutoff_time(now_ms, days);
    bool available = false;
    bool partial = false;
    std::vector<std::filesystem::path> folders;
    for (const auto& root : roots) {
        struct stat info {};
        if (::stat(root.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            available = true;
            folders.push_back(root);
        }
    }
    // The threads the scan may use now; more once other scans are done.
    const CoreShare::Member share(CoreShare::process());
    const unsigned threads = share.threads(options.extract_threads);
    // Files are read newest first, so that the budgets, should they run out, cut off the oldest
    // data.
    std::optional<std::vector<LogFile>> found;
    if (threads > 1) {
        found = collect_log_files_shared(folders, limits, threads, partial);
    }
    if (!found) {
        LogQueue queue;
        for (const auto& folder : folders) {
            collect_log_files(folder, 0, queue, limits, partial);
        }
        found.emplace();
        found->reserve(queue.size());
        while (!queue.empty()) {
            found->push_back(queue.top());
            queue.pop();
        }
        // The queue gives the oldest first.
        std::reverse(found->begin(), found->end());
    }
    const std::vector<LogFile>& files = *found;

    const std::int32_t zone = local_utc_offset_seconds(now_ms);
    {
        std::lock_guard lock(extracts->mutex);
        if (extracts->zone && *extracts->zone != zone) {
            extracts->entries.clear();
            extracts->total_records = 0;
        }
        extracts->zone = zone;
    }

    const bool threaded = options.extract_threads > 1 && files.size() > 1;
    // The merge's shards run beside the readers on the same cores: half as many as the scan's
    // threads keep them from crowding the readers out.
    RecordMerge merger(aggregate, threaded ? (threads + 1) / 2 : 1);
    ScanContext scan{codex, *extracts, now_ms, zone, options, merger, partial};
    scan.read_left = options.read_budget;
    const UniqueFd folder_fd = open_extract_folder(*extracts);
    scan.folder_fd = folder_fd.get();
    std::optional<std::filesystem::path> folder;
    {
        std::lock_guard lock(extracts->mutex);
        folder = extracts->folder;
    }
    std::vector<ExtractWrite> writes;
    if (threaded) {
        writes = read_files_in_parallel(files, scan, folder.has_value(), share);
    } else {
        read_files_in_order(files, scan);
    }

    // The folder grows only by what scans write: it is trimmed after a scan that wrote to it,
    // and once per process for what an earlier one may have left.
    bool trim = false;
    {
        std::lock_guard lock(extracts->mutex);
        if (scan.wrote || !extracts->trimmed) {
            trim = true;
            extracts->trimmed = true;
        }
    }
    // (A scan that leaves files to write has written: `trim` is set then.)
    if (folder && trim) {
        finish_extract_folder(*extracts, *folder, codex, zone, std::move(writes),
                              options.extract_threads > 1);
    }

    merger.finish();

    std::optional<LocalDate> coverage_start;
    for (const auto& [date, totals] : aggregate.days) {
        if (totals.total > 0) {
            coverage_start = date;
            break;
        }
    }

    UsageHistory history;
    history.rate_table_date = std::string(RATE_TABLE_DATE);
    history.period_days = static_cast<std::uint32_t>(aggregate.days.size());
    history.available = available;
    history.partial = partial || aggregate.partial;
    history.record_count = aggregate.record_count;
    history.today = format_local_date(today);
    if (coverage_start) {
        history.coverage_start = format_local_date(*coverage_start);
    }
    history.days = day_list(aggregate, coverage_start);
    history.models = model_list(aggregate);
    history.scanned_at = clock.now_ms();
    return history;
}

} // namespace tessaline
