#include "history/log_records.h"

#include "history/json_document.h"
#include "history/key_index.h"

#include <algorithm>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessaline {

namespace {

// The reader's buffer, as the tools' own readers use; every refill asks for this much.
constexpr std::size_t kBufferBytes = 65'536;
// A line, with its line feed, longer than this is skimmed instead of parsed; these are pasted
// images and huge tool outputs, never token counts.
constexpr std::size_t kMaxLineBytes = 8'388'608;
constexpr std::size_t kHeadBytes = kMaxLineBytes + 1;
// The end of a skimmed line is watched through a window of this size, cut back whenever it grows
// past twice that.
constexpr std::size_t kTailKeep = 65'536;
constexpr std::size_t kTailCut = 131'072;

// Per file: one conversation never legitimately holds more, and the bound keeps a hostile file
// from costing unbounded memory.
constexpr std::size_t kMaxRecordsPerFile = 100'000;
constexpr std::size_t kMaxCodexKeysPerFile = 100'000;
// Rows dated further ahead than this come from a wrong clock; they are neither counted nor kept.
constexpr std::int64_t kFutureToleranceMs = 300'000;
// Sums stay exact in a 64-bit float, which is how the page reads them.
constexpr std::uint64_t kMaxExactTokens = (std::uint64_t{1} << 53) - 1;
constexpr std::size_t kMaxMessageIdBytes = 199;

constexpr std::string_view kTypeKey = "\"type\":";
constexpr std::string_view kUsageMember = "\"usage\"";

// Calls `visit(position)` for each occurrence of `needle` (at least 2 bytes) in `text` until
// `visit` answers false. Compares two bytes of the needle across 16 or 32 positions at once, then
// checks the candidates: most log bytes are lines that are never parsed, and this test is the
// only work spent on them.
#if defined(__x86_64__)
template <class Visit>
__attribute__((target("avx2"))) bool
occurrences_avx2(std::string_view text, std::string_view needle, std::size_t& at, Visit& visit) {
    const std::size_t length = needle.size();
    const char* data = text.data();
    const __m256i second = _mm256_set1_epi8(needle[1]);
    const __m256i final_byte = _mm256_set1_epi8(needle[length - 1]);
    // The candidates among the 32 positions from `from`, one bit each.
    const auto candidates = [&](std::size_t from) __attribute__((target("avx2"))) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + from + 1));
        const __m256i b =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + from + length - 1));
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(a, second), _mm256_cmpeq_epi8(b, final_byte))));
    };
    const auto check = [&](std::uint64_t mask) {
        while (mask != 0) {
            const std::size_t position = at + static_cast<std::size_t>(__builtin_ctzll(mask));
            if (std::memcmp(data + position, needle.data(), length) == 0 && !visit(position)) {
                return false;
            }
            mask &= mask - 1;
        }
        return true;
    };
    // Two blocks per step: a candidate is rare, and one test covers both.
    for (; at + 64 + length - 1 <= text.size(); at += 64) {
        const std::uint64_t mask = candidates(at) | (std::uint64_t{candidates(at + 32)} << 32);
        if (mask != 0 && !check(mask)) {
            return false;
        }
    }
    for (; at + 32 + length - 1 <= text.size(); at += 32) {
        if (!check(candidates(at))) {
            return false;
        }
    }
    return true;
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

template <class Visit>
void for_each_occurrence(std::string_view text, std::string_view needle, Visit&& visit) {
    const std::size_t length = needle.size();
    if (text.size() < length) {
        return;
    }
    const char* data = text.data();
    std::size_t at = 0;
#if defined(__x86_64__)
    if (kHasAvx2 && !occurrences_avx2(text, needle, at, visit)) {
        return;
    }
#endif
#if defined(__SSE2__)
    const __m128i second = _mm_set1_epi8(needle[1]);
    const __m128i final_byte = _mm_set1_epi8(needle[length - 1]);
    for (; at + 16 + length - 1 <= text.size(); at += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 1));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + length - 1));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(a, second), _mm_cmpeq_epi8(b, final_byte))));
        while (mask != 0) {
            const std::size_t position = at + static_cast<std::size_t>(__builtin_ctz(mask));
            if (std::memcmp(data + position, needle.data(), length) == 0 && !visit(position)) {
                return;
            }
            mask &= mask - 1;
        }
    }
