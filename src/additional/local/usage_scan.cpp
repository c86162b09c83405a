/*
 * Finds the usage files another tool keeps, reads their JSON lines and adds up tokens per local
 * calendar day. A listing function yields sorted paths, which `read_jsonl_usage` feeds through one
 * `JsonlScan`, whose byte budget, known record ids and totals carry over from file to file. Each
 * parsed record ends in `add_usage_to_day`, which alone changes the sums, and
 * `local_usage_amounts` turns the finished totals into display rows. The listings fail outright
 * when a limit is passed, whereas the reading stage mostly keeps what it has and sets `partial`.
 */
#include "additional/local/usage_scan.h"
#include "support/page_text.h"

#include "support/bounded_read.h"
#include "support/foreign_files.h"
#include "support/json.h"
#include "support/line_reader.h"
#include "support/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>

namespace tessaline {

namespace fs = std::filesystem;

namespace {

// The texts from here to `kNoUsageFilesMessage` belong to `list_usage_files`; those named after
// sessions belong to `list_session_files`.
constexpr std::string_view kNoUsageFolderMessage = page_text(
    "No readable local usage directory was found. Open the provider and record some usage first.");
constexpr std::string_view kTooManyUsageFilesMessage =
    page_text("There are too many local usage files to read safely.");
constexpr std::string_view kUsageFolderUnreadableMessage =
    page_text("The local usage directory could not be read.");
constexpr std::string_view kUsageFileUninspectableMessage =
    page_text("The local usage file could not be inspected.");
constexpr std::string_view kNoUsageFilesMessage = page_text(
    "No supported local usage files were found. Open the provider and record some usage first.");
constexpr std::string_view kTooManySessionFoldersMessage =
    page_text("Too many session directories to scan safely.");
constexpr std::string_view kSessionFolderUnreadableMessage =
    page_text("The local session directory could not be read.");
constexpr std::string_view kTooManySessionFilesMessage =
    page_text("Too many local session files to scan safely.");
constexpr std::string_view kSessionEntryUnreadableMessage =
    page_text("The local session entry could not be read.");
constexpr std::string_view kSessionEntryUninspectableMessage =
    page_text("The local session entry could not be inspected.");
constexpr std::string_view kSessionNestingMessage =
    page_text("The local session directory nesting exceeds the scan limit.");
constexpr std::string_view kNoSessionFilesMessage =
    page_text("No recorded session files were found. Use the provider first.");
constexpr std::string_view kNoUsageFileReadMessage =
    page_text("No local usage files could be read.");

constexpr std::int64_t kMsPerDay = 86'400'000;

// The text after the last "."; a name whose only "." is its first character has none.
bool has_extension(std::string_view name, std::string_view extension) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return false;
    }
    // The comparison is exact: "a.JSONL" does not match "jsonl", and "a.jsonl.bak" has the
    // extension "bak".
    return name.substr(dot + 1) == extension;
}

// Component by component, each as bytes; a prefix sorts first.
void sort_paths(std::vector<fs::path>& paths) {
    // Comparing whole path strings would give another order: "a-b/x" would come before "a/x"
    // because '-' sorts below '/'. By components "a" is a prefix of "a-b", so "a/x" comes first.
    // The order matters to the scan, since files after the point where the budget ends stay unread
    // and the first timestamp seen for an id is the one kept.
    std::stable_sort(paths.begin(), paths.end(), [](const fs::path& a, const fs::path& b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](const fs::path& x, const fs::path& y) { return x.native() < y.native(); });
    });
}

std::unexpected<std::string> failure(std::string_view message) {
    return std::unexpected(std::string(message));
}

bool is_json_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// What has already been added to the totals for one record id: its day's timestamp and the highest
// token count so far.
struct Seen {
    std::int64_t timestamp;
    std::uint64_t tokens;
};

// One scan's state across all its files.
class JsonlScan {
public:
    JsonlScan(LocalLineParser parser, std::int64_t now_ms) : parser_(parser), now_ms_(now_ms) {}

