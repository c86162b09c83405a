#include "history/stored_extract.h"

#include "history/json_document.h"
#include "support/hash.h"
#include "support/json.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <vector>

namespace tessaline {

namespace {

// 4: lines with lone surrogate escapes count (earlier files may lack them).
constexpr std::uint32_t kStoredVersion = 4;
constexpr std::size_t kMaxStoredRecords = 100'000;
constexpr std::uint64_t kMaxExactTokens = (std::uint64_t{1} << 53) - 1;
constexpr std::size_t kMaxStoredTextBytes = 200;

// ---- Stored form ----------------------------------------------------------------------------

// The stored form is written directly: thousands of files with thousands of records each are
// written at the first scan, and member names and numbers need no escaping.
template <class Integer> void append_number(std::string& out, Integer value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void append_string(std::string& out, std::string_view text) {
    const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
        return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 ||
               static_cast<unsigned char>(c) >= 0x80;
    });
    if (plain) {
        out += '"';
        out += text;
        out += '"';
        return;
    }
    JsonWriter writer(out);
    writer.string(text);
}

void append_key(std::string& out, const std::optional<Key>& key) {
    if (!key) {
        out += "null";
        return;
    }
    if (const auto* claude = std::get_if<ClaudeKey>(&*key)) {
        out += "{\"Claude\":";
        append_string(out, claude->message_id);
        out += '}';
        return;
    }
    const auto& codex = std::get<CodexKey>(*key);
    out += "{\"Codex\":[";
    append_number(out, codex.timestamp_ms);
    out += ',';
    append_number(out, codex.input);
    out += ',';
    append_number(out, codex.cached_input);
    out += ',';
    append_number(out, codex.output);
    out += "]}";
}

void write_stored_usage_list(std::string& out, const std::vector<UsageRecord>& records) {
    out += '[';
    // Records come in runs of one day: the date's text is made once per run.
    std::optional<LocalDate> date;
    std::string date_text;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const UsageRecord& record = records[i];
        if (date != record.date) {
            date = record.date;
            date_text = format_local_date(record.date);
        }
        out += i == 0 ? "{\"date\":\"" : ",{\"date\":\"";
        out += date_text;
        out += "\",\"model\":";
        append_string(out, *record.model);
        out += ",\"key\":";
        append_key(out, record.key);
        out += ",\"tokens\":{\"inputTokens\":";
        append_number(out, record.tokens.input);
        out += ",\"cachedInputTokens\":";
        append_number(out, record.tokens.cached_input);
        out += ",\"cacheWriteTokens\":";
        append_number(out, record.tokens.cache_write);
        out += ",\"outputTokens\":";
        append_number(out, record.tokens.output);
        out += ",\"totalTokens\":";
        append_number(out, record.tokens.total);
        out += "},\"hour_writes\":";
        append_number(out, record.tokens.cache_write_1h);
        out += record.fast ? ",\"fast\":true}" : ",\"fast\":false}";
    }
    out += ']';
}

using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

// The members of a stored object by name. A repeated member invalidates the file; others are
// ignored. Our own writer puts the members in `names` order, so each field is first compared
// with the name of its own position.
template <std::size_t N>
bool stored_members(element value, const std::array<std::string_view, N>& names,
                    std::array<std::optional<element>, N>& out) {
    if (value.type() != element_type::OBJECT) {
        return false;
    }
    const object members = value.get_object().value_unsafe();
    std::size_t position = 0;
    for (const auto field : members) {
        std::size_t match = N;
        if (position < N && field.key == names[position]) {
            match = position;
        } else {
            for (std::size_t i = 0; i < N; ++i) {
                if (field.key == names[i]) {
                    match = i;
                    break;
                }
            }
        }
        ++position;
        if (match == N) {
            continue;
        }
        if (out[match]) {
            return false;
        }
        out[match] = field.value;
    }
    return true;
}

