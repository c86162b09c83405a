#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <system_error>

namespace tessaline {

// Reads a descriptor one line at a time through a small buffer, so that a file or pipe of any
// size costs only the lines the caller keeps. The descriptor stays the caller's.
class LineReader {
public:
    static constexpr std::size_t kBufferBytes = 8'192;

    explicit LineReader(int fd) : fd_(fd) {}
    // Each read also waits on `stop_fd`: once that is readable, reading fails (operation
    // cancelled) whatever holds the other end of `fd` open.
    LineReader(int fd, int stop_fd) : fd_(fd), stop_fd_(stop_fd) {}

    // Replaces `line` with the next line, up to and including its line feed, but never more than
    // `max_bytes` bytes; a longer line is left for the next call. The number of bytes taken, 0
    // at the end of the stream (or when `max_bytes` is 0). Interrupted reads are retried; any
    // other read error is returned.
    std::expected<std::size_t, std::error_code> read_line(std::string& line, std::size_t max_bytes);

private:
    std::expected<std::size_t, std::error_code> fill();

    int fd_;
    int stop_fd_ = -1;
    char buffer_[kBufferBytes];
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

} // namespace tessaline
