/*
 * Builds usage snapshots from what Cline and Kiro have saved on this device. For Cline, one
 * ClineScan walks the task folders of each root, reads their request ledgers and adds tokens to
 * per-day totals; its byte budget, totals and table of counted requests are shared by all roots,
 * so the same instance must read them all before the totals are used. For Kiro, one database row
 * is read, its age is checked, and its credit breakdowns become percentage metrics. Both readers
 * return an error text when they find nothing usable, so missing data is not shown as zero usage.
 */
#include "additional/local/cline_kiro.h"
#include "additional/mappers/rules.h"
#include "support/page_text.h"

#include "additional/local/usage_scan.h"
#include "providers/json_integers.h"
#include "support/bounded_read.h"
#include "support/foreign_files.h"
#include "support/hash.h"
#include "support/json.h"
#include "support/paths.h"
#include "support/time.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace tessaline {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoHomeMessage = page_text("The home directory is unavailable.");
constexpr std::string_view kNoClineUsageMessage =
    page_text("No supported request-level Cline usage was found. Current SDK session formats and "
              "aggregated deleted requests are not inferred as daily usage.");
constexpr std::string_view kClineNotice = page_text(
    "Cline VS Code/legacy CLI request history on this device. Cache tokens are separate in this "
    "source. No account quota, billing or account ownership inference.");
constexpr std::string_view kPartialClineNotice = page_text(
    "Partial Cline request history. Aggregated deleted/subagent rows without original request "
    "dates are excluded. No account quota or billing inference.");

constexpr std::string_view kNoConfigMessage =
    page_text("The configuration directory is unavailable.");
constexpr std::string_view kNoKiroStateMessage = page_text("No readable Kiro IDE state was found.");
constexpr std::string_view kKiroNotConfiguredMessage =
    page_text("The Kiro database could not be configured.");
constexpr std::string_view kNoKiroQuotaMessage =
    page_text("No bounded saved Kiro quota was found.");
constexpr std::string_view kKiroFormatMessage =
    page_text("The saved Kiro quota has an unsupported format.");
constexpr std::string_view kKiroUndatedMessage =
    page_text("Kiro has no dated saved quota. Open its account dashboard first.");
constexpr std::string_view kKiroStaleMessage = page_text(
    "Kiro's saved quota is older than 15 minutes or has a future timestamp. Refresh the account "
    "dashboard in Kiro.");
constexpr std::string_view kKiroEmptyMessage =
    page_text("Kiro has no supported unexpired saved quota. No zero allowance was inferred.");
constexpr std::string_view kKiroNotice = page_text(
    "Cached Kiro IDE quota at its saved timestamp, valid for at most 15 minutes. Open Kiro's "
    "account dashboard to update it. No credential read, token refresh or live request.");

// The cast makes length() count bytes instead of characters. A value above 1 MiB gives no row, so
// it ends in the same message as a missing key.
constexpr const char* kKiroQuery = "SELECT value FROM ItemTable WHERE key='kiro.kiroAgent' AND "
                                   "length(CAST(value AS BLOB))<=1048576 LIMIT 1";

// Shared by all roots of one scan, while kMaxLedgerBytes limits a single file: four ledgers of 16
// MiB use it up.
constexpr std::size_t kClineBudget = 64 * 1024 * 1024;
constexpr std::size_t kMaxLedgerBytes = 16 * 1024 * 1024;
// Counts every listed entry of a root, not just its folders.
constexpr std::size_t kMaxTasksPerRoot = 1'000;
constexpr std::size_t kMaxLedgerElements = 100'000;
constexpr std::size_t kMaxRequestIds = 100'000;
constexpr std::int64_t kMaxKiroAgeMs = 900'000;
// With one main quota, one trial and up to eight bonuses for each breakdown, a snapshot holds at
// most 160 Kiro metrics.
constexpr std::size_t kMaxBreakdowns = 16;
constexpr std::size_t kMaxBonuses = 8;

std::unexpected<std::string> failure(std::string_view message) {
    return std::unexpected(std::string(message));
}

// Tells an absent member from one that is present with an unusable value; callers forgive the
// first and reject or flag the second.
bool has_member(const nlohmann::json& object, std::string_view name) {
    return object.is_object() && object.contains(name);
}