std::optional<std::int64_t> stored_i64(element value) {
    if (value.type() != element_type::INT64) {
        return std::nullopt;
    }
    return value.get_int64().value_unsafe();
}

std::optional<bool> stored_bool(element value) {
    if (value.type() != element_type::BOOL) {
        return std::nullopt;
    }
    return value.get_bool().value_unsafe();
}

bool add_within(std::uint64_t a, std::uint64_t b, std::uint64_t limit, std::uint64_t& sum) {
    return !__builtin_add_overflow(a, b, &sum) && sum <= limit;
}

std::optional<Key> stored_key(element value, bool& valid) {
    valid = false;
    if (value.is_null()) {
        valid = true;
        return std::nullopt;
    }
    if (value.type() != element_type::OBJECT) {
        return std::nullopt;
    }
    const object variant = value.get_object().value_unsafe();
    if (variant.size() != 1) {
        return std::nullopt;
    }
    const auto field = *variant.begin();
    if (field.key == "Claude") {
        const auto text = json_string(field.value);
        if (!text || text->size() > kMaxStoredTextBytes) {
            return std::nullopt;
        }
        valid = true;
        return ClaudeKey{std::string(*text)};
    }
    if (field.key != "Codex" || field.value.type() != element_type::ARRAY) {
        return std::nullopt;
    }
    const auto parts = field.value.get_array().value_unsafe();
    if (parts.size() != 4) {
        return std::nullopt;
    }
    auto part = parts.begin();
    const auto timestamp = stored_i64(*part);
    const auto input = json_count(*++part);
    const auto cached = json_count(*++part);
    const auto output = json_count(*++part);
    std::uint64_t sum = 0;
    if (!timestamp || !input || !cached || !output ||
        !add_within(*input, *output, kMaxExactTokens, sum) || *cached > *input) {
        return std::nullopt;
    }
    valid = true;
    return CodexKey{*timestamp, *input, *cached, *output};
}

// One stored record, checked as strictly as the log reader checks what it produces.
std::optional<UsageRecord> stored_record(element value,
                                         std::shared_ptr<const std::string>& last_model) {
    std::array<std::optional<element>, 6> fields;
    if (!stored_members<6>(value, {"date", "model", "key", "tokens", "hour_writes", "fast"},
                           fields)) {
        return std::nullopt;
    }
    const auto& [date_value, model_value, key_value, tokens_value, hour_value, fast_value] = fields;
    if (!date_value || !model_value || !tokens_value || !hour_value || !fast_value) {
        return std::nullopt;
    }
    std::array<std::optional<element>, 5> counts_values;
    if (!stored_members<5>(
            *tokens_value,
            {"inputTokens", "cachedInputTokens", "cacheWriteTokens", "outputTokens", "totalTokens"},
            counts_values)) {
        return std::nullopt;
    }
    std::array<std::uint64_t, 5> counts{};
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const auto count = counts_values[i] ? json_count(*counts_values[i]) : std::nullopt;
        if (!count) {
            return std::nullopt;
        }
        counts[i] = *count;
    }
    const auto [input, cached, cache_write, output, total] = counts;
    const auto hour_writes = json_count(*hour_value);
    const auto fast = stored_bool(*fast_value);
    const auto model = json_string(*model_value);
    const auto date_text = json_string(*date_value);
    const auto date = date_text ? parse_local_date(*date_text) : std::nullopt;
    std::uint64_t sum = 0;
    std::uint64_t cache_total = 0;
    if (!hour_writes || !fast || !model || !date ||
        !add_within(input, output, kMaxExactTokens, sum) || sum != total ||
        !add_within(cached, cache_write, input, cache_total) || *hour_writes > cache_write ||
        model->size() > kMaxStoredTextBytes) {
        return std::nullopt;
    }
    bool key_valid = false;
    auto key = key_value ? stored_key(*key_value, key_valid) : std::nullopt;
    if (key_value && !key_valid) {
        return std::nullopt;
    }
    if (!last_model || *last_model != *model) {
        last_model = std::make_shared<const std::string>(*model);
    }
    return UsageRecord{std::move(key), last_model,
                       TokenCounts{input, cached, cache_write, *hour_writes, output, total}, *date,
                       *fast};
}

