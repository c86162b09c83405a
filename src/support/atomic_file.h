#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>

namespace tessaline {

struct AtomicWriteOptions {
    // Flush the file to the device before the rename and the folder after it, so that the new
    // content also survives a power loss, not only a crash of the program.
    bool sync = false;
    // Create the temporary file new, failing when something of that name exists, instead of
    // truncating a file left behind under it.
    bool exclusive = false;
    // The permissions of the new file (owner-only unless a caller needs more).
    unsigned mode = 0600;
};

// Where a replacement failed: the temporary file could not be made, or writing, syncing or
// renaming it failed (the temporary file is then removed and the target kept).
enum class AtomicWriteStep { create, write };

struct AtomicWriteError {
    AtomicWriteStep step = AtomicWriteStep::create;
    std::error_code code;
};

// The steps of write_file_atomically with a temporary file of the caller's choosing, in the
// target's folder, which must exist: creates `temp` (owner-only, close-on-exec, never through
// a link), writes `bytes`, renames it over `target`.
std::expected<void, AtomicWriteError> replace_file_through(const std::filesystem::path& temp,
                                                           const std::filesystem::path& target,
                                                           std::string_view bytes,
                                                           const AtomicWriteOptions& options);

// replace_file_through with a file that has no name while it is written: an unnamed file in the
// target's folder (O_TMPFILE) is written, then linked into place; only when a file is already
// there does it get the name `temp` for the instant of the rename. A process killed while writing
// leaves nothing in the folder. Where the file system (or a missing /proc) does not allow that,
// it is replace_file_through as it stands.
std::expected<void, AtomicWriteError> replace_file_unnamed(const std::filesystem::path& temp,
                                                           const std::filesystem::path& target,
                                                           std::string_view bytes,
                                                           const AtomicWriteOptions& options);

// The sibling file a store is first written to: the target with its extension replaced by
// "tmp-" and this process as the owner of a temporary (temporary_owner_text): "quota-snapshots-
// v1.json" of process 4711, started at 918273, becomes "quota-snapshots-v1.tmp-4711.918273"; a
// name without an extension gets ".tmp-4711.918273" appended. The owner keeps two instances that
// share a cache folder from sharing a temporary file, and tells the sweep whose it is.
std::filesystem::path atomic_write_temp_path(const std::filesystem::path& target);

// Removes the temporary files that writers of the files `target_names` in `folder` left behind
// when their process ended between the write and the rename (a crash, a kill): the files named
// like atomic_write_temp_path of one of the targets that remove_abandoned_temporaries finds
// abandoned. The file of a running process (another instance writing right now), of another
// user, of another kind or of another name stays. Failures are ignored.
void remove_stale_temporaries(const std::filesystem::path& folder,
                              std::span<const std::string_view> target_names);

// Replaces `target` with `bytes` in one step: a reader sees the old content or the new one, never
// a part. Creates the parent folder and its missing parents, writes the sibling temporary file
// (owner-only permissions, close-on-exec), then renames it over the target. When the write or the
// rename fails the temporary file is removed and the target keeps its old content; an error
// always means the target was not replaced. With `sync`, the folder is flushed after the rename
// on a best-effort basis (the new content is in place by then).
std::expected<void, std::error_code> write_file_atomically(const std::filesystem::path& target,
                                                           std::string_view bytes,
                                                           const AtomicWriteOptions& options = {});

} // namespace tessaline