    // Reads one file; false once reading must stop altogether.
    bool read_file(int fd) {
        LineReader reader(fd);
        std::string line;
        for (;;) {
            // Asking for one byte more than allowed tells a line that just fits from one that is
            // too long: with 10 bytes of budget left the limit is 11, and a length of 11 means the
            // budget is exceeded.
            const auto got = reader.read_line(line, std::min(budget_, kMaxUsageLineBytes) + 1);
            // A read error gives up only this file; what it already contributed stays, and the
            // caller goes on to the next one.
            if (!got) {
                totals_.partial = true;
                return true;
            }
            const std::size_t length = *got;
            if (length == 0) {
                return budget_ > 0;
            }
            // A full id table stops the scan as well, because a new id could no longer be
            // de-duplicated. Zeroing the budget records that nothing more may be read.
            if (length > budget_ || seen_.size() > kMaxUsageRecordIds - 1) {
                totals_.partial = true;
                budget_ = 0;
                return false;
            }
            budget_ -= length;
            if (length > kMaxUsageLineBytes) {
                totals_.partial = true;
                // When the byte past the limit is itself the newline, the line has been consumed
                // whole. Otherwise its remainder must be skipped, or the next read would take the
                // middle of this line for a new one.
                if (line.back() != '\n' && !discard_rest_of_line(reader, line)) {
                    return false;
                }
                continue;
            }
            read_line_records(line);
        }
    }

    LocalUsageTotals& totals() { return totals_; }

private:
    // Skips to the end of an overlong line; false once the budget ran out on the way.
    bool discard_rest_of_line(LineReader& reader, std::string& scratch) {
        // The caller has already set `partial`, so running out of budget here needs no further
        // mark. The skipped bytes are charged to the budget too, which keeps one huge line from
        // causing unbounded reading.
        for (;;) {
            if (budget_ == 0) {
                return false;
            }
            // No extra byte is asked for here: the limit never exceeds the budget, so the
            // subtraction below cannot wrap around.
            const auto got = reader.read_line(scratch, std::min(budget_, kMaxUsageLineBytes));
            if (!got || *got == 0) {
                if (!got) {
                    totals_.partial = true;
                }
                return true;
            }
            budget_ -= *got;
            if (scratch.back() == '\n') {
                return true;
            }
        }
    }

    void read_line_records(std::string_view line) {
        while (!line.empty() && is_json_space(line.front())) {
            line.remove_prefix(1);
        }
        // A blank line is no error and leaves `partial` alone. The newline counts as space, so a
        // line holding only "\n" ends up empty.
        if (line.empty()) {
            return;
        }
        const auto value = parse_json(line);
        if (!value) {
            totals_.partial = true;
            return;
        }
        // No value means a usage line that could not be read and makes the totals partial; an
        // empty list means the line was about something else and passes silently.
        const auto records = parser_(*value);
        if (!records) {
            totals_.partial = true;
            return;
        }
        for (const LocalUsageRecord& record : *records) {
            add_record(record);
        }
    }

    // Repeated ids are merged by keeping the highest count. If one id arrives with 100, 250 and
    // then 200 tokens at the same timestamp, the first adds 100, the second adds the difference of
    // 150 and the third adds nothing, leaving 250.
    void add_record(const LocalUsageRecord& record) {
        const auto known = seen_.find(record.id);
        if (known == seen_.end()) {
            // The check in `read_file` runs once per line, but one line can yield several records,
            // so the limit is checked again for each new id.
            if (seen_.size() >= kMaxUsageRecordIds) {
                totals_.partial = true;
                return;
            }
            if (add_usage_to_day(totals_, record.timestamp, record.tokens, now_ms_)) {
                // The id is remembered only after the tokens were accepted, so a rejected record
                // does not block a later one with the same id. Records older than the window are
                // accepted and remembered too.
                seen_.emplace(record.id, Seen{record.timestamp, record.tokens});
            } else {
                totals_.partial = true;
            }
            return;
        }
        Seen& seen = known->second;
        // The earlier tokens already sit on the first timestamp's day, so a record that
        // contradicts it is dropped instead of being split over two days.
        if (seen.timestamp != record.timestamp) {
            totals_.partial = true;
            return;
        }
        if (record.tokens <= seen.tokens) {
            return;
        }
        if (add_usage_to_day(totals_, record.timestamp, record.tokens - seen.tokens, now_ms_)) {
            // Updated only on success, so that `seen.tokens` keeps matching what the totals hold
            // for this id.
            seen.tokens = record.tokens;
        } else {
            totals_.partial = true;
        }
    }

    LocalLineParser parser_;
    std::int64_t now_ms_;
    LocalUsageTotals totals_;
    // Shared by all files of the scan, not renewed for each one.
    std::size_t budget_ = kUsageReadBudget;
    std::unordered_map<std::string, Seen> seen_;
};