// The general reader: one JSON value in any member order, unknown members ignored, a missing
// "key" read as null. `text` has kJsonPadding readable bytes after it.
std::optional<LogExtract> read_stored_document(std::string_view text, std::uint64_t len,
                                               FileTime modified, std::int32_t zone,
                                               JsonDocumentParser& parser) {
    const auto modified_text = modified_nanos_text(modified.secs, modified.nanos);
    if (!modified_text) {
        return std::nullopt;
    }
    const auto root = parser.parse_padded(text);
    if (!root) {
        return std::nullopt;
    }
    std::array<std::optional<element>, 6> fields;
    if (!stored_members<6>(*root, {"version", "len", "modified", "zone", "partial", "records"},
                           fields)) {
        return std::nullopt;
    }
    if (!std::all_of(fields.begin(), fields.end(),
                     [](const auto& field) { return field.has_value(); })) {
        return std::nullopt;
    }
    const auto version = json_count(*fields[0]);
    const auto stored_len = json_count(*fields[1]);
    const auto stored_modified = json_string(*fields[2]);
    const auto stored_zone = stored_i64(*fields[3]);
    const auto partial = stored_bool(*fields[4]);
    if (!version || *version > std::numeric_limits<std::uint32_t>::max() || !stored_len ||
        !stored_modified || !stored_zone ||
        *stored_zone < std::numeric_limits<std::int32_t>::min() ||
        *stored_zone > std::numeric_limits<std::int32_t>::max() || !partial ||
        fields[5]->type() != element_type::ARRAY) {
        return std::nullopt;
    }
    const auto records = fields[5]->get_array().value_unsafe();
    if (*version != kStoredVersion || *stored_len != len || *stored_modified != *modified_text ||
        *stored_zone != zone || records.size() > kMaxStoredRecords) {
        return std::nullopt;
    }
    LogExtract extract;
    extract.partial = *partial;
    extract.reusable = true;
    extract.records.reserve(records.size());
    std::shared_ptr<const std::string> last_model;
    for (const element value : records) {
        auto record = stored_record(value, last_model);
        if (!record) {
            return std::nullopt;
        }
        extract.records.push_back(std::move(*record));
    }
    return extract;
}

// ---- The writer's own form, read directly ----------------------------------------------------

// A warm start reads thousands of cache files, nearly all of them exactly as write_stored_extract
// wrote them: compact, members in their fixed order, strings without escapes. That form is read
// here straight into records, without building a document. Any departure from it (white space,
// another member order, unknown or missing members, escapes, non-ASCII text, fractions, numbers
// out of range) sends the text to the document reader, which applies the general rules. A value
// read here is the value the document reader sees for the same text, and a repeated member can
// only make the document reader refuse, so what is refused here is refused there too.
class CompactExtractReader {
public:
    enum class Outcome { Read, Refused, OtherForm };

    CompactExtractReader(std::string_view text, std::uint64_t len, std::string_view modified,
                         std::int32_t zone)
        : at_(text.data()), end_(text.data() + text.size()), len_(len), modified_(modified),
          zone_(zone) {}

