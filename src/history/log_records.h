#pragma once

#include "support/page_text.h"
#include "support/time.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessaline {

class JsonDocumentParser;

// Claude Code and Codex write each conversation as JSON Lines. These readers turn the lines that
// carry token counts into usage records; everything else in the logs is skipped unparsed.

// The six token counts of one usage event. `input` includes cache reads and cache writes;
// `cache_write_1h` is the one-hour part of `cache_write`; `total` = `input` + `output`.
struct TokenCounts {
    std::uint64_t input = 0;
    std::uint64_t cached_input = 0;
    std::uint64_t cache_write = 0;
    std::uint64_t cache_write_1h = 0;
    std::uint64_t output = 0;
    std::uint64_t total = 0;

    friend bool operator==(const TokenCounts&, const TokenCounts&) = default;
};

// A Claude Code message id: the tool writes one message over several lines and again into
// resumed conversations, so the id is what removes the repeats.
struct ClaudeKey {
    std::string message_id;

    friend bool operator==(const ClaudeKey&, const ClaudeKey&) = default;
};

// A Codex cumulative report: its instant and the cumulative counts before any difference is
// taken. Forked conversations copy earlier reports, which this identifies.
struct CodexKey {
    std::int64_t timestamp_ms = 0;
    std::uint64_t input = 0;
    std::uint64_t cached_input = 0;
    std::uint64_t output = 0;

    friend bool operator==(const CodexKey&, const CodexKey&) = default;
};

std::uint64_t codex_key_hash(const CodexKey& key);

using Key = std::variant<ClaudeKey, CodexKey>;

// The hash the scan's de-duplication tables use for a key.
std::uint64_t usage_key_hash(const Key& key);

// Models longer than this are not names; they read as unknown.
inline constexpr std::size_t kMaxModelBytes = 200;
inline constexpr std::string_view kUnknownModel = page_text("Unknown model");

// One usage event.
struct UsageRecord {
    std::optional<Key> key;
    // Shared between consecutive records of one file while the model stays the same.
    std::shared_ptr<const std::string> model;
    TokenCounts tokens;
    LocalDate date; // local calendar day of the event
    bool fast = false;
};

// What one log file yields: `partial` when its contribution is known to be incomplete,
// `reusable` when the result may be kept and served again for the unchanged file.
struct ExtractResult {
    std::vector<UsageRecord> records;
    bool partial = false;
    bool reusable = true;
};

// A source of log bytes (a plain file, a decompressed stream, a budget in front of either).
// A read fills at most `into.size()` bytes and answers how many; 0 means the end. An error text
// is for diagnostics only.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    virtual std::expected<std::size_t, std::string> read(std::span<char> into) = 0;
};

// Where the line reader tunes itself. Tests lower `dom_line_limit` to run the lean path on
// small lines; nothing else needs changing.
struct LineParseOptions {
    // Lines up to this size are parsed with the fast document parser whose working memory is
    // kept between lines; longer ones with a parser that is released right after.
    std::size_t dom_line_limit = 1U << 20;
};

// What one reader keeps from file to file (read buffer, line buffer, parser), so that a scan of
// thousands of files does not allocate them thousands of times. One per thread.
class LogReadWorkspace {
public:
    explicit LogReadWorkspace(const LineParseOptions& options = {});
    ~LogReadWorkspace();
    LogReadWorkspace(const LogReadWorkspace&) = delete;
    LogReadWorkspace& operator=(const LogReadWorkspace&) = delete;

    struct State;
    State& state() { return *state_; }
    // The document parser, also used for the extract cache's files.
    JsonDocumentParser& parser();
    // Room for the text of one extract cache file; its capacity is kept for the next file up to
    // a few MiB.
    std::string& file_text();
    // Gives back what a huge line or file made the buffers grow to.
    void trim();

private:
    std::unique_ptr<State> state_;
};

// Reads one log from `stream` through a 64 KiB buffer. `codex` selects the Codex rules;
// `now_ms` is the current UTC time, from which rows dated more than five minutes ahead are
// refused. Never fails: a read error ends the list early with `partial` set and `reusable`
// cleared.
ExtractResult extract_usage_records(bool codex, ByteStream& stream, std::int64_t now_ms,
                                    LogReadWorkspace& workspace);
ExtractResult extract_usage_records(bool codex, ByteStream& stream, std::int64_t now_ms,
                                    const LineParseOptions& options = {});

// Whether `text` holds the member "type" with the string value `name`, written compactly or
// with exactly one space after the colon.
bool has_type_marker(std::string_view text, std::string_view name);

// The cheap test that decides whether a line is parsed at all.
bool passes_line_prefilter(bool codex, std::string_view line);

// The model of a Claude Code message: a string of 1 to 199 bytes other than "<synthetic>".
std::optional<std::string_view> claude_model_name(std::optional<std::string_view> value);

} // namespace tessaline
