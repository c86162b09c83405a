#pragma once

// Read-only access to another tool's SQLite database: opened read-only without creating it,
// with a busy timeout so that a tool writing at the same moment is waited for briefly and never
// blocked, and never written.

#include <filesystem>
#include <memory>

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

enum class SqliteOpenFailure { open, busy_timeout };

// Opens `path` read-only (never created); null with the step that failed.
struct SqliteOpened {
    SqliteDatabase db;
    SqliteOpenFailure failure = SqliteOpenFailure::open;
};
SqliteOpened open_foreign_database(const std::filesystem::path& path);

// A prepared statement of `sql`, which must take exactly `parameters` parameters; null otherwise.
SqliteStatement prepare_statement(sqlite3* db, const char* sql, int parameters);

} // namespace tessaline
