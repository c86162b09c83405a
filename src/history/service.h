#pragma once

#include "history/extract_cache.h"
#include "history/scan.h"
#include "history/usage_history.h"
#include "providers/snapshot.h"
#include "support/clock.h"
#include "support/guarded.h"
#include "support/ticket_lock.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tessaline {

// Finds the profile folder of a built-in provider: the folder the user chose (checked), or the
// provider's default one. Errors are the user's text, passed on unchanged. The service uses the
// provider core's resolve_profile_dir; tests hand in their own folders.
using ProfileResolver = std::function<std::expected<std::filesystem::path, std::string>(
    CoreProvider provider, std::optional<std::string_view> folder)>;

struct CachedHistory {
    Clock::Instant expires;
    UsageHistory history;
};

// The application's history state: the shared extract cache, the recent replies and one lock
// per profile.
class HistoryService {
public:
    HistoryService(std::optional<std::filesystem::path> extract_folder, ProfileResolver resolver,
                   const Clock& clock = system_clock(), ScanOptions options = {});

    const std::shared_ptr<ExtractCache>& extracts() const { return extracts_; }
    const Clock& clock() const { return clock_; }
    const ScanOptions& scan_options() const { return scan_options_; }
    const ProfileResolver& resolver() const { return resolver_; }

    // The lock of `key` (one scan of a profile at a time, in arrival order), made when missing;
    // locks nobody holds or awaits are dropped first.
    std::shared_ptr<TicketLock> profile_lock(const std::string& key);
    // An unexpired reply for `key`.
    std::optional<UsageHistory> cached_history(const std::string& key) const;
    void store_history(const std::string& key, const UsageHistory& history);

private:
    std::shared_ptr<ExtractCache> extracts_;
    ProfileResolver resolver_;
    const Clock& clock_;
    ScanOptions scan_options_;
    Guarded<std::unordered_map<std::string, CachedHistory>> results_;
    Guarded<std::unordered_map<std::string, std::shared_ptr<TicketLock>>> locks_;
};

// Threads for reading logs: a few, so a scan neither crawls nor takes the whole machine.
unsigned default_extract_threads();

// "history-extract-v1" in our cache folder, created owner-only; none without a home folder, when
// it is a symbolic link or cannot be created.
std::optional<std::filesystem::path> history_extract_folder();
// The same steps for a given path.
std::optional<std::filesystem::path> prepare_extract_folder(const std::filesystem::path& folder);

// Built once at start by the shell. Never fails: without a usable folder only memory is used.
std::unique_ptr<HistoryService> new_history_service();
// The same with another way to find profile folders.
std::unique_ptr<HistoryService> new_history_service(ProfileResolver resolver);

// Body of the command read_usage_history, with its decoded arguments: the reply's JSON text or
// the user's error text. `days` absent means 30. `wake_quick_panel` is called once the body is
// done, whatever its outcome.
std::expected<std::string, std::string>
read_usage_history(HistoryService& service, CoreProvider provider,
                   std::optional<std::string> config_directory, std::optional<std::uint32_t> days,
                   const std::function<void()>& wake_quick_panel);

// The scan of one profile folder (none for Cursor, which keeps no logs) for `days` days ending
// today.
UsageHistory scan_usage_history(CoreProvider provider,
                                const std::optional<std::filesystem::path>& profile_folder,
                                std::uint32_t days, const std::shared_ptr<ExtractCache>& extracts,
                                const Clock& clock, const ScanOptions& options = {});

} // namespace tessaline