// Days of the proleptic calendar that a date type of years -262,143 to 262,142 can hold.
bool is_representable_day(std::int64_t days) {
    static const std::int64_t first = days_from_civil(-262'143, 1, 1);
    static const std::int64_t last = days_from_civil(262'142, 12, 31);
    return days >= first && days <= last;
}

// Plain division rounds toward zero, which would put the last millisecond before the epoch on day
// 0: -1 / 86,400,000 is 0, while this gives -1. An exact multiple is not adjusted.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t quotient = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? quotient - 1 : quotient;
}

} // namespace

// A folder that cannot be opened leaves `dir_` null. Callers must check `opened()` before calling
// `next`, which passes the handle straight to `readdir`.
FolderListing::FolderListing(const fs::path& folder) : dir_(::opendir(folder.c_str())) {}

FolderListing::~FolderListing() {
    if (dir_ != nullptr) {
        ::closedir(dir_);
    }
}

FolderListing::Next FolderListing::next(Entry& entry) {
    for (;;) {
        // `readdir` returns null both at the end and on an error, and leaves `errno` untouched at
        // the end. Without this reset an older error would make a normal end look unreadable.
        errno = 0;
        const dirent* found = ::readdir(dir_);
        if (found == nullptr) {
            return errno == 0 ? Next::end : Next::unreadable;
        }
        const std::string_view name = found->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        entry.name = name;
        unsigned char type = found->d_type;
        // Some file systems do not report the type with the entry, so it is looked up, without
        // following a link.
        if (type == DT_UNKNOWN) {
            struct stat status {};
            if (::fstatat(::dirfd(dir_), found->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
                return Next::uninspectable;
            }
            // `DT_LNK` stands here for whatever is neither a regular file nor a folder; it becomes
            // `Kind::other` below.
            type = S_ISREG(status.st_mode) ? DT_REG : S_ISDIR(status.st_mode) ? DT_DIR : DT_LNK;
        }
        entry.kind = type == DT_REG ? Kind::regular : type == DT_DIR ? Kind::folder : Kind::other;
        return Next::entry;
    }
}

std::expected<std::vector<fs::path>, std::string> list_usage_files(const fs::path& folder,
                                                                   std::string_view extension) {
    FolderListing listing(folder);
    if (!listing.opened()) {
        return failure(kNoUsageFolderMessage);
    }
    std::vector<fs::path> files;
    const auto stopped = listing.each(
        kMaxUsageFolderEntries,
        {kTooManyUsageFilesMessage, kUsageFolderUnreadableMessage, kUsageFileUninspectableMessage},
        [&](const FolderListing::Entry& entry) {
            if (entry.kind == FolderListing::Kind::regular &&
                has_extension(entry.name, extension)) {
                files.push_back(folder / entry.name);
            }
        });
    // A walk that stopped early discards the files found so far, so a caller never takes a cut-off
    // list for a complete one.
    if (stopped) {
        return failure(*stopped);
    }
    if (files.empty()) {
        return failure(kNoUsageFilesMessage);
    }
    sort_paths(files);
    return files;
}

// Walks depth first with its own stack instead of recursion; the order of visits does not matter
// because the result is sorted at the end. Any folder or entry that cannot be read fails the whole
// listing.
std::expected<std::vector<fs::path>, std::string> list_session_files(const fs::path& root) {
    std::vector<std::pair<fs::path, int>> stack{{root, 0}};
    std::size_t folders_read = 0;
    std::vector<fs::path> files;
    FolderListing::Entry entry;
    while (!stack.empty()) {
        auto [folder, depth] = std::move(stack.back());
        stack.pop_back();
        // The root counts as the first folder, so 2,000 are read and the next one taken from the
        // stack fails the walk.
        if (folders_read >= kMaxSessionFolders) {
            return failure(kTooManySessionFoldersMessage);
        }
        FolderListing listing(folder);
        if (!listing.opened()) {
            return failure(kSessionFolderUnreadableMessage);
        }
        ++folders_read;
        std::size_t entries = 0;
        for (;;) {
            const auto next = listing.next(entry);
            if (next == FolderListing::Next::end) {
                break;
            }
            // Tested for each entry before its kind is known: once 1,000 files are collected, one
            // more entry of any sort fails the walk, even a file with another extension. Exactly
            // 1,000 files pass if no entry follows.
            if (++entries > kMaxSessionFolderEntries || files.size() >= kMaxSessionFiles) {
                return failure(kTooManySessionFilesMessage);
            }
            if (next == FolderListing::Next::unreadable) {
                return failure(kSessionEntryUnreadableMessage);
            }
            if (next == FolderListing::Next::uninspectable) {
                return failure(kSessionEntryUninspectableMessage);
            }
            if (entry.kind == FolderListing::Kind::regular && has_extension(entry.name, "jsonl")) {
                files.push_back(folder / entry.name);
            } else if (entry.kind == FolderListing::Kind::folder) {
                // The root has depth 0, so folders at depth 8 are still read, but a folder found
                // inside one of them fails the walk, even if it is empty.
                if (depth >= kMaxSessionDepth) {
                    return failure(kSessionNestingMessage);
                }
                stack.emplace_back(folder / entry.name, depth + 1);
            }
        }
    }
    if (files.empty()) {
        return failure(kNoSessionFilesMessage);
    }
    sort_paths(files);
    return files;
}

std::expected<LocalUsageTotals, std::string>
read_jsonl_usage(const std::vector<fs::path>& files, LocalLineParser parser, std::int64_t now_ms) {
    JsonlScan scan(parser, now_ms);
    std::size_t opened = 0;
    for (const fs::path& path : files) {
        const auto file = open_regular_file_nonblocking(path);
        if (!file) {
            // A file that cannot be opened, perhaps because it vanished after the listing, costs
            // completeness but not the result. Only when none opens does the call fail.
            scan.totals().partial = true;
            continue;
        }
        ++opened;
        if (!scan.read_file(file->get())) {
            break;
        }
    }
    if (opened == 0) {
        return failure(kNoUsageFileReadMessage);
    }
    return std::move(scan.totals());
}

// All checks come before the first change to the sums, so a failure leaves `totals` exactly as it
// was and the caller can simply carry on.
std::expected<void, AddUsageFailure> add_usage_to_day(LocalUsageTotals& totals,
                                                      std::int64_t timestamp, std::uint64_t tokens,
                                                      std::int64_t now_ms) {
    // Checked before the timestamp is converted to a local date, so that conversion only sees days
    // within the supported range.
    if (!is_representable_day(floor_div(timestamp, kMsPerDay))) {
        return std::unexpected(AddUsageFailure::invalid_timestamp);
    }
    if (timestamp > now_ms) {
        return std::unexpected(AddUsageFailure::future_timestamp);
    }
    const LocalDate day = local_date_of(timestamp);
    // Today is one of the 30 days, hence 29 days back: on 30 March the window starts on 1 March.
    const LocalDate first_day = add_days(local_date_of(now_ms), -(kUsageWindowDays - 1));
    if (day < first_day) {
        ++totals.records;
        return {};
    }
    // The sum is unsigned, so an overflow wraps to a smaller number; the first comparison catches
    // that and the second keeps the total below 2^53.
    const std::uint64_t total = totals.total + tokens;
    if (total < totals.total || total >= kMaxExactTokens) {
        return std::unexpected(AddUsageFailure::count_overflow);
    }
    const auto known = totals.days.find(day);
    const std::uint64_t before = known == totals.days.end() ? 0 : known->second;
    const std::uint64_t day_total = before + tokens;
    if (day_total < before || day_total >= kMaxExactTokens) {
        return std::unexpected(AddUsageFailure::count_overflow);
    }
    // Day and total change together, only after both passed their limits, so the total remains the
    // sum of the days.
    totals.days[day] = day_total;
    totals.total = total;
    ++totals.records;
    return {};
}

// `now_ms` should be the one the totals were built with: the 30-day row takes the stored total as
// it is, while the other two rows look up days relative to this instant.
std::vector<Amount> local_usage_amounts(const LocalUsageTotals& totals, std::int64_t now_ms) {
    const LocalDate today = local_date_of(now_ms);
    const auto day_total = [&](LocalDate day) {
        const auto found = totals.days.find(day);
        // A day without an entry shows as 0. Values stay below 2^53, so the conversion loses
        // nothing.
        return static_cast<double>(found == totals.days.end() ? 0 : found->second);
    };
    const auto row = [](std::string label, double value) {
        return Amount{.label = std::move(label), .value = value, .currency = {}, .unit = "tokens"};
    };
    return {row(page_text("Today"), day_total(today)),
            row(page_text("Yesterday"), day_total(add_days(today, -1))),
            row(page_text("Last 30 days"), static_cast<double>(totals.total))};
}

} // namespace tessaline
