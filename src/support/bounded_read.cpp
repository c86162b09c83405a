#include "support/bounded_read.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaline {

namespace {

// Memory grows with what the file actually holds, not with the limit: a 16 MiB limit for a
// 2 KiB file must not allocate 16 MiB.
constexpr std::size_t kReadChunk = 64 * 1024;

std::error_code last_error() {
    return {errno, std::system_category()};
}

int open_retrying(const std::filesystem::path& path, int flags) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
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
    const int fd = open_retrying(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::unexpected(last_error());
    }
    auto bytes = read_to_end_limited(fd, limit);
    ::close(fd);
    return bytes;
}

std::expected<std::string, std::error_code>
read_regular_file_limited(const std::filesystem::path& path, std::size_t limit) {
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
    const int fd = open_retrying(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return std::unexpected(last_error());
    }
    struct stat status {};
    std::expected<std::string, std::error_code> bytes;
    if (::fstat(fd, &status) != 0) {
        bytes = std::unexpected(last_error());
    } else if (!S_ISREG(status.st_mode)) {
        bytes = std::unexpected(std::make_error_code(std::errc::invalid_argument));
    } else {
        bytes = read_to_end_limited(fd, limit);
    }
    ::close(fd);
    return bytes;
}

} // namespace tessaline