// The tokens of one "api_req_started" row: input, output and both cache counts.
std::optional<std::uint64_t> request_tokens(const nlohmann::json& request) {
    const auto in = json_exact_u64(member_at(request, {"tokensIn"}));
    const auto out = json_exact_u64(member_at(request, {"tokensOut"}));
    if (!in || !out || *in >= kMaxExactTokens) {
        return std::nullopt;
    }
    std::uint64_t tokens = *in;
    // Adds one count to the running total. The sum is refused if it wraps around or reaches
    // kMaxExactTokens, so an accepted total is always below that limit.
    const auto add = [&](std::optional<std::uint64_t> part) {
        if (!part) {
            return false;
        }
        const std::uint64_t sum = tokens + *part;
        if (sum < tokens || sum >= kMaxExactTokens) {
            return false;
        }
        tokens = sum;
        return true;
    };
    // An absent cache count is 0, but one that is present and not an exact whole number rejects
    // the request. Input 1200, output 300 and cacheReads 5000 without cacheWrites give 6500.
    const auto optional_count = [&](std::string_view name) -> std::optional<std::uint64_t> {
        return has_member(request, name) ? json_exact_u64(member_at(request, {name}))
                                         : std::optional<std::uint64_t>(0);
    };
    if (!add(out) || !add(optional_count("cacheWrites")) || !add(optional_count("cacheReads"))) {
        return std::nullopt;
    }
    return tokens;
}

class ClineScan {
public:
    explicit ClineScan(std::int64_t now_ms) : now_ms_(now_ms) {}

    void read_root(const fs::path& root) {
        FolderListing listing(root);
        // A root that cannot be opened is passed over without marking the totals partial, since a
        // user may have just one of the Cline variants.
        if (!listing.opened()) {
            return;
        }
        FolderListing::Entry entry;
        for (std::size_t count = 1;; ++count) {
            const auto next = listing.next(entry);
            if (next == FolderListing::Next::end) {
                return;
            }
            // Checked after the end test, so a root with exactly 1000 entries finishes normally
            // and the 1001st marks the totals partial. A spent budget stops here too, once there
            // is still an entry to read.
            if (count > kMaxTasksPerRoot || budget_ == 0) {
                totals_.partial = true;
                return;
            }
            if (next == FolderListing::Next::unreadable) {
                totals_.partial = true;
                return;
            }
            if (next == FolderListing::Next::entry && entry.kind == FolderListing::Kind::folder) {
                read_ledger(root / entry.name, entry.name);
            }
        }
    }

    LocalUsageTotals& totals() { return totals_; }

private:
    void read_ledger(const fs::path& task, const std::string& task_name) {
        struct stat status {};
        // A task folder whose ledger is missing or cannot be opened also marks the totals partial.
        const auto fd = open_regular_file_nonblocking(task / "ui_messages.json", &status);
        if (!fd || status.st_size > static_cast<off_t>(kMaxLedgerBytes)) {
            // An oversized ledger is skipped unread; the tasks after it still count.
            totals_.partial = true;
            return;
        }
        // One byte more than allowed is requested, which tells a file that just fits from one that
        // is too long. With 10 MiB of budget left, a 12 MiB ledger yields 10 MiB plus one byte and
        // is refused. This also catches a file that grew after its size was checked.
        const std::size_t limit = std::min(budget_, kMaxLedgerBytes);
        auto bytes = read_to_end_limited(fd->get(), limit + 1);
        if (!bytes) {
            totals_.partial = true;
            return;
        }
        if (bytes->size() > limit) {
            totals_.partial = true;
            // Ends the whole scan: read_root stops at the next entry, in this root and in later
            // ones.
            budget_ = 0;
            return;
        }
        // Charged before parsing, so malformed ledgers use budget as well. It cannot wrap, because
        // the size is at most limit and limit is at most the budget.
        budget_ -= bytes->size();
        const auto ledger = parse_json(*bytes);
        if (!ledger || !ledger->is_array()) {
            totals_.partial = true;
            return;
        }
        // A longer array is not dropped; its first 100,000 elements are still read.
        if (ledger->size() > kMaxLedgerElements) {
            totals_.partial = true;
        }
        const std::size_t elements = std::min(ledger->size(), kMaxLedgerElements);
        for (std::size_t i = 0; i < elements; ++i) {
            // Checked before each row, so the table never grows past kMaxRequestIds. Once it is
            // full, rows that would just update a known request are left out too.
            if (counted_.size() > kMaxRequestIds - 1) {
                totals_.partial = true;
                return;
            }
            read_row((*ledger)[i], task_name);
        }
    }

