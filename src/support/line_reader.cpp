#include "support/line_reader.h"

#include "support/unique_fd.h"

#include <algorithm>
#include <cstring>

namespace tessaline {

std::expected<std::size_t, std::error_code> LineReader::read_line(std::string& line,
                                                                  std::size_t max_bytes) {
    line.clear();
    while (line.size() < max_bytes) {
        if (start_ == end_) {
            const auto got = read_retrying(fd_, buffer_);
            if (!got) {
                return std::unexpected(got.error());
            }
            if (*got == 0) {
                break;
            }
            start_ = 0;
            end_ = *got;
        }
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