#endif
    for (const std::size_t last_start = text.size() - length; at <= last_start; ++at) {
        if (data[at] == needle[0] && std::memcmp(data + at, needle.data(), length) == 0 &&
            !visit(at)) {
            return;
        }
    }
}

bool contains(std::string_view text, std::string_view needle) {
    bool found = false;
    for_each_occurrence(text, needle, [&found](std::size_t) {
        found = true;
        return false;
    });
    return found;
}

// The "type" values the prefilter looks for, as bits.
enum Marker : unsigned {
    kAssistant = 1U << 0,
    kCostState = 1U << 1,
    kSessionMeta = 1U << 2,
    kTurnContext = 1U << 3,
    kEventMsg = 1U << 4,
    kTokenCount = 1U << 5,
};

struct MarkerName {
    std::string_view name;
    Marker marker;
};

constexpr MarkerName kMarkerNames[] = {
    {"assistant", kAssistant},      {"cost-state", kCostState}, {"session_meta", kSessionMeta},
    {"turn_context", kTurnContext}, {"event_msg", kEventMsg},   {"token_count", kTokenCount},
};

// The string value written right after a "type" key at `key_at`: compactly or with exactly one
// space after the colon. Empty when neither form holds a closed string.
std::string_view type_value_at(std::string_view text, std::size_t key_at) {
    std::size_t at = key_at + kTypeKey.size();
    if (at < text.size() && text[at] == ' ') {
        ++at;
    }
    if (at >= text.size() || text[at] != '"') {
        return {};
    }
    const std::size_t close = text.find('"', at + 1);
    if (close == std::string_view::npos) {
        return {};
    }
    return text.substr(at + 1, close - at - 1);
}

// One pass over the line collecting every marker it holds. Equivalent to asking
// has_type_marker for each name, without a pass per name.
unsigned scan_markers(std::string_view text) {
    unsigned found = 0;
    for_each_occurrence(text, kTypeKey, [&](std::size_t at) {
        const std::string_view value = type_value_at(text, at);
        for (const auto& entry : kMarkerNames) {
            // A value ends at the first quote, so a name matches only as the whole value.
            if (value == entry.name) {
                found |= entry.marker;
            }
        }
        return true;
    });
    return found;
}

bool prefilter_markers(bool codex, std::string_view line, unsigned markers) {
    if (codex) {
        return (markers & (kSessionMeta | kTurnContext)) != 0 ||
               ((markers & kEventMsg) != 0 && (markers & kTokenCount) != 0);
    }
    if ((markers & kAssistant) != 0 && contains(line, kUsageMember)) {
        return true;
    }
    return (markers & kCostState) != 0;
}

// ---- Line reading -------------------------------------------------------------------------

} // namespace

struct LogReadWorkspace::State {
    explicit State(const LineParseOptions& line_options) : options(line_options) {}

    // The read buffer and the parser are made when a log is first read: a scan served from the
    // extract cache needs neither.
    char* read_buffer() {
        if (!buffer) {
            buffer = std::make_unique<char[]>(kBufferBytes + kJsonPadding);
        }
        return buffer.get();
    }

    JsonDocumentParser& document_parser() {
        if (!parser) {
            parser.emplace(options.dom_line_limit);
        }
        return *parser;
    }

    // Gives back what one huge line made the line buffers grow to.
    void trim() {
        if (gathered.capacity() > kKeptLineCapacity) {
            std::string().swap(gathered);
        }
        if (tail.capacity() > kKeptLineCapacity) {
            std::string().swap(tail);
        }
        if (file_text.capacity() > kKeptLineCapacity) {
            std::string().swap(file_text);
        }
    }

    // Pasted images make lines of a few MiB; buffers up to this size are kept for the next file.
    static constexpr std::size_t kKeptLineCapacity = 4U << 20;

    LineParseOptions options;
    std::unique_ptr<char[]> buffer;
    std::string gathered;
    std::string tail;
    std::string file_text;
    std::optional<JsonDocumentParser> parser;
};

