/*
 * Reads the usage records of four coding tools and adds them up as tokens per local day. Xal, Pi
 * and Muse keep JSON lines: their readers list the files and pass them to read_jsonl_usage
 * together with a line parser. Such a parser has three answers: an empty list for a line without
 * usage, nullopt for a usage line that is malformed, and records otherwise. Zcode keeps SQLite
 * databases, which one ZcodeScan reads in turn, so that totals and row budget carry over from each
 * database to the next.
 */
#include "additional/local/history_readers.h"
#include "additional/mappers/rules.h"
#include "support/page_text.h"

#include "providers/json_integers.h"
#include "support/foreign_files.h"
#include "support/hash.h"
#include "support/json.h"
#include "support/time.h"

#include <string_view>
#include <utility>

namespace tessaline {

namespace fs = std::filesystem;

namespace {

using Records = std::optional<std::vector<LocalUsageRecord>>;

// Counted in bytes, not characters. The limit also holds for Muse's model names, which pass
// through record_id_text before they enter a key.
constexpr std::size_t kMaxRecordIdBytes = 256;
constexpr std::size_t kMaxMuseChildren = 128;
// One budget for all databases of a scan. The LIMIT in kZcodeQuery is this number plus one, so
// change the two together.
constexpr std::size_t kMaxZcodeRows = 100'000;

constexpr std::string_view kZcodeUnreadableMessage =
    page_text("The local Zcode databases could not be read or have an unsupported usage schema.");

// add_row reads these five columns by position, so their order matters. With the newest rows
// first, running out of budget loses the oldest rows of that database.
constexpr const char* kZcodeQuery =
    "SELECT started_at,input_tokens,output_tokens,cache_read_input_tokens,"
    "cache_creation_input_tokens FROM model_usage WHERE started_at>=?1 ORDER BY started_at DESC "
    "LIMIT 100001";

// Tells an absent member from one that is present but null: the latter still counts as there, so
// callers go on to check its value.
bool has_member(const nlohmann::json& object, std::string_view name) {
    return object.is_object() && object.contains(name);
}

// A text of 1 to 256 bytes.
std::optional<std::string> record_id_text(const nlohmann::json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    const auto& text = value.get_ref<const std::string&>();
    if (text.empty() || text.size() > kMaxRecordIdBytes) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::int64_t> rfc3339_member(const nlohmann::json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    return parse_rfc3339_ms(value.get_ref<const std::string&>());
}

// a + b when it neither overflows nor reaches 2^53.
std::optional<std::uint64_t> exact_sum(std::uint64_t a, std::uint64_t b) {
    // Unsigned addition wraps around, so an overflow shows as a sum below a: 2^64 - 1 plus 2 gives
    // 1.
    const std::uint64_t sum = a + b;
    if (sum < a || sum >= kMaxExactTokens) {
        return std::nullopt;
    }
    return sum;
}

// Input tokens that include their cached part, plus output: the tokens of one request, or none
// when the parts do not add up.
std::optional<std::uint64_t> input_output_tokens(std::uint64_t input, std::uint64_t output,
                                                 std::uint64_t cache_read,
                                                 std::uint64_t cache_write) {
    // The cached parts are only checked, never added, because input already contains them. Input
    // 1000, output 200, read 700 and write 100 give 1200; with write 400 the cached part is 1100,
    // more than the input, and there is no result.
    const std::uint64_t cached = cache_read + cache_write;
    if (cached < cache_read || cached > input) {
        return std::nullopt;
    }
    return exact_sum(input, output);
}

Records one_record(std::string id, std::int64_t timestamp, std::uint64_t tokens) {
    return std::vector<LocalUsageRecord>{{std::move(id), timestamp, tokens}};
}

// The result is empty both for an event of another kind and for a broken usage event. Only
// is_usage_event tells them apart, so callers test it before they look at the record.
std::optional<LocalUsageRecord> parse_muse_event(const nlohmann::json& event_line,
                                                 bool& is_usage_event) {
    is_usage_event = false;
    const auto& payload = member_at(event_line, {"payload"});
    const auto& event = member_at(payload, {"event"});
    if (!is_json_text(member_at(event_line, {"payload_type"}), "runtime.session") ||
        !payload.is_object() || !event.is_object() ||
        !is_json_text(member_at(event, {"type"}), "model_completed")) {
        return std::nullopt;
    }
    is_usage_event = true;
    const auto recorded_at = json_exact_i64(member_at(event_line, {"recorded_at"}));
    const auto& usage = member_at(event, {"usage"});
    const auto input = json_exact_u64(member_at(usage, {"input_tokens"}));
    const auto output = json_exact_u64(member_at(usage, {"output_tokens"}));
    if (!recorded_at || !input || !output) {
        return std::nullopt;
    }
    const auto sum = exact_sum(*input, *output);
    if (!sum) {
        return std::nullopt;
    }
    std::uint64_t tokens = *sum;
    // A reported total replaces the sum but may not be smaller. Input 100 and output 50 give 150
    // without a total and 180 with a total of 180, while a total of 120 makes the event malformed.
    if (has_member(usage, "total_tokens")) {
        const auto total = json_exact_u64(member_at(usage, {"total_tokens"}));
        if (!total || *total >= kMaxExactTokens || *total < *sum) {
            return std::nullopt;
        }
        tokens = *total;
    }
    const auto model = record_id_text(member_at(event, {"model"}));
    const auto sequence = json_exact_u64(member_at(event_line, {"sequence"}));
    if (!model || !sequence) {
        return std::nullopt;
    }
    // The zero bytes keep the parts apart: without them, time 12 with sequence 3 and time 1 with
    // sequence 23 would start the same key. The model comes last because it is the one part of
    // free text.
    std::string key = std::to_string(*recorded_at);
    key.push_back('\0');
    key += std::to_string(*sequence);
    key.push_back('\0');
    key += *model;
    // recorded_at is in microseconds and the record's time in milliseconds: 1700000000123456
    // becomes 1700000000123. The key above keeps the full precision.
    return LocalUsageRecord{sha256_hex(key), *recorded_at / 1000, tokens};
}

// Zcode: the 30-day window of each database, newest first, within one row budget.
class ZcodeScan {
public:
    explicit ZcodeScan(std::int64_t now_ms) : now_ms_(now_ms) {
        // Today and the 29 days before it make 30 days; on 30 March the window opens on 1 March.
        const LocalDate first_day = add_days(local_date_of(now_ms), -29);
        // If that day has no exact local midnight, the cutoff is 0 and the query takes rows from
        // 1970 on.
        cutoff_ = exact_local_midnight_ms(first_day).value_or(0);
    }

    // Whether the database was read.
    bool read(const fs::path& path) {
        auto opened = open_foreign_database(path);
        if (!opened.db) {
            // One database that fails marks the totals as partial even when the others are read in
            // full.
            totals_.partial = true;
            return false;
        }
        SqliteStatement query = prepare_statement(opened.db.get(), kZcodeQuery, 1);
        // Preparing the query fails when the table or one of its columns is missing, so an unknown
        // schema ends here before a row is read.
        if (!query || sqlite3_bind_int64(query.get(), 1, cutoff_) != SQLITE_OK) {
            totals_.partial = true;
            return false;
        }
        for (std::size_t fetched = 0; fetched <= kMaxZcodeRows; ++fetched) {
            const int step = sqlite3_step(query.get());
            if (step == SQLITE_DONE) {
                break;
            }
            // A failure midway keeps the rows already added, and read still returns true: the
            // result is partial history, not an unreadable database.
            if (step != SQLITE_ROW) {
                totals_.partial = true;
                break;
            }
            // The count runs on across databases and includes rows that add_row rejects. After
            // 60,000 rows in the first, the second may give 40,000 more, and its next row stops
            // the scan. Exactly 100,000 rows in all do not make the totals partial.
            if (++rows_ > kMaxZcodeRows) {
                totals_.partial = true;
                stopped_ = true;
                break;
            }
            add_row(query.get());
        }
        return true;
    }

    bool stopped() const { return stopped_; }
    LocalUsageTotals& totals() { return totals_; }

private:
    void add_row(sqlite3_stmt* row) {
        // SQLite lets a column hold values of any type, and sqlite3_column_int64 would quietly
        // turn a text or NULL into a number. Such a row is left out and the totals become partial.
        for (int column = 0; column < 5; ++column) {
            if (sqlite3_column_type(row, column) != SQLITE_INTEGER) {
                totals_.partial = true;
                return;
            }
        }
        const auto value = [&](int column) { return sqlite3_column_int64(row, column); };
        const std::int64_t input = value(1);
        const std::int64_t output = value(2);
        const std::int64_t cache_read = value(3);
        const std::int64_t cache_write = value(4);
        // This must come before the casts below, since -1 would turn into 2^64 - 1 as an unsigned
        // number.
        if (input < 0 || output < 0 || cache_read < 0 || cache_write < 0) {
            totals_.partial = true;
            return;
        }
        const auto tokens = input_output_tokens(
            static_cast<std::uint64_t>(input), static_cast<std::uint64_t>(output),
            static_cast<std::uint64_t>(cache_read), static_cast<std::uint64_t>(cache_write));
        // started_at is in milliseconds, the unit of now_ms_ and of the cutoff it was compared
        // with.
        if (!tokens || !add_usage_to_day(totals_, value(0), *tokens, now_ms_)) {
            totals_.partial = true;
        }
    }

    std::int64_t now_ms_;
    std::int64_t cutoff_ = 0;
    std::size_t rows_ = 0;
    // Set once the row budget is spent; it tells read_zcode_usage to leave the remaining databases
    // unopened.
    bool stopped_ = false;
    LocalUsageTotals totals_;
};

} // namespace

// Lines of another type are skipped, but a provider_usage line with a version other than 1 or 2 is
// malformed. All four counts must be present, even when they are zero, and the line's own id is
// kept without hashing.
Records parse_xal_line(const nlohmann::json& value) {
    if (!value.is_object() || !is_json_text(member_at(value, {"type"}), "provider_usage")) {
        return std::vector<LocalUsageRecord>{};
    }
    const auto version = json_exact_u64(member_at(value, {"version"}));
    auto id = record_id_text(member_at(value, {"id"}));
    const auto timestamp = rfc3339_member(member_at(value, {"timestamp"}));
    const auto& usage = member_at(value, {"usage"});
    const auto input = json_exact_u64(member_at(usage, {"totalInputTokens"}));
    const auto output = json_exact_u64(member_at(usage, {"outputTokens"}));
    const auto cache_read = json_exact_u64(member_at(usage, {"cacheReadInputTokens"}));
    const auto cache_write = json_exact_u64(member_at(usage, {"cacheWriteInputTokens"}));
    if (!version || (*version != 1 && *version != 2) || !id || !timestamp || !input || !output ||
        !cache_read || !cache_write) {
        return std::nullopt;
    }
    const auto tokens = input_output_tokens(*input, *output, *cache_read, *cache_write);
    if (!tokens) {
        return std::nullopt;
    }
    return one_record(std::move(*id), *timestamp, *tokens);
}

Records parse_pi_line(const nlohmann::json& value) {
    const auto& type = member_at(value, {"type"});
    // The object that holds the usage: the line itself for three of the types, the inner message
    // for an assistant's reply. Messages of other roles are skipped.
    const nlohmann::json* carrier = nullptr;
    if (is_json_text(type, "usage") || is_json_text(type, "compaction") ||
        is_json_text(type, "branch_summary")) {
        carrier = &value;
    } else if (is_json_text(type, "message") &&
               is_json_text(member_at(value, {"message", "role"}), "assistant")) {
        carrier = &member_at(value, {"message"});
    } else {
        return std::vector<LocalUsageRecord>{};
    }
    const auto& usage = member_at(*carrier, {"usage"});
    if (usage.is_null()) {
        return std::vector<LocalUsageRecord>{};
    }
    const auto total = json_exact_u64(member_at(usage, {"totalTokens"}));
    if (!total || *total >= kMaxExactTokens) {
        return std::nullopt;
    }
    // The id comes from the line even when the usage sits in the inner message.
    const auto id = record_id_text(member_at(value, {"id"}));
    if (!id) {
        return std::nullopt;
    }
    // A whole number in the carrier wins. If there is none, the line's own timestamp is read as
    // RFC 3339 text.
    auto time = json_exact_i64(member_at(*carrier, {"timestamp"}));
    if (!time) {
        time = rfc3339_member(member_at(value, {"timestamp"}));
    }
    if (!time) {
        return std::nullopt;
    }
    // The parts are optional and serve only as a check, each on its own against the total: with a
    // total of 500, a cacheRead of 450 passes and an output of 600 rejects the line.
    for (std::string_view part : {"input", "output", "cacheRead", "cacheWrite"}) {
        if (!has_member(usage, part)) {
            continue;
        }
        const auto count = json_exact_u64(member_at(usage, {part}));
        if (!count || *count > *total) {
            return std::nullopt;
        }
    }
    // The time is part of the key, so the same id at two different times makes two records.
    std::string key = *id;
    key.push_back('\0');
    key += std::to_string(*time);
    return one_record(sha256_hex(key), *time, *total);
}

// A line is either one event or a batch whose children each hold an event as JSON text. A batch
// counts as a whole: one malformed child discards the records of its siblings too, while children
// of other kinds are passed over.
Records parse_muse_line(const nlohmann::json& value) {
    const auto& children = member_at(value, {"children"});
    bool is_usage_event = false;
    if (!children.is_array()) {
        auto record = parse_muse_event(value, is_usage_event);
        if (!is_usage_event) {
            return std::vector<LocalUsageRecord>{};
        }
        if (!record) {
            return std::nullopt;
        }
        return std::vector<LocalUsageRecord>{std::move(*record)};
    }
    if (children.size() > kMaxMuseChildren) {
        return std::nullopt;
    }
    std::vector<LocalUsageRecord> records;
    for (const auto& child : children) {
        const auto& text = member_at(child, {"record_json"});
        if (!text.is_string()) {
            return std::nullopt;
        }
        const auto event = parse_json(text.get_ref<const std::string&>());
        if (!event) {
            return std::nullopt;
        }
        // The flag can be reused from child to child because parse_muse_event clears it first.
        auto record = parse_muse_event(*event, is_usage_event);
        if (!is_usage_event) {
            continue;
        }
        if (!record) {
            return std::nullopt;
        }
        records.push_back(std::move(*record));
    }
    return records;
}

std::expected<LocalUsageTotals, std::string> read_xal_usage(const fs::path& folder,
                                                            std::int64_t now_ms) {
    auto files = list_usage_files(folder / "usage", "jsonl");
    if (!files) {
        return std::unexpected(std::move(files.error()));
    }
    return read_jsonl_usage(*files, parse_xal_line, now_ms);
}

std::expected<LocalUsageTotals, std::string> read_zcode_usage(const fs::path& folder,
                                                              std::int64_t now_ms) {
    auto files = list_usage_files(folder / "cli/db", "sqlite");
    if (!files) {
        return std::unexpected(std::move(files.error()));
    }
    ZcodeScan scan(now_ms);
    std::size_t read = 0;
    for (const fs::path& path : *files) {
        if (scan.read(path)) {
            ++read;
        }
        if (scan.stopped()) {
            break;
        }
    }
    // One readable database is enough for a result. The error is for when none could be read,
    // which includes an empty list of files.
    if (read == 0) {
        return std::unexpected(std::string(kZcodeUnreadableMessage));
    }
    return std::move(scan.totals());
}

std::expected<LocalUsageTotals, std::string> read_pi_usage(const fs::path& folder,
                                                           std::int64_t now_ms) {
    auto files = list_session_files(folder / "sessions");
    if (!files) {
        return std::unexpected(std::move(files.error()));
    }
    return read_jsonl_usage(*files, parse_pi_line, now_ms);
}

std::expected<LocalUsageTotals, std::string> read_muse_usage(const fs::path& folder,
                                                             std::int64_t now_ms) {
    // The folder is the data folder that applications share, not Muse's own, hence the extra
    // "muse" in the path.
    auto files = list_session_files(folder / "muse/sessions");
    if (!files) {
        return std::unexpected(std::move(files.error()));
    }
    return read_jsonl_usage(*files, parse_muse_line, now_ms);
}

} // namespace tessaline