    Outcome read(LogExtract& extract) {
        std::uint64_t version = 0;
        std::uint64_t stored_len = 0;
        std::string_view stored_modified;
        std::int64_t stored_zone = 0;
        bool partial = false;
        if (!literal("{\"version\":") || !count(version) || !literal(",\"len\":") ||
            !count(stored_len) || !literal(",\"modified\":") || !plain_string(stored_modified) ||
            !literal(",\"zone\":") || !signed_number(stored_zone) || !literal(",\"partial\":") ||
            !boolean(partial) || !literal(",\"records\":[")) {
            return Outcome::OtherForm;
        }
        if (version != kStoredVersion || stored_len != len_ || stored_modified != modified_ ||
            stored_zone != zone_) {
            return Outcome::Refused;
        }
        extract.partial = partial;
        extract.reusable = true;
        // Sized exactly, so that the records of consecutive files lie packed in memory: every
        // page a start fills costs a fault.
        extract.records.reserve(
            std::min(count_records(std::string_view(at_, static_cast<std::size_t>(end_ - at_))),
                     kMaxStoredRecords));
        if (!literal("]")) {
            while (true) {
                if (extract.records.size() == kMaxStoredRecords) {
                    return Outcome::Refused;
                }
                const Outcome outcome = record(extract.records);
                if (outcome != Outcome::Read) {
                    return outcome;
                }
                if (literal("]")) {
                    break;
                }
                if (!literal(",")) {
                    return Outcome::OtherForm;
                }
            }
        }
        if (!literal("}") || at_ != end_) {
            return Outcome::OtherForm;
        }
        return Outcome::Read;
    }

private:
    // Each record of the writer's form opens with this text, which no string in it can hold (its
    // quotes would be escaped there). The writer's shortest record is kShortestRecord bytes
    // long, so the search for the next one starts that far on; were one shorter, the count
    // would only come out low and the list grow.
    static std::size_t count_records(std::string_view records) {
        constexpr std::string_view kOpen = "{\"date\":";
        constexpr std::size_t kShortestRecord = 174;
        std::size_t count = 0;
        for (auto at = records.find(kOpen); at != std::string_view::npos;
             at = records.find(kOpen, at + kShortestRecord)) {
            ++count;
        }
        return count;
    }

    // A record's key as its text gives it; made into a Key once the record is known good.
    struct KeyText {
        enum class Kind { None, Claude, Codex } kind = Kind::None;
        std::string_view claude;
        CodexKey codex;
    };

    Outcome record(std::vector<UsageRecord>& records) {
        std::string_view date_text;
        std::string_view model;
        std::array<std::uint64_t, 5> counts{};
        std::uint64_t hour_writes = 0;
        bool fast = false;
        KeyText key;
        if (!literal("{\"date\":") || !plain_string(date_text) || !literal(",\"model\":") ||
            !plain_string(model) || !literal(",\"key\":")) {
            return Outcome::OtherForm;
        }
        const Outcome key_outcome = stored_key(key);
        if (key_outcome != Outcome::Read) {
            return key_outcome;
        }
        if (!literal(",\"tokens\":{\"inputTokens\":") || !count(counts[0]) ||
            !literal(",\"cachedInputTokens\":") || !count(counts[1]) ||
            !literal(",\"cacheWriteTokens\":") || !count(counts[2]) ||
            !literal(",\"outputTokens\":") || !count(counts[3]) || !literal(",\"totalTokens\":") ||
            !count(counts[4]) || !literal("},\"hour_writes\":") || !count(hour_writes) ||
            !literal(",\"fast\":") || !boolean(fast) || !literal("}")) {
            return Outcome::OtherForm;
        }
        const auto [input, cached, cache_write, output, total] = counts;
        std::uint64_t sum = 0;
        std::uint64_t cache_total = 0;
        const auto date = local_date(date_text);
        if (!date || !add_within(input, output, kMaxExactTokens, sum) || sum != total ||
            !add_within(cached, cache_write, input, cache_total) || hour_writes > cache_write ||
            model.size() > kMaxStoredTextBytes) {
            return Outcome::Refused;
        }
        if (!last_model_ || *last_model_ != model) {
            last_model_ = std::make_shared<const std::string>(model);
        }
        // Made in its place: a record moved into the list would move its key twice.
        UsageRecord& made = records.emplace_back();
        if (key.kind == KeyText::Kind::Claude) {
            made.key.emplace(std::in_place_type<ClaudeKey>, ClaudeKey{std::string(key.claude)});
        } else if (key.kind == KeyText::Kind::Codex) {
            made.key.emplace(std::in_place_type<CodexKey>, key.codex);
        }
        made.model = last_model_;
        made.tokens = TokenCounts{input, cached, cache_write, hour_writes, output, total};
        made.date = *date;
        made.fast = fast;
        return Outcome::Read;
    }

