#include "support/bounded_read.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tessaline {

namespace {

// Memory grows with what the file actually holds, not with the limit: a 16 MiB limit for a
// 2 KiB file must not allocate 16 MiB.
constexpr std::size_t kReadChunk = 64 * 1024;

std::error_code last_error() {
    return {errno, std::system_category()};
}

} // namespace

std::expected<std::string, std::error_code> read_to_end_limited(int fd, std::size_t limit) {
    std::string bytes;
    while (bytes.size() < limit) {
        const std::size_t want = std::min(kReadChunk, limit - bytes.size());
        const std::size_t old_size = bytes.size();
        bytes.resize(old_size + want);
        const ssize_t got = ::read(fd, bytes.data() + old_size, want);
        if (got < 0) {
            bytes.resize(old_size);
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(last_error());
        }
        bytes.resize(old_size + static_cast<std::size_t>(got));
        if (got == 0) {
            break;
        }
    }
    return bytes;
}

std::expected<std::string, std::error_code> read_file_limited(const std::filesystem::path& path,
                                                              std::size_t limit) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return std::unexpected(last_error());
    }
    auto bytes = read_to_end_limited(fd, limit);
    ::close(fd);
    return bytes;
}

} // namespace tessaline