LogReadWorkspace::LogReadWorkspace(const LineParseOptions& options)
    : state_(std::make_unique<State>(options)) {}

LogReadWorkspace::~LogReadWorkspace() = default;

JsonDocumentParser& LogReadWorkspace::parser() {
    return state_->document_parser();
}

std::string& LogReadWorkspace::file_text() {
    return state_->file_text;
}

void LogReadWorkspace::trim() {
    state_->trim();
}

namespace {

// Splits the stream into lines through one 64 KiB buffer. A line that lies inside the buffer is
// handed out in place; one that spans refills is gathered in the workspace's line buffer.
class LineReader {
public:
    enum class Event { Line, Overlong, End, Error };

    LineReader(ByteStream& stream, LogReadWorkspace::State& workspace)
        : stream_(stream), buffer_(workspace.read_buffer()), gathered_(workspace.gathered),
          tail_(workspace.tail) {}

    Event next() {
        gathered_.clear();
        while (true) {
            if (position_ == filled_) {
                if (!refill()) {
                    return Event::Error;
                }
                if (filled_ == 0) {
                    if (gathered_.empty()) {
                        return Event::End;
                    }
                    return gathered_line();
                }
            }
            const std::size_t room = kHeadBytes - gathered_.size();
            const std::size_t take = std::min(filled_ - position_, room);
            const char* start = buffer_ + position_;
            const auto* feed = static_cast<const char*>(std::memchr(start, '\n', take));
            if (feed != nullptr) {
                const auto length = static_cast<std::size_t>(feed - start) + 1;
                position_ += length;
                if (gathered_.empty()) {
                    line_ = std::string_view(start, length);
                    return Event::Line;
                }
                gathered_.append(start, length);
                return gathered_.size() > kMaxLineBytes ? overlong(true) : gathered_line();
            }
            gathered_.append(start, take);
            position_ += take;
            if (gathered_.size() == kHeadBytes) {
                return overlong(false);
            }
        }
    }

    // The line of the last Line event, line feed included, with kJsonPadding readable bytes
    // after it.
    std::string_view line() const { return line_; }
    // The first 8 MiB + 1 bytes and the last stretch of the last Overlong line.
    std::string_view head() const { return gathered_; }
    std::string_view tail() const { return tail_; }

private:
    bool refill() {
        position_ = 0;
        filled_ = 0;
        auto got = stream_.read(std::span<char>(buffer_, kBufferBytes));
        if (!got) {
            return false;
        }
        filled_ = *got;
        return true;
    }

    Event gathered_line() {
        if (gathered_.capacity() - gathered_.size() < kJsonPadding) {
            gathered_.reserve(gathered_.size() + kJsonPadding);
        }
        line_ = gathered_;
        return Event::Line;
    }

    // Skims the rest of a line that is too long to parse, keeping its end in `tail_`.
    Event overlong(bool ended) {
        const std::size_t keep = std::min(kTailKeep, gathered_.size());
        tail_.assign(gathered_, gathered_.size() - keep, keep);
        while (!ended) {
            if (position_ == filled_) {
                if (!refill()) {
                    return Event::Error;
                }
                if (filled_ == 0) {
                    break;
                }
            }
            const char* start = buffer_ + position_;
            const std::size_t available = filled_ - position_;
            const auto* feed = static_cast<const char*>(std::memchr(start, '\n', available));
            const std::size_t length =
                feed != nullptr ? static_cast<std::size_t>(feed - start) + 1 : available;
            tail_.append(start, length);
            position_ += length;
            if (tail_.size() > kTailCut) {
                tail_.erase(0, tail_.size() - kTailKeep);
            }
            ended = feed != nullptr;
        }
        return Event::Overlong;
    }

