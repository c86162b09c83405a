#pragma once

// Reading the files that other tools keep on this computer: never written, never created, never
// waited on, and with nothing of ours left beside them.
//
// A file is opened without blocking and kept only when it is a regular file, so that a FIFO or a
// device at its path cannot hold the reader.
//
// A SQLite database is read in place whenever that leaves the tool's folder as it was:
// - in rollback-journal mode, opened read-only with a busy timeout, so that a tool writing at the
//   same moment is waited for briefly and never blocked;
// - in write-ahead-log mode with no log beside it (the tool has closed it, and the file is the
//   whole database), opened as an unchanging file, which SQLite reads without locks, log or
//   shared-memory file;
// - in write-ahead-log mode with its log and shared-memory file beside it (the tool has it open),
//   opened read-only through a file layer that never creates a log: SQLite's own locks then keep
//   both files in place until the read ends. A log that disappears before the read starts is
//   noticed and the database looked at again.
// Only a log without its shared-memory file (left by a tool that stopped without closing) cannot
// be read in place, because SQLite would create that file: the database and its log are then
// copied into a private folder of the runtime folder, at most kMaxForeignDatabaseCopyBytes
// together, and the copy is read when neither changed while it was taken.

#include "support/paths.h"
#include "support/unique_fd.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <system_error>

#include <sqlite3.h>

namespace tessaline {

// Opens `path` read-only (close-on-exec, links followed) without blocking, and keeps it only when
// the opened file is a regular file. A missing file gives "no such file or directory" and any
// other failed open its own code; a file whose status cannot be read gives "I/O error"; anything
// but a regular file gives "invalid argument". `status`, when given, receives the opened file's
// status whenever it was read, also for a file that is not regular.
std::expected<UniqueFd, std::error_code>
open_regular_file_nonblocking(const std::filesystem::path& path, struct stat* status = nullptr);

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct SqliteFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using SqliteDatabase = std::unique_ptr<sqlite3, SqliteCloser>;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteFinalizer>;

// How long a read waits for another tool's write lock, unless the caller says otherwise.
inline constexpr int kForeignDatabaseBusyTimeoutMs = 500;
// A database and its log are copied at most this many times until a copy is taken while
// neither changes.
inline constexpr int kForeignDatabaseCopyAttempts = 3;
// The most bytes (database and log together) copied. The copy lives in the runtime folder, a
// small memory-backed file system; the state databases read this way hold a few megabytes.
inline constexpr std::uintmax_t kMaxForeignDatabaseCopyBytes = 64 * 1024 * 1024;

enum class ForeignDatabaseFailure {
    none,
    missing,      // nothing at the path whose status can be read
    open,         // not a regular file, or SQLite could not open it
    busy_timeout, // the busy timeout could not be set
    too_large,    // a copy would exceed kMaxForeignDatabaseCopyBytes
    not_copied,   // the copy could not be made, or the files kept changing while it was taken
    damaged,      // SQLite finds the database malformed
};

// What the user is told about a failure that is no one tool's: too large, not copied, damaged.
// Empty for the others, which each caller words itself.
std::string_view foreign_database_failure_text(ForeignDatabaseFailure failure);

struct SqliteOpened {
    OwnedFolder copy;  // the copy that is read instead of the database, if one was taken
    SqliteDatabase db; // declared after `copy`: closed before the copy is removed
    ForeignDatabaseFailure failure = ForeignDatabaseFailure::none;
};

// Opens `path` for reading as said above; null with the failure otherwise.
SqliteOpened open_foreign_database(const std::filesystem::path& path,
                                   int busy_timeout_ms = kForeignDatabaseBusyTimeoutMs);

// A prepared statement of `sql`, which must take exactly `parameters` parameters; null otherwise.
SqliteStatement prepare_statement(sqlite3* db, const char* sql, int parameters);

} // namespace tessaline