    Outcome stored_key(KeyText& key) {
        if (literal("null")) {
            return Outcome::Read;
        }
        if (literal("{\"Claude\":")) {
            std::string_view id;
            if (!plain_string(id) || !literal("}")) {
                return Outcome::OtherForm;
            }
            if (id.size() > kMaxStoredTextBytes) {
                return Outcome::Refused;
            }
            key.kind = KeyText::Kind::Claude;
            key.claude = id;
            return Outcome::Read;
        }
        CodexKey codex;
        if (!literal("{\"Codex\":[") || !signed_number(codex.timestamp_ms) || !literal(",") ||
            !count(codex.input) || !literal(",") || !count(codex.cached_input) || !literal(",") ||
            !count(codex.output) || !literal("]}")) {
            return Outcome::OtherForm;
        }
        std::uint64_t sum = 0;
        if (!add_within(codex.input, codex.output, kMaxExactTokens, sum) ||
            codex.cached_input > codex.input) {
            return Outcome::Refused;
        }
        key.kind = KeyText::Kind::Codex;
        key.codex = codex;
        return Outcome::Read;
    }

    // Consecutive records mostly share their day.
    std::optional<LocalDate> local_date(std::string_view text) {
        if (text != last_date_text_) {
            last_date_text_ = text;
            last_date_ = parse_local_date(text);
        }
        return last_date_;
    }

    // The expected text as a literal, so that the comparison is a few fixed-size loads: whole
    // words, the last one overlapping the one before it.
    template <std::size_t N> bool literal(const char (&expected)[N]) {
        constexpr std::size_t kSize = N - 1;
        static_assert(kSize >= 1);
        if (static_cast<std::size_t>(end_ - at_) < kSize) {
            return false;
        }
        bool same = true;
        if constexpr (kSize >= 8) {
            for (std::size_t done = 0; done + 8 <= kSize; done += 8) {
                same &= load_word(at_ + done) == load_word(expected + done);
            }
            same &= load_word(at_ + kSize - 8) == load_word(expected + kSize - 8);
        } else if constexpr (kSize >= 4) {
            same =
                load<std::uint32_t>(at_) == load<std::uint32_t>(expected) &&
                load<std::uint32_t>(at_ + kSize - 4) == load<std::uint32_t>(expected + kSize - 4);
        } else {
            for (std::size_t done = 0; done < kSize; ++done) {
                same &= at_[done] == expected[done];
            }
        }
        if (!same) {
            return false;
        }
        at_ += kSize;
        return true;
    }

    template <class Word> static Word load(const char* bytes) {
        Word word = 0;
        std::memcpy(&word, bytes, sizeof word);
        return word;
    }

