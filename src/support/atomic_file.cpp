#include "support/atomic_file.h"

#include "support/abandoned_temporaries.h"
#include "support/paths.h"
#include "support/unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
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

// Writes `bytes`, sets the caller's permissions and, with `sync`, flushes the file.
std::expected<void, std::error_code> write_content(int fd, std::string_view bytes,
                                                   const AtomicWriteOptions& options) {
    auto result = write_all(fd, bytes);
    // The creation mask may have taken bits that the caller asked for.
    if (result && options.mode != 0600 && ::fchmod(fd, static_cast<mode_t>(options.mode)) != 0) {
        result = std::unexpected(last_error());
    }
    if (result && options.sync) {
        result = fsync_retrying(fd);
    }
    return result;
}

// Writes, optionally syncs and closes the temporary file. The descriptor is closed on every path,
// and a temporary file this call created is removed when anything after its creation fails.
std::expected<void, AtomicWriteError> fill_temporary(const std::filesystem::path& temp,
                                                     std::string_view bytes,
                                                     const AtomicWriteOptions& options) {
    // Owner-only: the stores hold account names and plan details. O_NOFOLLOW so that a link
    // planted under the temporary name is not written through.
    UniqueFd file = open_retrying(
        temp.c_str(),
        O_WRONLY | O_CREAT | (options.exclusive ? O_EXCL : O_TRUNC) | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (!file) {
        return std::unexpected(AtomicWriteError{AtomicWriteStep::create, last_error()});
    }
    auto result = write_content(file.get(), bytes, options);
    // A failed close can be the first report of a failed delayed write (network file systems).
    // EINTR still closes the descriptor on Linux.
    if (::close(file.release()) != 0 && errno != EINTR && result) {
        result = std::unexpected(last_error());
    }
    if (!result) {
        // A partly written temporary file would otherwise stay forever: the next run has
        // another process id and never looks at this name again.
        ::unlink(temp.c_str());
        return std::unexpected(AtomicWriteError{AtomicWriteStep::write, result.error()});
    }
    return {};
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

// The temporary name of `target` without the process id: "quota-snapshots-v1.tmp-".
std::filesystem::path temporary_prefix(const std::filesystem::path& target) {
    auto temp = target;
    temp.replace_extension("tmp-");
    return temp;
}

} // namespace

std::filesystem::path atomic_write_temp_path(const std::filesystem::path& target) {
    auto temp = temporary_prefix(target);
    temp += temporary_owner_text(this_process_owner());
    return temp;
}

void remove_stale_temporaries(const std::filesystem::path& folder,
                              std::span<const std::string_view> target_names) {
    for (const auto name : target_names) {
        const std::string prefix = temporary_prefix(std::filesystem::path(name)).string();
        remove_abandoned_temporaries(folder, {.prefix = prefix, .numbered = false});
    }
}

std::expected<void, std::error_code> write_file_atomically(const std::filesystem::path& target,
                                                           std::string_view bytes,
                                                           const AtomicWriteOptions& options) {
    const auto folder = target.parent_path();
    if (!folder.empty()) {
        if (auto created = create_private_folders(folder); !created) {
            return created;
        }
    }

    if (auto replaced =
            replace_file_through(atomic_write_temp_path(target), target, bytes, options);
        !replaced) {
        return std::unexpected(replaced.error().code);
    }
    return {};
}

std::expected<void, AtomicWriteError> replace_file_through(const std::filesystem::path& temp,
                                                           const std::filesystem::path& target,
                                                           std::string_view bytes,
                                                           const AtomicWriteOptions& options) {
    if (auto filled = fill_temporary(temp, bytes, options); !filled) {
        return filled;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const auto error = last_error();
        ::unlink(temp.c_str());
        return std::unexpected(AtomicWriteError{AtomicWriteStep::write, error});
    }
    if (options.sync) {
        sync_folder(target.parent_path());
    }
    return {};
}

std::expected<void, AtomicWriteError> replace_file_unnamed(const std::filesystem::path& temp,
                                                           const std::filesystem::path& target,
                                                           std::string_view bytes,
                                                           const AtomicWriteOptions& options) {
    const std::filesystem::path folder = target.parent_path();
    UniqueFd file = open_retrying(folder.empty() ? "." : folder.c_str(),
                                  O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (!file) {
        // EOPNOTSUPP (or EISDIR on kernels that predate the flag): a file system without it.
        if (errno == EOPNOTSUPP || errno == EISDIR) {
            return replace_file_through(temp, target, bytes, options);
        }
        return std::unexpected(AtomicWriteError{AtomicWriteStep::create, last_error()});
    }
    if (auto written = write_content(file.get(), bytes, options); !written) {
        return std::unexpected(AtomicWriteError{AtomicWriteStep::write, written.error()});
    }
    // The one way to name an unnamed file without privileges: its /proc link, followed.
    const std::string self = "/proc/self/fd/" + std::to_string(file.get());
    auto link_as = [&](const std::filesystem::path& name) {
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    };
    if (!link_as(target)) {
        if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
            return replace_file_through(temp, target, bytes, options);
        }
        if (errno != EEXIST) {
            return std::unexpected(AtomicWriteError{AtomicWriteStep::write, last_error()});
        }
        // Something is there already: link under the temporary name, then rename over it.
        if (!link_as(temp)) {
            return std::unexpected(AtomicWriteError{AtomicWriteStep::write, last_error()});
        }
        if (::rename(temp.c_str(), target.c_str()) != 0) {
            const auto error = last_error();
            ::unlink(temp.c_str());
            return std::unexpected(AtomicWriteError{AtomicWriteStep::write, error});
        }
    }
    // A failed close can be the first report of a failed delayed write; the file is in place
    // by now, so it is not reported as kept out.
    (void)::close(file.release());
    if (options.sync) {
        sync_folder(folder);
    }
    return {};
}

} // namespace tessaline
