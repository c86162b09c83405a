/*
 * Answers usage history requests for one provider profile, from recent replies held in memory or
 * else by a new scan of its logs. A request is checked, its profile folder resolved, and a key
 * built from provider and folder; under that key's lock it looks for a stored reply, and only
 * without one does it scan, store and serialize. The service object holds what requests share:
 * extracts, replies and locks, the last two behind mutexes of their own that are not held during a
 * scan.
 */
#include "history/service.h"
#include "support/page_text.h"

#include "providers/profiles.h"
#include "support/paths.h"
#include "support/time.h"
#include "support/try.h"

#include <algorithm>
#include <sys/stat.h>
#include <thread>

namespace tessaline {

namespace {

constexpr std::string_view kExtractFolderName = "history-extract-v1";
constexpr std::string_view kBadWindow = page_text("Choose a 30, 90, or 365 day history window.");
constexpr std::string_view kScanFailed = page_text("Usage history could not be read.");
constexpr std::uint32_t kDefaultDays = 30;
constexpr auto kResultLifetime = std::chrono::seconds(60);
constexpr std::size_t kMaxResults = 16;
// Each thread of a scan keeps buffers of its own; more than eight add memory on large machines
// for little time.
constexpr unsigned kMaxExtractThreads = 8;

// Calls the wake at the end of the body, on every path.
class WakeWhenDone {
public:
    explicit WakeWhenDone(const std::function<void()>& wake) : wake_(wake) {}
    ~WakeWhenDone() {
        if (wake_) {
            try {
                wake_();
            } catch (...) {
                // The wake only nudges the page; its failure changes nothing here.
            }
        }
    }
    WakeWhenDone(const WakeWhenDone&) = delete;
    WakeWhenDone& operator=(const WakeWhenDone&) = delete;

private:
    // A reference, not a copy: the function must outlive this object.
    const std::function<void()>& wake_;
};

} // namespace

// The clock is kept by reference and must outlive the service.
HistoryService::HistoryService(std::optional<std::filesystem::path> extract_folder,
                               ProfileResolver resolver, const Clock& clock, ScanOptions options)
    : extracts_(std::make_shared<ExtractCache>(std::move(extract_folder))),
      resolver_(std::move(resolver)), clock_(clock), scan_options_(options) {}

std::shared_ptr<TicketLock> HistoryService::profile_lock(const std::string& key) {
    const auto locks = locks_.lock();
    // References are only taken under this mutex, so a count of one means nobody holds or
    // awaits the lock and nobody can start to.
    std::erase_if(*locks, [](const auto& entry) { return entry.second.use_count() == 1; });
    // A new key gets an empty pointer here, filled below. The copy returned is made before the
    // mutex is released, so the next caller's sweep already counts it.
    auto& lock = (*locks)[key];
    if (!lock) {
        lock = std::make_shared<TicketLock>();
    }
    return lock;
}

std::optional<UsageHistory> HistoryService::cached_history(const std::string& key) const {
    const auto results = results_.lock();
    const auto found = results->find(key);
    // A reply stored at second 100 is served up to, but not at, second 160. An expired one stays
    // in the map until the next store removes it.
    if (found == results->end() || found->second.expires <= clock_.now_instant()) {
        return std::nullopt;
    }
    return found->second.history;
}

void HistoryService::store_history(const std::string& key, const UsageHistory& history) {
    const auto results = results_.lock();
    const auto now = clock_.now_instant();
    std::erase_if(*results, [&](const auto& entry) { return entry.second.expires <= now; });
    // With 16 unexpired replies left, all are dropped, even if `key` is among them and would only
    // be replaced. This bounds memory without tracking use; the cost is a new scan.
    if (results->size() >= kMaxResults) {
        results->clear();
    }
    results->insert_or_assign(key, CachedHistory{now + kResultLifetime, history});
}

unsigned default_extract_threads() {
    // hardware_concurrency may return 0 when the count is unknown, which becomes 1 here; 16
    // becomes 8.
    return std::clamp(std::thread::hardware_concurrency(), 1U, kMaxExtractThreads);
}

std::optional<std::filesystem::path> prepare_extract_folder(const std::filesystem::path& folder) {
    struct stat info {};
    // lstat looks at the link itself, where stat would follow it. A path that does not exist yet
    // fails here and goes on to be created.
    if (::lstat(folder.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        return std::nullopt;
    }
    // The chmod also narrows a folder that already existed with a wider mode.
    if (!create_private_folders(folder) || ::chmod(folder.c_str(), 0700) != 0) {
        return std::nullopt;
    }
    return folder;
}

std::optional<std::filesystem::path> history_extract_folder() {
    const auto cache = app_cache_dir();
    if (!cache) {
        return std::nullopt;
    }
    return prepare_extract_folder(*cache / kExtractFolderName);
}

std::unique_ptr<HistoryService> new_history_service() {
    return new_history_service(resolve_profile_dir);
}

std::unique_ptr<HistoryService> new_history_service(ProfileResolver resolver) {
    ScanOptions options;
    options.extract_threads = default_extract_threads();
    return std::make_unique<HistoryService>(history_extract_folder(), std::move(resolver),
                                            system_clock(), options);
}

UsageHistory scan_usage_history(CoreProvider provider,
                                const std::optional<std::filesystem::path>& profile_folder,
                                std::uint32_t days, const std::shared_ptr<ExtractCache>& extracts,
                                const Clock& clock, const ScanOptions& options) {
    // Stays empty for Cursor or without a folder; the scan is still called and makes the reply.
    std::vector<std::filesystem::path> roots;
    if (profile_folder) {
        if (provider == CoreProvider::Codex) {
            roots = {*profile_folder / "sessions", *profile_folder / "archived_sessions"};
        } else if (provider == CoreProvider::Claude) {
            roots = {*profile_folder / "projects"};
        }
    }
    const LocalDate today = local_date_of(clock.now_ms());
    return scan_history_logs(provider, roots, today, days, extracts, clock, options);
}

std::expected<std::string, std::string>
read_usage_history(HistoryService& service, CoreProvider provider,
                   std::optional<std::string> config_directory, std::optional<std::uint32_t> days,
                   const std::function<void()>& wake_quick_panel) {
    // Declared first, so destroyed last: the wake runs after the profile lock is released, and
    // also on the early error returns.
    const WakeWhenDone wake(wake_quick_panel);
    const std::uint32_t window = days.value_or(kDefaultDays);
    if (window != 30 && window != 90 && window != 365) {
        return std::unexpected(std::string(kBadWindow));
    }
    std::optional<std::filesystem::path> folder;
    if (provider != CoreProvider::Cursor) {
        if (!service.resolver()) {
            return std::unexpected(std::string(kScanFailed));
        }
        folder = TRY(service.resolver()(
            provider,
            config_directory ? std::optional<std::string_view>(*config_directory) : std::nullopt));
    }
    // Keyed by the folder's exact bytes: two folders whose names differ only in bytes that are
    // not UTF-8 must not share a lock or, worse, each other's replies.
    std::string lock_key(core_provider_id(provider));
    lock_key += ':';
    if (folder) {
        lock_key += folder->native();
    }
    // The window is only in this key: requests for 30 and 90 days of one folder wait for each
    // other but keep separate replies.
    const std::string cache_key = lock_key + ':' + std::to_string(window);

    // This pointer must outlive the guard below; it also keeps the use count above one, so
    // profile_lock does not drop the entry meanwhile.
    const auto lock = service.profile_lock(lock_key);
    std::lock_guard profile(*lock);
    // Looked up only once the lock is held: a request that waited behind a scan of the same window
    // finds that scan's reply.
    if (auto cached = service.cached_history(cache_key)) {
        return serialize_usage_history(*cached);
    }
    UsageHistory history;
    try {
        history = scan_usage_history(provider, folder, window, service.extracts(), service.clock(),
                                     service.scan_options());
    } catch (...) {
        // Nothing is stored on this path, so the next request scans again.
        return std::unexpected(std::string(kScanFailed));
    }
    service.store_history(cache_key, history);
    return serialize_usage_history(history);
}

} // namespace tessaline