    static std::uint64_t load_word(const char* bytes) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, sizeof word);
        return word;
    }

    static bool is_digit(char c) { return c >= '0' && c <= '9'; }

    // Digits as JSON writes an integer (no leading zeros) whose value is at most `limit`. What
    // follows is left to the next literal, which a fraction or an exponent does not match.
    // Eight characters are looked at at once; the text has padding bytes behind its end.
    bool digits(std::uint64_t limit, std::uint64_t& value) {
        const char* start = at_;
        std::uint64_t parsed = 0;
        std::size_t length = 0;
        while (true) {
            const std::uint64_t word = load_word(at_);
            // The high bit of each byte that is not a digit; exact up to the first such byte.
            const std::uint64_t others =
                ((word + 0x4646464646464646ULL) | (word - 0x3030303030303030ULL)) &
                0x8080808080808080ULL;
            const auto left = static_cast<std::size_t>(end_ - at_);
            const std::size_t count =
                std::min<std::size_t>(others == 0 ? 8 : std::countr_zero(others) / 8, left);
            if (count == 0) {
                break;
            }
            if (length + count > 19) {
                return checked_digits(start, limit, value);
            }
            parsed = parsed * kPowersOfTen[count] + eight_digits(word << (8 * (8 - count)));
            length += count;
            at_ += count;
            if (count < 8) {
                break;
            }
        }
        if (length == 0 || (length > 1 && *start == '0') || parsed > limit) {
            return false;
        }
        value = parsed;
        return true;
    }

    // The value of eight digit characters, the first in the lowest byte (zero bytes in front
    // count as zeros).
    static std::uint64_t eight_digits(std::uint64_t word) {
        word = ((word & 0x0F0F0F0F0F0F0F0FULL) * 2561) >> 8;
        word = ((word & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
        return ((word & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32;
    }

    // Twenty digits and more: checked one by one against overflow.
    bool checked_digits(const char* start, std::uint64_t limit, std::uint64_t& value) {
        at_ = start;
        std::uint64_t parsed = 0;
        while (at_ != end_ && is_digit(*at_)) {
            if (__builtin_mul_overflow(parsed, 10, &parsed) ||
                __builtin_add_overflow(parsed, static_cast<std::uint64_t>(*at_ - '0'), &parsed)) {
                return false;
            }
            ++at_;
        }
        if (*start == '0' || parsed > limit) {
            return false;
        }
        value = parsed;
        return true;
    }

    static constexpr std::array<std::uint64_t, 9> kPowersOfTen = {
        1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000};

    bool count(std::uint64_t& value) {
        return digits(std::numeric_limits<std::uint64_t>::max(), value);
    }

    // A signed 64-bit integer; "-0" is left to the document reader.
    bool signed_number(std::int64_t& value) {
        constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        std::uint64_t magnitude = 0;
        if (at_ != end_ && *at_ == '-') {
            ++at_;
            if (!digits(kMax + 1, magnitude) || magnitude == 0) {
                return false;
            }
            value = static_cast<std::int64_t>(0 - magnitude);
            return true;
        }
        if (!digits(kMax, magnitude)) {
            return false;
        }
        value = static_cast<std::int64_t>(magnitude);
        return true;
    }

    // A string of printable ASCII without escapes: its text is its bytes.
    bool plain_string(std::string_view& text) {
        if (at_ == end_ || *at_ != '"') {
            return false;
        }
        const char* start = at_ + 1;
        const char* c = start;
        // Eight bytes at a time while none of them ends the string or is refused here.
        constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
        constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
        const auto has_zero = [](std::uint64_t word) { return (word - kOnes) & ~word & kHighs; };
        while (end_ - c >= 8) {
            const std::uint64_t word = load_word(c);
            const std::uint64_t stop = has_zero(word ^ (kOnes * '"')) |
                                       has_zero(word ^ (kOnes * '\\')) |
                                       ((word - kOnes * 0x20) & ~word & kHighs) | (word & kHighs);
            if (stop != 0) {
                // The lowest mark is exact (a borrow only marks bytes above a true one): the
                // first byte that stops here ends the string or is refused.
                c += std::countr_zero(stop) / 8;
                if (*c != '"') {
                    return false;
                }
                text = std::string_view(start, static_cast<std::size_t>(c - start));
                at_ = c + 1;
                return true;
            }
            c += 8;
        }
        for (; c != end_; ++c) {
            const auto byte = static_cast<unsigned char>(*c);
            if (byte == '"') {
                text = std::string_view(start, static_cast<std::size_t>(c - start));
                at_ = c + 1;
                return true;
            }
            if (byte < 0x20 || byte >= 0x80 || byte == '\\') {
                return false;
            }
        }
        return false;
    }

    bool boolean(bool& value) {
        if (literal("true")) {
            value = true;
            return true;
        }
        if (literal("false")) {
            value = false;
            return true;
        }
        return false;
    }

    const char* at_;
    const char* end_;
    std::uint64_t len_;
    std::string_view modified_;
    std::int32_t zone_;
    std::shared_ptr<const std::string> last_model_;
    std::string_view last_date_text_;
    std::optional<LocalDate> last_date_;
};

} // namespace

void hash_extract_keys(LogExtract& extract) {
    extract.key_hashes.resize(extract.records.size());
    for (std::size_t i = 0; i < extract.records.size(); ++i) {
        const auto& key = extract.records[i].key;
        extract.key_hashes[i] = key ? usage_key_hash(*key) : 0;
    }
}

std::filesystem::path extract_file_path(const std::filesystem::path& folder, bool codex,
                                        const std::filesystem::path& path) {
    return folder / extract_file_name(codex, path);
}

std::string extract_file_name(bool codex, const std::filesystem::path& path) {
    std::string bytes(1, codex ? '\0' : '\1');
    bytes += path.native();
    return sha256_hex(bytes) + ".json";
}

std::optional<std::string> modified_nanos_text(std::int64_t secs, std::uint32_t nanos) {
    if (secs < 0) {
        return std::nullopt;
    }
    constexpr std::uint32_t kNanosPerSecond = 1'000'000'000;
    // secs * 10^9 + nanos, written as the seconds' digits followed by nine digits of nanos.
    const auto whole = static_cast<std::uint64_t>(secs) + nanos / kNanosPerSecond;
    const std::uint32_t fraction = nanos % kNanosPerSecond;
    if (whole == 0) {
        return std::to_string(fraction);
    }
    std::string digits = std::to_string(fraction);
    return std::to_string(whole) + std::string(9 - digits.size(), '0') + digits;
}

std::optional<std::string> write_stored_extract(const LogExtract& extract, std::uint64_t len,
                                                FileTime modified, std::int32_t zone) {
    const auto modified_text = modified_nanos_text(modified.secs, modified.nanos);
    if (!modified_text) {
        return std::nullopt;
    }
    std::string text;
    text.reserve(128 + extract.records.size() * 240);
    text += "{\"version\":";
    append_number(text, std::uint64_t{kStoredVersion});
    text += ",\"len\":";
    append_number(text, len);
    text += ",\"modified\":\"";
    text += *modified_text;
    text += "\",\"zone\":";
    append_number(text, std::int64_t{zone});
    text += extract.partial ? ",\"partial\":true" : ",\"partial\":false";
    text += ",\"records\":";
    write_stored_usage_list(text, extract.records);
    text += '}';
    return text;
}

std::optional<LogExtract> read_stored_extract(std::string text, std::uint64_t len,
                                              FileTime modified, std::int32_t zone) {
    // A parser of its own, sized to this file and freed with it.
    LogReadWorkspace workspace(LineParseOptions{0});
    const std::size_t size = text.size();
    text.append(kJsonPadding, '\0');
    return read_stored_extract_padded(std::string_view(text).substr(0, size), len, modified, zone,
                                      workspace);
}

std::optional<LogExtract> read_stored_extract_document(std::string text, std::uint64_t len,
                                                       FileTime modified, std::int32_t zone) {
    JsonDocumentParser parser(0);
    text.reserve(text.size() + kJsonPadding);
    return read_stored_document(text, len, modified, zone, parser);
}

std::optional<LogExtract> read_stored_extract_padded(std::string_view text, std::uint64_t len,
                                                     FileTime modified, std::int32_t zone,
                                                     LogReadWorkspace& workspace) {
    const auto modified_text = modified_nanos_text(modified.secs, modified.nanos);
    if (!modified_text) {
        return std::nullopt;
    }
    LogExtract extract;
    switch (CompactExtractReader(text, len, *modified_text, zone).read(extract)) {
    case CompactExtractReader::Outcome::Read:
        return extract;
    case CompactExtractReader::Outcome::Refused:
        return std::nullopt;
    case CompactExtractReader::Outcome::OtherForm:
        break;
    }
    return read_stored_document(text, len, modified, zone, workspace.parser());
}

} // namespace tessaline