    ByteStream& stream_;
    char* buffer_;
    std::string& gathered_;
    std::string& tail_;
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    std::string_view line_;
};

// ---- Rows ---------------------------------------------------------------------------------

using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

// The members of one object that a row reads. A repeated one makes the line unreadable, like
// any other malformed line; members with other names are ignored.
template <std::size_t N> struct Members {
    std::array<std::optional<element>, N> values{};

    // False when one of `names` appears twice.
    bool collect(object from, const std::array<std::string_view, N>& names) {
        for (const auto field : from) {
            for (std::size_t i = 0; i < N; ++i) {
                if (field.key == names[i]) {
                    if (values[i]) {
                        return false;
                    }
                    values[i] = field.value;
                }
            }
        }
        return true;
    }
};

// An object-valued member: absent or null reads as absent; anything but an object makes the
// line unreadable.
enum class Nested { Absent, Present, Invalid };

Nested nested_object(const std::optional<element>& value, object& out) {
    if (!value || value->is_null()) {
        return Nested::Absent;
    }
    if (value->type() != element_type::OBJECT) {
        return Nested::Invalid;
    }
    out = value->get_object().value_unsafe();
    return Nested::Present;
}

std::optional<std::string_view> string_member(const std::optional<element>& value) {
    return value ? json_string(*value) : std::nullopt;
}

struct Row {
    std::optional<std::string_view> type;
    std::optional<std::string_view> timestamp;

    bool message = false;
    std::optional<element> message_id;
    std::optional<element> message_model;
    std::optional<element> usage;