    // Counts one ledger row if it is a dated API request with token counts. Rows of other kinds
    // are ignored silently; rows that stand for usage but cannot be placed or read mark the totals
    // partial.
    void read_row(const nlohmann::json& row, const std::string& task_name) {
        if (!is_json_text(member_at(row, {"type"}), "say")) {
            return;
        }
        const auto& say = member_at(row, {"say"});
        // These rows sum up several requests without their original dates, so their tokens cannot
        // be assigned to a day.
        if (is_json_text(say, "subagent_usage") || is_json_text(say, "deleted_api_reqs")) {
            totals_.partial = true;
            return;
        }
        if (!is_json_text(say, "api_req_started")) {
            return;
        }
        const auto& text = member_at(row, {"text"});
        // The request is a JSON document held as a string inside the row, so it needs a second
        // parse. A text that is not a string is treated like one that fails to parse.
        const auto request = text.is_string() ? parse_json(text.get_ref<const std::string&>())
                                              : std::unexpected(std::string());
        if (!request) {
            totals_.partial = true;
            return;
        }
        // With neither count present there is nothing to add, and the totals stay complete. If
        // just one of them is present, request_tokens fails below and the totals become partial.
        if (!has_member(*request, "tokensIn") && !has_member(*request, "tokensOut")) {
            return;
        }
        const auto ts = json_exact_i64(member_at(row, {"ts"}));
        const auto tokens = request_tokens(*request);
        if (!ts || !tokens) {
            totals_.partial = true;
            return;
        }
        // A request is known by its task folder and timestamp, without the root, so a task found
        // in two roots is counted once. The zero byte separates the parts: without it, task "a1"
        // at 23 and task "a" at 123 would share a key.
        std::string key = task_name;
        key.push_back('\0');
        key += std::to_string(*ts);
        const std::string id = sha256_hex(key);
        const auto known = counted_.find(id);
        const std::uint64_t before = known == counted_.end() ? 0 : known->second;
        // Rows with the same key are taken as states of one request, and the largest count wins.
        // Counts of 500, 800 and 600 add 500, then 300, then nothing, for 800 in total.
        if (known != counted_.end() && before >= *tokens) {
            return;
        }
        // The table is updated only when the day totals accept the tokens, so a rejected row does
        // not reduce what a later row with the same key may add.
        if (add_usage_to_day(totals_, *ts, *tokens - before, now_ms_)) {
            counted_[id] = *tokens;
        } else {
            totals_.partial = true;
        }
    }

    std::int64_t now_ms_;
    LocalUsageTotals totals_;
    std::size_t budget_ = kClineBudget;
    // Maps each request key to the tokens already added for it.
    std::unordered_map<std::string, std::uint64_t> counted_;
};

std::optional<std::int64_t> rfc3339_time(const nlohmann::json& value) {
    return value.is_string() ? parse_rfc3339_ms(value.get_ref<const std::string&>()) : std::nullopt;
}

// The first of two members that is an RFC 3339 time.
std::optional<std::int64_t> first_time(const nlohmann::json& object, std::string_view first,
                                       std::string_view second) {
    // A first member that is present but not a valid time also falls through to the second.
    if (auto time = rfc3339_time(member_at(object, {first}))) {
        return time;
    }
    return rfc3339_time(member_at(object, {second}));
}

