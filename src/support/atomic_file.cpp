#include "support/atomic_file.h"

#include "support/unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace tessaline {

namespace {

std::error_code last_error() {
    return {errno, std::system_category()};
}

std::expected<void, std::error_code> fsync_retrying(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) {
            return std::unexpected(last_error());
        }
    }
    return {};
}

// Writes, optionally syncs and closes the temporary file. The descriptor is closed on every path,
// and a temporary file this call created is removed when anything after its creation fails.
std::expected<void, std::error_code> fill_temporary(const std::filesystem::path& temp,
                                                    std::string_view bytes, bool sync) {
    // Owner-only: the stores hold account names and plan details. O_NOFOLLOW so that a link
    // planted under the temporary name is not written through.
    UniqueFd file =
        open_retrying(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (!file) {
        return std::unexpected(last_error());
    }
    auto result = write_all(file.get(), bytes);
    if (result && sync) {
        result = fsync_retrying(file.get());
    }
    // A failed close can be the first report of a failed delayed write (network file systems).
    // EINTR still closes the descriptor on Linux.
    if (::close(file.release()) != 0 && errno != EINTR && result) {
        result = std::unexpected(last_error());
    }
    if (!result) {
        // A partly written temporary file would otherwise stay forever: the next run has
        // another process id and never looks at this name again.
        ::unlink(temp.c_str());
    }
    return result;
}

// Makes the rename itself durable. Best effort: by now the new content is in place, and an
// error from here would make callers report that the old file was kept.
void sync_folder(const std::filesystem::path& folder) {
    const UniqueFd fd =
        open_retrying(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd) {
        (void)fsync_retrying(fd.get());
    }
}

} // namespace

std::filesystem::path atomic_write_temp_path(const std::filesystem::path& target) {
    auto temp = target;
    temp.replace_extension("tmp-" + std::to_string(::getpid()));
    return temp;
}

std::expected<void, std::error_code> write_file_atomically(const std::filesystem::path& target,
                                                           std::string_view bytes,
                                                           const AtomicWriteOptions& options) {
    const auto folder = target.parent_path();
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            return std::unexpected(error);
        }
    }

    const auto temp = atomic_write_temp_path(target);
    if (auto filled = fill_temporary(temp, bytes, options.sync); !filled) {
        return filled;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const auto error = last_error();
        ::unlink(temp.c_str());
        return std::unexpected(error);
    }
    if (options.sync) {
        sync_folder(folder);
    }
    return {};
}

} // namespace tessaline