    bool payload = false;
    std::optional<std::string_view> payload_type;
    std::optional<element> payload_model;
    std::optional<element> model_provider;
    bool info = false;
    std::optional<element> total_token_usage;
};

// The parsed subset of one line, or none when the line yields nothing.
std::optional<Row> decode_row(element root) {
    if (root.type() != element_type::OBJECT) {
        return std::nullopt;
    }
    Members<4> top;
    if (!top.collect(root.get_object().value_unsafe(),
                     {"type", "timestamp", "message", "payload"})) {
        return std::nullopt;
    }
    Row row;
    row.type = string_member(top.values[0]);
    row.timestamp = string_member(top.values[1]);

    object message;
    switch (nested_object(top.values[2], message)) {
    case Nested::Invalid:
        return std::nullopt;
    case Nested::Present: {
        Members<3> fields;
        if (!fields.collect(message, {"id", "model", "usage"})) {
            return std::nullopt;
        }
        row.message = true;
        row.message_id = fields.values[0];
        row.message_model = fields.values[1];
        row.usage = fields.values[2];
        break;
    }
    case Nested::Absent:
        break;
    }

    object payload;
    switch (nested_object(top.values[3], payload)) {
    case Nested::Invalid:
        return std::nullopt;
    case Nested::Present: {
        Members<4> fields;
        if (!fields.collect(payload, {"type", "model", "model_provider", "info"})) {
            return std::nullopt;
        }
        row.payload = true;
        row.payload_type = string_member(fields.values[0]);
        row.payload_model = fields.values[1];
        row.model_provider = fields.values[2];
        object info;
        switch (nested_object(fields.values[3], info)) {
        case Nested::Invalid:
            return std::nullopt;
        case Nested::Present: {
            Members<1> info_fields;
            if (!info_fields.collect(info, {"total_token_usage"})) {
                return std::nullopt;
            }
            row.info = true;
            row.total_token_usage = info_fields.values[0];
            break;
        }
        case Nested::Absent:
            break;
        }
        break;
    }
    case Nested::Absent:
        break;
    }
    return row;
}

// The last value of each of `names` (all different), in one pass over the members: inside a
// usage object a repeated member is not an error, the last one counts.
template <std::size_t N>
std::array<std::optional<element>, N> last_members(object from,
                                                   const std::array<std::string_view, N>& names) {
    std::array<std::optional<element>, N> found{};
    for (const auto field : from) {
        for (std::size_t i = 0; i < N; ++i) {
            if (field.key == names[i]) {
                found[i] = field.value;
                break;
            }
        }
    }
    return found;
}

std::uint64_t count_or_zero(const std::optional<element>& value) {
    return value ? json_count(*value).value_or(0) : 0;
}

// The six counts of a usage object. Claude Code reports fresh input apart from cache reads and
// writes, Codex reports them included; both are made to mean "all input" here.
std::optional<TokenCounts> parse_token_usage(const std::optional<element>& usage, bool claude) {
    if (!usage || usage->type() != element_type::OBJECT) {
        return std::nullopt;
    }
    const auto [input_value, output_value, cached_value, cache_write_value, creation] =
        last_members<5>(usage->get_object().value_unsafe(),
                        {"input_tokens", "output_tokens",
                         claude ? "cache_read_input_tokens" : "cached_input_tokens",
                         "cache_creation_input_tokens", "cache_creation"});
    const auto fresh_input = input_value ? json_count(*input_value) : std::nullopt;
    const auto output = output_value ? json_count(*output_value) : std::nullopt;
    if (!fresh_input || !output) {
        return std::nullopt;
    }
    const std::uint64_t cached = count_or_zero(cached_value);
    const std::uint64_t cache_write = count_or_zero(cache_write_value);
    std::uint64_t hour_writes = 0;
    if (creation && creation->type() == element_type::OBJECT) {
        hour_writes = count_or_zero(last_members<1>(creation->get_object().value_unsafe(),
                                                    {"ephemeral_1h_input_tokens"})[0]);
    }
    std::uint64_t input = *fresh_input;
    if (claude && (__builtin_add_overflow(input, cached, &input) ||
                   __builtin_add_overflow(input, cache_write, &input))) {
        return std::nullopt;
    }
    std::uint64_t cache_total = 0;
    if (__builtin_add_overflow(cached, cache_write, &cache_total) || cache_total > input ||
        hour_writes > cache_write) {
        return std::nullopt;
    }
    std::uint64_t total = 0;
    if (__builtin_add_overflow(input, *output, &total) || total > kMaxExactTokens) {
        return std::nullopt;
    }
    return TokenCounts{input, cached, cache_write, hour_writes, *output, total};
}

bool usage_is_fast(const std::optional<element>& usage) {
    if (!usage || usage->type() != element_type::OBJECT) {
        return false;
    }
    const auto speed = last_members<1>(usage->get_object().value_unsafe(), {"speed"})[0];
    return speed && json_string(*speed) == std::optional<std::string_view>("fast");
}

std::uint64_t difference(std::uint64_t now, std::uint64_t before) {
    return now > before ? now - before : 0;
}

// The usage between two cumulative reports. Counters that start again (a smaller total) count
// in full. Otherwise each count is the growth since the previous report, and the result is kept
// consistent even when the reports are not (a count that fell while the total grew): cache
// parts within the input, and the total as input plus output. Real counters only grow, and then
// this is the plain difference.
TokenCounts report_difference(const TokenCounts& now, const TokenCounts& before) {
    if (now.total < before.total) {
        return now;
    }
    TokenCounts step;
    step.input = difference(now.input, before.input);
    step.output = difference(now.output, before.output);
    step.cached_input = std::min(difference(now.cached_input, before.cached_input), step.input);
    step.cache_write =
        std::min(difference(now.cache_write, before.cache_write), step.input - step.cached_input);
    step.cache_write_1h =
        std::min(difference(now.cache_write_1h, before.cache_write_1h), step.cache_write);
    step.total = step.input + step.output;
    return step;
}

// Local days of the rows of one file. The zone's offset is looked up once per hour of UTC time
// instead of once per row: asking the C library for every row makes the threads of a scan
// queue on its time-zone lock. An hour whose two ends have different offsets (a change of
// daylight saving time inside it) is looked up per row.
class LocalDays {
public:
    LocalDate date_of(std::int64_t ms) {
        const std::int64_t hour = floor_divide(ms, kHourMs);
        if (hour != hour_) {
            const std::int64_t start = hour * kHourMs;
            const std::int32_t first = local_utc_offset_seconds(start);
            if (first != local_utc_offset_seconds(start + kHourMs - 1)) {
                return local_date_of(ms);
            }
            hour_ = hour;
            offset_ms_ = std::int64_t{first} * 1000;
        }
        return civil_from_days(floor_divide(ms + offset_ms_, kDayMs));
    }

private:
    static constexpr std::int64_t kHourMs = 3'600'000;
    static constexpr std::int64_t kDayMs = 86'400'000;

    static std::int64_t floor_divide(std::int64_t a, std::int64_t b) {
        return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
    }

