/*
 * Runs open, read and write so that a call interrupted by a signal (EINTR) is simply made again,
 * and any other failure reaches the caller at once.
 */
#include "support/unique_fd.h"

#include <cerrno>
#include <fcntl.h>

namespace tessaline {

namespace {

std::error_code last_error() {
    // Reads errno as it stands, so it has to run straight after the failed call.
    return {errno, std::system_category()};
}

} // namespace

UniqueFd open_retrying(const char* path, int flags, mode_t mode) {
    // AT_FDCWD makes a relative path start from the working directory, as in open(2).
    return open_at_retrying(AT_FDCWD, path, flags, mode);
}

UniqueFd open_at_retrying(int dir_fd, const char* path, int flags, mode_t mode) {
    int fd = -1;
    do {
        fd = ::openat(dir_fd, path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    // A failed open wraps -1, which is never passed to close, so errno still holds openat's error.
    return UniqueFd(fd);
}

std::expected<std::size_t, std::error_code> read_retrying(int fd, std::span<char> into) {
    while (true) {
        const ssize_t got = ::read(fd, into.data(), into.size());
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            return std::unexpected(last_error());
        }
    }
}

std::expected<void, std::error_code> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(last_error());
        }
        if (wrote == 0) {
            return std::unexpected(std::error_code(EIO, std::system_category()));
        }
        // If 4 of 10 bytes were taken, the next turn offers the remaining 6.
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return {};
}

} // namespace tessaline
