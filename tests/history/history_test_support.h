#pragma once

// Helpers shared by the history tests: log lines in the tools' shapes, in-memory byte streams,
// file times, and a UTC time zone for every test.

#include "history/log_records.h"
#include "support/time.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace tessaline {

inline void PrintTo(const TokenCounts& t, std::ostream* out) {
    *out << fmt::format("{{input {}, cached {}, write {}, hour {}, output {}, total {}}}", t.input,
                        t.cached_input, t.cache_write, t.cache_write_1h, t.output, t.total);
}

} // namespace tessaline

namespace tessaline::testing {

// 2026-06-15T12:00:00Z: the instant the tests' clocks stand at.
inline constexpr std::int64_t kNowMs = 1'781'524'800'000;
inline constexpr std::int64_t kHourMs = 3'600'000;
inline constexpr std::int64_t kDayMs = 86'400'000;

inline void use_time_zone(const char* zone) {
    ::setenv("TZ", zone, 1);
    ::tzset();
}

// Every test starts in UTC; tests that need another zone switch to it themselves.
class UtcTest : public ::testing::Test {
protected:
    void SetUp() override { use_time_zone("UTC"); }
};

inline std::string timestamp(std::int64_t ms) {
    return format_rfc3339_ms(ms);
}

struct ClaudeUsage {
    std::uint64_t input = 10;
    std::uint64_t output = 5;
    std::uint64_t cache_read = 0;
    std::uint64_t cache_write = 0;
    std::uint64_t hour_writes = 0;
    bool fast = false;
};

// An assistant line as Claude Code writes it, with the members around the ones that are read;
// like the tool, it names the speed of every message.
inline std::string claude_line(const std::string& id, const std::string& model, std::int64_t ms,
                               const ClaudeUsage& usage = {}) {
    return fmt::format(
        R"({{"parentUuid":null,"isSidechain":false,"type":"assistant","message":{{"id":"{}","type":"message","role":"assistant","model":"{}","content":[{{"type":"text","text":"ok"}}],"usage":{{"input_tokens":{},"cache_creation_input_tokens":{},"cache_read_input_tokens":{},"cache_creation":{{"ephemeral_5m_input_tokens":0,"ephemeral_1h_input_tokens":{}}},"output_tokens":{},"service_tier":"standard","speed":"{}"}}}},"uuid":"u","timestamp":"{}"}})"
        "\n",
        id, model, usage.input, usage.cache_write, usage.cache_read, usage.hour_writes,
        usage.output, usage.fast ? "fast" : "standard", timestamp(ms));
}

inline std::string codex_meta_line(const std::string& provider,
                                   std::int64_t ms = kNowMs - kHourMs) {
    return fmt::format(
        R"({{"timestamp":"{}","type":"session_meta","payload":{{"id":"s","cwd":"/w","model_provider":"{}"}}}})"
        "\n",
        timestamp(ms), provider);
}

inline std::string codex_turn_line(const std::string& model, std::int64_t ms = kNowMs - kHourMs) {
    return fmt::format(
        R"({{"timestamp":"{}","type":"turn_context","payload":{{"cwd":"/w","model":"{}"}}}})"
        "\n",
        timestamp(ms), model);
}

// A cumulative token report.
inline std::string codex_tokens_line(std::int64_t ms, std::uint64_t input, std::uint64_t cached,
                                     std::uint64_t output) {
    return fmt::format(
        R"({{"timestamp":"{}","type":"event_msg","payload":{{"type":"token_count","info":{{"total_token_usage":{{"input_tokens":{},"cached_input_tokens":{},"output_tokens":{},"reasoning_output_tokens":0,"total_tokens":{}}},"model_context_window":272000}}}}}})"
        "\n",
        timestamp(ms), input, cached, output, input + output);
}

// Bytes from memory, handed out in pieces of at most `chunk` bytes; optionally a read error once
// `fail_after` bytes were given.
class MemoryStream final : public ByteStream {
public:
    explicit MemoryStream(std::string bytes, std::size_t chunk = 65'536,
                          std::size_t fail_after = std::string::npos)
        : bytes_(std::move(bytes)), chunk_(chunk), fail_after_(fail_after) {}

    std::expected<std::size_t, std::string> read(std::span<char> into) override {
        if (given_ >= fail_after_) {
            return std::unexpected(std::string("broken"));
        }
        const std::size_t n =
            std::min({into.size(), chunk_, bytes_.size() - given_, fail_after_ - given_});
        std::copy_n(bytes_.data() + given_, n, into.data());
        given_ += n;
        return n;
    }

private:
    std::string bytes_;
    std::size_t chunk_;
    std::size_t fail_after_;
    std::size_t given_ = 0;
};

inline ExtractResult extract_text(bool codex, const std::string& text,
                                  const LineParseOptions& options = {}) {
    MemoryStream stream(text);
    return extract_usage_records(codex, stream, kNowMs, options);
}

inline void write_file(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// Sets a file's modification time (and access time) to `ms`.
inline void set_mtime(const std::filesystem::path& path, std::int64_t ms) {
    timespec times[2];
    times[0].tv_sec = static_cast<time_t>(ms / 1000);
    times[0].tv_nsec = static_cast<long>((ms % 1000) * 1'000'000);
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

inline std::string date_text(std::int64_t ms) {
    return format_local_date(local_date_of(ms));
}

} // namespace tessaline::testing