// Turns a used and limit pair into a percentage, or gives nothing if either is missing or
// unusable. 12.5 used of 50 becomes 25 percent; the result is not capped here.
std::optional<Metric> kiro_credit_metric(std::string label, const nlohmann::json& object,
                                         std::optional<std::int64_t> reset) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    // Presence decides, not validity: if the precise member exists but is not a number, the plain
    // one is not tried and the metric is dropped.
    const auto pick = [&](std::string_view precise,
                          std::string_view plain) -> const nlohmann::json* {
        if (object.contains(precise)) {
            return &object.at(precise);
        }
        if (object.contains(plain)) {
            return &object.at(plain);
        }
        return nullptr;
    };
    const nlohmann::json* used = pick("currentUsageWithPrecision", "currentUsage");
    const nlohmann::json* limit = pick("usageLimitWithPrecision", "usageLimit");
    if (used == nullptr || limit == nullptr || !used->is_number() || !limit->is_number()) {
        return std::nullopt;
    }
    const double used_value = used->get<double>();
    const double limit_value = limit->get<double>();
    // The limit must be above zero because it is the divisor; writing the test as a negation also
    // rejects NaN.
    if (!passes_count(used_value) || !passes_count(limit_value) || !(limit_value > 0.0)) {
        return std::nullopt;
    }
    return Metric{.label = std::move(label),
                  .used_percent = used_value / limit_value * 100.0,
                  .reset_at = reset,
                  .period_minutes = std::nullopt};
}

// Appends the metrics of one breakdown in a fixed order: main credits, then the trial, then the
// bonuses.
void add_breakdown(std::vector<Metric>& metrics, const nlohmann::json& breakdown,
                   std::int64_t now) {
    const auto reset = first_time(breakdown, "nextDateReset", "resetDate");
    // After the reset the saved counts belong to a finished period, so the whole breakdown is
    // skipped, with its trial and bonuses. Without a reset date it is kept.
    if (reset && now >= *reset) {
        return;
    }
    const auto& resource = member_at(breakdown, {"resourceType"});
    const auto& kind = resource.is_string() ? resource : member_at(breakdown, {"type"});
    if (!is_json_text(kind, "CREDIT")) {
        return;
    }
    if (auto metric = kiro_credit_metric(page_text("Saved credits"), breakdown, reset)) {
        metrics.push_back(std::move(*metric));
    }
    const auto& trial = has_member(breakdown, "freeTrialInfo")
                            ? member_at(breakdown, {"freeTrialInfo"})
                            : member_at(breakdown, {"freeTrialUsage"});
    const auto trial_end = first_time(trial, "freeTrialExpiry", "expiryDate");
    // Kiro leaves the status out of a running trial's usage; its expiry still tells.
    const bool trial_active = !has_member(trial, "freeTrialStatus") ||
                              is_json_text(member_at(trial, {"freeTrialStatus"}), "ACTIVE");
    // Unlike the main credits, a trial needs an end date in the future; without one there is no
    // sign that it still runs.
    if (trial_active && trial_end && now < *trial_end) {
        if (auto metric = kiro_credit_metric(page_text("Saved trial credits"), trial, trial_end)) {
            metrics.push_back(std::move(*metric));
        }
    }
    const auto& bonuses = member_at(breakdown, {"bonuses"});
    if (!bonuses.is_array()) {
        return;
    }
    // The cap is on bonuses looked at, not on metrics added, so skipped ones use up places as
    // well.
    for (std::size_t i = 0; i < bonuses.size() && i < kMaxBonuses; ++i) {
        const auto& bonus = bonuses[i];
        const auto& status = member_at(bonus, {"status"});
        const auto bonus_end = first_time(bonus, "expiresAt", "expiryDate");
        // An exhausted bonus stays visible until it expires. Other statuses, and bonuses without a
        // date, are left out.
        if ((is_json_text(status, "EXHAUSTED") || is_json_text(status, "ACTIVE")) && bonus_end &&
            now < *bonus_end) {
            if (auto metric =
                    kiro_credit_metric(page_text("Saved bonus credits"), bonus, bonus_end)) {
                metrics.push_back(std::move(*metric));
            }
        }
    }
}

} // namespace

