/*
 * Reads files into a string under a byte limit. The two functions that take a path differ in how
 * they open the file; both then hand the descriptor to one shared loop, and their UniqueFd closes
 * it on return. An error at any point drops the bytes read so far.
 */
#include "support/bounded_read.h"

#include "support/foreign_files.h"
#include "support/unique_fd.h"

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

} // namespace

std::expected<std::string, std::error_code> read_to_end_limited(int fd, std::size_t limit) {
    std::string bytes;
    while (bytes.size() < limit) {
        const std::size_t want = std::min(kReadChunk, limit - bytes.size());
        const std::size_t old_size = bytes.size();
        // Grown for the read, then cut to what came: with limit 200 and a 100-byte file, the size
        // goes 200, 100, 200, 100.
        bytes.resize(old_size + want);
        const auto got = read_retrying(fd, std::span(bytes.data() + old_size, want));
        if (!got) {
            return std::unexpected(got.error());
        }
        bytes.resize(old_size + *got);
        // A short read is not the end; only zero bytes are.
        if (*got == 0) {
            break;
        }
    }
    return bytes;
}

std::expected<std::string, std::error_code> read_file_limited(const std::filesystem::path& path,
                                                              std::size_t limit) {
    const UniqueFd fd = open_retrying(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (!fd) {
        return std::unexpected(last_error());
    }
    return read_to_end_limited(fd.get(), limit);
}

std::expected<std::string, std::error_code>
read_regular_file_limited(const std::filesystem::path& path, std::size_t limit) {
    const auto fd = open_regular_file_nonblocking(path);
    if (!fd) {
        return std::unexpected(fd.error());
    }
    return read_to_end_limited(fd->get(), limit);
}

} // namespace tessaline