    std::int64_t hour_ = std::numeric_limits<std::int64_t>::min();
    std::int64_t offset_ms_ = 0;
};

class Extractor {
public:
    Extractor(bool codex, std::int64_t now_ms, LogReadWorkspace::State& workspace)
        : codex_(codex), future_limit_(saturating_add_ms(now_ms, kFutureToleranceMs)),
          workspace_(workspace), parser_(workspace.document_parser()),
          current_model_(std::make_shared<const std::string>(kUnknownModel)) {}

    ExtractResult run(ByteStream& stream) {
        LineReader reader(stream, workspace_);
        while (!stopped_) {
            switch (reader.next()) {
            case LineReader::Event::End:
                return finish();
            case LineReader::Event::Error:
                result_.partial = true;
                result_.reusable = false;
                return finish();
            case LineReader::Event::Overlong:
                if (passes_line_prefilter(codex_, reader.head()) ||
                    passes_line_prefilter(codex_, reader.tail())) {
                    result_.partial = true;
                }
                break;
            case LineReader::Event::Line:
                handle_line(reader.line());
                break;
            }
        }
        return finish();
    }

private:
    ExtractResult finish() {
        workspace_.trim();
        return std::move(result_);
    }

    void handle_line(std::string_view line) {
        if (!passes_line_prefilter(codex_, line)) {
            return;
        }
        const auto root = parser_.parse_padded(line);
        if (!root) {
            return;
        }
        const auto row = decode_row(*root);
        if (!row) {
            return;
        }
        codex_ ? handle_codex(*row) : handle_claude(*row);
    }

    // The instant and local day of a row, or none when the row ends here.
    std::optional<std::pair<std::int64_t, LocalDate>> row_time(const Row& row) {
        if (!row.timestamp) {
            return std::nullopt;
        }
        const auto ms = parse_rfc3339_ms(*row.timestamp);
        if (!ms) {
            return std::nullopt;
        }
        if (*ms > future_limit_) {
            result_.partial = true;
            result_.reusable = false;
            return std::nullopt;
        }
        if (result_.records.size() >= kMaxRecordsPerFile) {
            result_.partial = true;
            stopped_ = true;
            return std::nullopt;
        }
        return std::pair{*ms, days_.date_of(*ms)};
    }

    void set_current_model(std::string_view model) {
        if (*current_model_ != model) {
            current_model_ = std::make_shared<const std::string>(model);
        }
    }

    void handle_claude(const Row& row) {
        if (row.type == "cost-state") {
            result_.partial = true;
            return;
        }
        const auto time = row_time(row);
        if (!time || row.type != "assistant" || !row.message || !row.usage ||
            row.usage->type() != element_type::OBJECT) {
            return;
        }
        const auto tokens = parse_token_usage(row.usage, true);
        if (!tokens || tokens->total == 0) {
            return;
        }
        const bool fast = usage_is_fast(row.usage);
        const auto model_text = row.message_model ? json_string(*row.message_model) : std::nullopt;
        set_current_model(claude_model_name(model_text).value_or(kUnknownModel));
        const LocalDate date = time->second;

        const auto id = row.message_id ? json_string(*row.message_id) : std::nullopt;
        if (!id || id->empty() || id->size() > kMaxMessageIdBytes) {
            result_.records.push_back({std::nullopt, current_model_, *tokens, date, fast});
            return;
        }
        const std::uint64_t hash =
            std::hash<std::string_view>{}(*id) ^
            mix_hash(static_cast<std::uint64_t>(days_from_civil(date.year, date.month, date.day)));
        const auto position = static_cast<std::uint32_t>(result_.records.size());
        const auto earlier_position =
            claude_ids_.find_or_insert(hash, position, [&](std::uint32_t stored) {
                const UsageRecord& record = result_.records[stored];
                return record.date == date && std::get<ClaudeKey>(*record.key).message_id == *id;
            });
        if (!earlier_position) {
            result_.records.push_back(
                {ClaudeKey{std::string(*id)}, current_model_, *tokens, date, fast});
            return;
        }
        UsageRecord& earlier = result_.records[*earlier_position];
        if (tokens->total > earlier.tokens.total) {
            earlier.tokens = *tokens;
        }
        earlier.fast = earlier.fast || fast;
    }