std::expected<AdditionalSnapshot, std::string> read_cline_usage(const ProviderSpec& spec,
                                                                const Clock& clock) {
    const auto home = home_dir();
    if (!home) {
        return failure(kNoHomeMessage);
    }
    std::vector<fs::path> roots;
    // The variable replaces the default folder under the home directory; the editor's storage
    // below is scanned in either case.
    if (const char* data = std::getenv("CLINE_DATA_DIR"); data != nullptr) {
        roots.push_back(fs::path(data) / "tasks");
    } else {
        roots.push_back(*home / ".cline/data/tasks");
    }
    if (const auto config = xdg_config_home()) {
        roots.push_back(*config / "Code/User/globalStorage" / kClineExtensionId / "tasks");
    }
    // One reading of the clock serves the scan and the snapshot, so both agree on the current day
    // even around midnight.
    const std::int64_t now = clock.now_ms();
    ClineScan scan(now);
    for (const fs::path& root : roots) {
        scan.read_root(root);
    }
    const LocalUsageTotals& totals = scan.totals();
    // Applies to partial scans too: unreadable ledgers alone do not produce a snapshot.
    if (totals.records == 0) {
        return failure(kNoClineUsageMessage);
    }
    AdditionalSnapshot snapshot = new_additional_snapshot(spec, now);
    snapshot.amounts = local_usage_amounts(totals, now);
    snapshot.warning = totals.partial;
    snapshot.notice = std::string(totals.partial ? kPartialClineNotice : kClineNotice);
    return snapshot;
}

std::expected<AdditionalSnapshot, std::string> read_kiro_quota(const ProviderSpec& spec,
                                                               const Clock& clock) {
    const auto config = home_dir() ? xdg_config_home() : std::nullopt;
    if (!config) {
        return failure(kNoConfigMessage);
    }
    std::optional<std::string> stored;
    const ForeignDatabaseFailure outcome =
        read_foreign_database(*config / "Kiro/User/globalStorage/state.vscdb",
                              [&](sqlite3* db) { return read_first_text(db, kKiroQuery, stored); });
    if (outcome != ForeignDatabaseFailure::none) {
        // A failure with its own text is reported with it; the rest are split between a database
        // that could not be set up and one that could not be read.
        if (const auto text = foreign_database_failure_text(outcome); !text.empty()) {
            return failure(text);
        }
        return failure(outcome == ForeignDatabaseFailure::busy_timeout ? kKiroNotConfiguredMessage
                                                                       : kNoKiroStateMessage);
    }
    // The database was read, but the query gave no row.
    if (!stored) {
        return failure(kNoKiroQuotaMessage);
    }
    const auto state = parse_json(*stored);
    if (!state) {
        return failure(kKiroFormatMessage);
    }
    // The dotted text is passed as a single member name, not as a path through nested objects.
    const auto& usage = member_at(*state, {"kiro.resourceNotifications.usageState"});
    const auto saved_at = json_exact_i64(member_at(usage, {"timestamp"}));
    if (!usage.is_object() || usage.empty() || !saved_at) {
        return failure(kKiroUndatedMessage);
    }
    const std::int64_t now = clock.now_ms();
    // The subtraction saturates, so an extreme saved timestamp cannot overflow. A future timestamp
    // gives a negative age and is refused; an age of exactly 900,000 ms passes, and one more
    // millisecond does not.
    const std::int64_t age = saturating_sub_ms(now, *saved_at);
    if (age < 0 || age > kMaxKiroAgeMs) {
        return failure(kKiroStaleMessage);
    }
    AdditionalSnapshot snapshot = new_additional_snapshot(spec, now);
    // The reading carries the time Kiro saved it, not the time of this read, so its real age stays
    // visible.
    snapshot.fetched_at = *saved_at;
    snapshot.cached = true;
    snapshot.warning = true;
    const auto& breakdowns = member_at(usage, {"usageBreakdowns"});
    if (breakdowns.is_array()) {
        for (std::size_t i = 0; i < breakdowns.size() && i < kMaxBreakdowns; ++i) {
            add_breakdown(snapshot.metrics, breakdowns[i], now);
        }
    }
    // Expired, unsupported or malformed entries leave the list empty, and that is reported as an
    // error instead of an empty quota.
    if (snapshot.metrics.empty()) {
        return failure(kKiroEmptyMessage);
    }
    snapshot.notice = std::string(kKiroNotice);
    return snapshot;
}

} // namespace tessaline
