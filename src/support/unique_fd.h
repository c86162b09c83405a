#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string_view>
#include <sys/types.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace tessaline {

// Owns one file descriptor and closes it when dropped. Close errors are ignored: on Linux the
// descriptor is gone either way, and retrying a close could hit a descriptor another thread
// just opened.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    ~UniqueFd() { reset(); }

    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    explicit operator bool() const noexcept { return valid(); }

    int release() noexcept { return std::exchange(fd_, -1); }
    void reset(int fd = -1) noexcept {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// open(2) and openat(2), retried while a signal interrupts them. On failure the descriptor is
// not valid and errno tells why.
UniqueFd open_retrying(const char* path, int flags, mode_t mode = 0);
UniqueFd open_at_retrying(int dir_fd, const char* path, int flags, mode_t mode = 0);

// One read(2) into `into`, retried while a signal interrupts it: the number of bytes read, 0 at
// the end of the file.
std::expected<std::size_t, std::error_code> read_retrying(int fd, std::span<char> into);

// Writes all of `bytes`, retrying interrupted and partial writes. A write that takes nothing
// fails (EIO) rather than being retried forever.
std::expected<void, std::error_code> write_all(int fd, std::string_view bytes);

} // namespace tessaline