    void handle_codex(const Row& row) {
        const bool meta = row.type == "session_meta";
        const bool turn = row.type == "turn_context";
        if (meta || turn) {
            if (row.payload && row.model_provider && !row.model_provider->is_null()) {
                if (const auto provider = json_string(*row.model_provider)) {
                    openai_provider_ = *provider == "openai";
                } else {
                    openai_provider_ = false;
                    result_.partial = true;
                    result_.reusable = false;
                }
            }
            if (turn) {
                const auto model = row.payload && row.payload_model
                                       ? json_string(*row.payload_model)
                                       : std::nullopt;
                set_current_model(model && model->size() < kMaxModelBytes ? *model : kUnknownModel);
            }
            return;
        }
        const auto time = row_time(row);
        if (!time || row.type != "event_msg" || !row.payload || row.payload_type != "token_count" ||
            !row.info) {
            return;
        }
        const auto totals = parse_token_usage(row.total_token_usage, false);
        if (!totals) {
            return;
        }
        const CodexKey key{time->first, totals->input, totals->cached_input, totals->output};
        const std::uint64_t hash = codex_key_hash(key);
        const auto same_key = [&](std::uint32_t stored) { return seen_codex_keys_[stored] == key; };
        if (codex_key_index_.find(hash, same_key)) {
            return;
        }
        if (seen_codex_keys_.size() >= kMaxCodexKeysPerFile) {
            result_.partial = true;
            stopped_ = true;
            return;
        }
        codex_key_index_.find_or_insert(hash, static_cast<std::uint32_t>(seen_codex_keys_.size()),
                                        same_key);
        seen_codex_keys_.push_back(key);
        const TokenCounts step = report_difference(*totals, previous_totals_);
        if (openai_provider_) {
            result_.records.push_back({key, current_model_, step, time->second, false});
        }
        previous_totals_ = *totals;
    }

    bool codex_;
    std::int64_t future_limit_;
    LogReadWorkspace::State& workspace_;
    JsonDocumentParser& parser_;
    LocalDays days_;
    std::shared_ptr<const std::string> current_model_;
    bool openai_provider_ = true;
    TokenCounts previous_totals_;
    // (message id, local day) -> position in the record list.
    KeyIndex claude_ids_;
    std::vector<CodexKey> seen_codex_keys_;
    KeyIndex codex_key_index_;
    ExtractResult result_;
    bool stopped_ = false;
};

} // namespace

std::uint64_t codex_key_hash(const CodexKey& key) {
    std::uint64_t hash = mix_hash(static_cast<std::uint64_t>(key.timestamp_ms));
    for (const std::uint64_t part : {key.input, key.cached_input, key.output}) {
        hash = mix_hash(hash ^ part);
    }
    return hash;
}

std::uint64_t usage_key_hash(const Key& key) {
    if (const auto* codex = std::get_if<CodexKey>(&key)) {
        return codex_key_hash(*codex);
    }
    return std::hash<std::string_view>{}(std::get<ClaudeKey>(key).message_id);
}

ExtractResult extract_usage_records(bool codex, ByteStream& stream, std::int64_t now_ms,
                                    LogReadWorkspace& workspace) {
    return Extractor(codex, now_ms, workspace.state()).run(stream);
}

ExtractResult extract_usage_records(bool codex, ByteStream& stream, std::int64_t now_ms,
                                    const LineParseOptions& options) {
    LogReadWorkspace workspace(options);
    return extract_usage_records(codex, stream, now_ms, workspace);
}

bool has_type_marker(std::string_view text, std::string_view name) {
    bool found = false;
    for_each_occurrence(text, kTypeKey, [&](std::size_t at) {
        found = type_value_at(text, at) == name;
        return !found;
    });
    return found;
}

bool passes_line_prefilter(bool codex, std::string_view line) {
    return prefilter_markers(codex, line, scan_markers(line));
}

std::optional<std::string_view> claude_model_name(std::optional<std::string_view> value) {
    if (!value || value->empty() || value->size() >= kMaxModelBytes || *value == "<synthetic>") {
        return std::nullopt;
    }
    return value;
}

} // namespace tessaline
