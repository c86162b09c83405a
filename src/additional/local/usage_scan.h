#pragma once

// The shared machinery of the readers that turn another tool's usage records on this computer
// into device history: listing one folder's files, walking a tree of session files, reading
// JSON-lines files within fixed budgets with de-duplication, and adding each record's tokens to
// the local calendar day on which it happened. Everything here touches only the call's own
// state and the file system, read-only.

#include "additional/results.h"
#include "support/time.h"

#include <cstdint>
#include <dirent.h>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tessaline {

// One usage record as a line parser hands it over.
struct LocalUsageRecord {
    std::string id;         // de-duplication key
    std::int64_t timestamp; // ms since the epoch
    std::uint64_t tokens;

    bool operator==(const LocalUsageRecord&) const = default;
};

// Token totals per local day over the last 30 local days. Every day value and the total stay
// below 2^53, so they convert to doubles exactly.
struct LocalUsageTotals {
    std::map<LocalDate, std::uint64_t> days;
    std::uint64_t total = 0;
    // Records accepted, those older than the window included (counted, not added).
    std::uint64_t records = 0;
    bool partial = false; // some record, line, file or limit was skipped
};

// A line parser: nothing for a usage line that cannot be read (the scan becomes partial), else
// the line's records; an empty list for a line that is not a usage line.
using LocalLineParser = std::optional<std::vector<LocalUsageRecord>> (*)(const nlohmann::json&);

// Sums stay below this, so they convert to doubles exactly.
inline constexpr std::uint64_t kMaxExactTokens = 9'007'199'254'740'992; // 2^53

inline constexpr std::size_t kMaxUsageFolderEntries = 1'000;
inline constexpr std::size_t kMaxSessionFolders = 2'000;
inline constexpr std::size_t kMaxSessionFolderEntries = 2'000;
inline constexpr std::size_t kMaxSessionFiles = 1'000;
inline constexpr int kMaxSessionDepth = 8;
inline constexpr std::size_t kUsageReadBudget = 64 * 1024 * 1024;
inline constexpr std::size_t kMaxUsageLineBytes = 1024 * 1024;
inline constexpr std::size_t kMaxUsageRecordIds = 100'000;
inline constexpr int kUsageWindowDays = 30;

// One folder's entries in the order the system lists them, each with its own type (a link is
// neither a file nor a folder here), "." and ".." left out.
class FolderListing {
public:
    enum class Kind { regular, folder, other };
    struct Entry {
        std::string name;
        Kind kind = Kind::other;
    };
    enum class Next { entry, end, unreadable, uninspectable };

    explicit FolderListing(const std::filesystem::path& folder);
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;
    ~FolderListing();

    bool opened() const { return dir_ != nullptr; }
    // The next entry into `entry`; unreadable when the listing failed, uninspectable when the
    // entry's type could not be found.
    Next next(Entry& entry);

    // What a bounded walk says when it stops early.
    struct WalkFailures {
        std::string_view too_many;
        std::string_view unreadable;
        std::string_view uninspectable;
    };
    // Hands each entry to `visit`, at most `limit` entries of any kind; the text of the failure
    // that stopped the walk, or nothing once every entry was visited.
    template <typename Visit>
    std::optional<std::string_view> each(std::size_t limit, const WalkFailures& failures,
                                         Visit&& visit) {
        std::size_t count = 0;
        Entry entry;
        for (;;) {
            const Next step = next(entry);
            if (step == Next::end) {
                return std::nullopt;
            }
            if (++count > limit) {
                return failures.too_many;
            }
            if (step == Next::unreadable) {
                return failures.unreadable;
            }
            if (step == Next::uninspectable) {
                return failures.uninspectable;
            }
            visit(entry);
        }
    }

private:
    DIR* dir_;
};

// The regular files (links not followed) of one folder whose extension is exactly
// `extension`, in path order. At most kMaxUsageFolderEntries entries of any kind.
std::expected<std::vector<std::filesystem::path>, std::string>
list_usage_files(const std::filesystem::path& folder, std::string_view extension);

// The "jsonl" files of a tree, walked without following links, folders down to depth
// kMaxSessionDepth below `root`, in path order.
std::expected<std::vector<std::filesystem::path>, std::string>
list_session_files(const std::filesystem::path& root);

// Reads the files' lines through `parser` into totals. Fails only when no file could be opened.
std::expected<LocalUsageTotals, std::string>
read_jsonl_usage(const std::vector<std::filesystem::path>& files, LocalLineParser parser,
                 std::int64_t now_ms);

enum class AddUsageFailure { invalid_timestamp, future_timestamp, count_overflow };

// Adds `tokens` to the local day of `timestamp` (the offset in force at that instant) when that
// day is among the last 30 local days of `now_ms`; an older record is only counted.
std::expected<void, AddUsageFailure> add_usage_to_day(LocalUsageTotals& totals,
                                                      std::int64_t timestamp, std::uint64_t tokens,
                                                      std::int64_t now_ms);

// The rows Today, Yesterday and Last 30 days, in tokens.
std::vector<Amount> local_usage_amounts(const LocalUsageTotals& totals, std::int64_t now_ms);

} // namespace tessaline
