#pragma once

// Read-only access to another tool's SQLite database, never written and never created, and with
// nothing of ours left beside it. A database in rollback-journal mode is opened in place with a
// busy timeout, so that a tool writing at the same moment is waited for briefly and never
// blocked. A database in write-ahead-log mode cannot be opened in place without creating its
// "-wal" and "-shm" files in the tool's folder once the tool has closed it, so it is copied with
// its log into a private temporary folder and the copy is read: the copy is kept only when
// neither file changed while it was taken, and only when SQLite's quick check passes it.

#include "support/paths.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>

#include <sqlite3.h>

namespace tessaline {

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct SqliteFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using SqliteDatabase = std::unique_ptr<sqlite3, SqliteCloser>;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteFinalizer>;

// How long a read waits for another tool's write lock.
inline constexpr int kForeignDatabaseBusyTimeoutMs = 500;
// A write-ahead-log database and its log are copied at most this many times until a copy is
// taken while neither changes.
inline constexpr int kForeignDatabaseCopyAttempts = 3;
// The most bytes (database and log together) copied.
inline constexpr std::uintmax_t kMaxForeignDatabaseCopyBytes = 256 * 1024 * 1024;

enum class SqliteOpenFailure { open, busy_timeout };

// Opens `path` for reading as said above; null with the step that failed. Only a regular file is
// opened: a FIFO or device at the path is refused without waiting.
struct SqliteOpened {
    OwnedFolder copy;  // the copy that is read instead of the database, if one was taken
    SqliteDatabase db; // declared after `copy`: closed before the copy is removed
    SqliteOpenFailure failure = SqliteOpenFailure::open;
};
SqliteOpened open_foreign_database(const std::filesystem::path& path);

// A prepared statement of `sql`, which must take exactly `parameters` parameters; null otherwise.
SqliteStatement prepare_statement(sqlite3* db, const char* sql, int parameters);

} // namespace tessaline
