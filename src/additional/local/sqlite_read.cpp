#include "additional/local/sqlite_read.h"

namespace tessaline {

SqliteOpened open_foreign_database(const std::filesystem::path& path) {
    sqlite3* opened = nullptr;
    const int result =
        sqlite3_open_v2(path.c_str(), &opened, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    SqliteDatabase db(opened);
    if (result != SQLITE_OK) {
        return {nullptr, SqliteOpenFailure::open};
    }
    if (sqlite3_busy_timeout(db.get(), kForeignDatabaseBusyTimeoutMs) != SQLITE_OK) {
        return {nullptr, SqliteOpenFailure::busy_timeout};
    }
    return {std::move(db), SqliteOpenFailure::open};
}

SqliteStatement prepare_statement(sqlite3* db, const char* sql, int parameters) {
    sqlite3_stmt* prepared = nullptr;
    const int result = sqlite3_prepare_v2(db, sql, -1, &prepared, nullptr);
    SqliteStatement statement(prepared);
    if (result != SQLITE_OK || statement == nullptr ||
        sqlite3_bind_parameter_count(statement.get()) != parameters) {
        return nullptr;
    }
    return statement;
}

} // namespace tessaline
