#pragma once

#include "history/extract_cache.h"
#include "history/log_records.h"
#include "history/usage_history.h"
#include "providers/snapshot.h"
#include "support/clock.h"
#include "support/time.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace tessaline {

struct ScanOptions {
    // Threads that walk the log folders, read and parse log files, and merge and count their
    // records at once, at most: scans that run at once share the machine's cores, and one takes
    // more of them when another is done. The reply is the same for any count: what depends on
    // order is done in the one order a single thread would use.
    unsigned extract_threads = 1;
    // Bytes one scan takes from the logs at most (decompressed bytes for zstd logs); the logs it
    // cannot read within them are left out and the reply is partial.
    std::uint64_t read_budget = 8ULL * 1024 * 1024 * 1024;
    LineParseOptions line_options;
};

// The usage history of one Claude Code or Codex profile for the `days` local days ending with
// `today`, from the logs under `roots`. Never fails: whatever cannot be read leaves "available"
// false or sets "partial".
UsageHistory scan_history_logs(CoreProvider provider,
                               const std::vector<std::filesystem::path>& roots, LocalDate today,
                               std::uint32_t days, const std::shared_ptr<ExtractCache>& extracts,
                               const Clock& clock, const ScanOptions& options = {});

} // namespace tessaline
