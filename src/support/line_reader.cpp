/*
 * Hands out a descriptor's bytes line by line from one fixed buffer. read_line copies from the
 * unread range between start_ and end_ and calls fill only when that range is empty, so bytes
 * behind a returned line wait for the next call.
 */
#include "support/line_reader.h"

#include "support/unique_fd.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <poll.h>

namespace tessaline {

// Hang-up and error events on fd_ also leave the loop, so the read itself reports the end of
// stream or the error. The stop descriptor is checked first and wins when both are ready.
std::expected<std::size_t, std::error_code> LineReader::fill() {
    while (stop_fd_ >= 0) {
        std::array<pollfd, 2> fds{pollfd{fd_, POLLIN, 0}, pollfd{stop_fd_, POLLIN, 0}};
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(std::error_code(errno, std::generic_category()));
        }
        if (fds[1].revents != 0) {
            return std::unexpected(std::make_error_code(std::errc::operation_canceled));
        }
        if (fds[0].revents != 0) {
            break;
        }
    }
    return read_retrying(fd_, buffer_);
}

std::expected<std::size_t, std::error_code> LineReader::read_line(std::string& line,
                                                                  std::size_t max_bytes) {
    line.clear();
    while (line.size() < max_bytes) {
        if (start_ == end_) {
            const auto got = fill();
            if (!got) {
                return std::unexpected(got.error());
            }
            if (*got == 0) {
                break;
            }
            start_ = 0;
            end_ = *got;
        }
        // The search stops at the caller's limit: with max_bytes 4, "abcdef\n" comes out as
        // "abcd", then "ef\n".
        const std::size_t room = std::min(end_ - start_, max_bytes - line.size());
        const char* begin = buffer_ + start_;
        const void* newline = std::memchr(begin, '\n', room);
        const std::size_t take =
            newline != nullptr
                ? static_cast<std::size_t>(static_cast<const char*>(newline) - begin) + 1
                : room;
        line.append(begin, take);
        start_ += take;
        if (newline != nullptr) {
            break;
        }
    }
    return line.size();
}

} // namespace tessaline
