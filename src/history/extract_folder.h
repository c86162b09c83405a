#pragma once

#include "history/extract_cache.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tessaline {

// The extract folder's upkeep after a scan: the cache files it leaves to write, and the trim.

// A fresh extract whose cache file is still to be written.
struct ExtractWrite {
    std::filesystem::path path;
    std::uint64_t len;
    FileTime modified;
    SharedExtract extract;
};

// Writes the scan's new cache files into `folder`, then trims it (prune_extract_folder). That
// changes nothing in the reply, so `in_background` runs it on after the scan, on a thread of
// its own; such jobs run one after the other, and the end of the cache waits for the last.
// Failures there are of no consequence: a cache file that is not written costs a read of its
// log next time.
void finish_extract_folder(ExtractCache& cache, const std::filesystem::path& folder, bool codex,
                           std::int32_t zone, std::vector<ExtractWrite> writes, bool in_background);

// Keeps the extract folder within 10,000 cache files and 256 MiB, deleting the oldest first.
// Only files named like cache files are counted or deleted.
void prune_extract_folder(const std::filesystem::path& folder);

} // namespace tessaline
