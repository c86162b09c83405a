#include "additional/local/sqlite_read.h"

#include "support/bounded_read.h"
#include "support/paths.h"
#include "support/unique_fd.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaline {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kHeaderBytes = 100;
constexpr std::string_view kHeaderMagic{"SQLite format 3\0", 16};
// The header's read version: 2 when the database is in write-ahead-log mode.
constexpr std::size_t kReadVersionOffset = 19;
constexpr std::size_t kCopyChunk = 64 * 1024;

// What tells one state of a file from another: a write changes its size or modification time,
// a replacement its identity. A missing file is a state too.
struct FileVersion {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified_sec = 0;
    std::int64_t modified_nsec = 0;

    bool operator==(const FileVersion&) const = default;
};

FileVersion version_of(const struct stat& status) {
    return {true,
            status.st_dev,
            status.st_ino,
            status.st_size,
            static_cast<std::int64_t>(status.st_mtim.tv_sec),
            static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

// The version of the file at `path` now; an error when it cannot be looked at.
std::optional<FileVersion> current_version(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return FileVersion{};
        }
        return std::nullopt;
    }
    return version_of(status);
}

bool exists_as_anything(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// Whether the opened database says it keeps a write-ahead log.
bool header_says_wal(int fd) {
    std::array<char, kHeaderBytes> header{};
    ssize_t got = 0;
    do {
        got = ::pread(fd, header.data(), header.size(), 0);
    } while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(header.size()) &&
           std::string_view(header.data(), kHeaderMagic.size()) == kHeaderMagic &&
           header[kReadVersionOffset] == 2;
}

// Copies the whole of `from` into the new file `to`, within `budget` bytes, which it reduces.
bool copy_file_to(int from, const fs::path& to, std::uintmax_t& budget) {
    const UniqueFd out =
        open_retrying(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (!out) {
        return false;
    }
    std::string chunk(kCopyChunk, '\0');
    for (;;) {
        const auto got = read_retrying(from, std::span(chunk.data(), chunk.size()));
        if (!got) {
            return false;
        }
        if (*got == 0) {
            return true;
        }
        if (*got > budget) {
            return false;
        }
        budget -= *got;
        if (!write_all(out.get(), std::string_view(chunk.data(), *got))) {
            return false;
        }
    }
}

std::optional<OwnedFolder> make_private_folder() {
    std::string pattern = (private_temp_dir() / "tessaline-database-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return std::nullopt;
    }
    return OwnedFolder(fs::path(pattern));
}

enum class CopyStep { taken, changed, failed };

// One copy of the database (already opened as `db`, at `db_version`) and its log into `folder`.
CopyStep copy_once(const fs::path& path, int db, const FileVersion& db_version,
                   const fs::path& folder) {
    const fs::path log = path.string() + "-wal";
    struct stat log_status {};
    const auto log_fd = open_regular_file_nonblocking(log, &log_status);
    if (!log_fd && log_fd.error() != std::errc::no_such_file_or_directory) {
        return CopyStep::failed;
    }
    std::uintmax_t budget = kMaxForeignDatabaseCopyBytes;
    if (!copy_file_to(db, folder / "db", budget) ||
        (log_fd && !copy_file_to(log_fd->get(), folder / "db-wal", budget))) {
        return CopyStep::failed;
    }
    const auto db_now = current_version(path);
    const auto log_now = current_version(log);
    if (!db_now || !log_now) {
        return CopyStep::failed;
    }
    const FileVersion log_version = log_fd ? version_of(log_status) : FileVersion{};
    return *db_now == db_version && *log_now == log_version ? CopyStep::taken : CopyStep::changed;
}

bool passes_quick_check(sqlite3* db) {
    SqliteStatement check = prepare_statement(db, "PRAGMA quick_check(1)", 0);
    if (!check || sqlite3_step(check.get()) != SQLITE_ROW) {
        return false;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    return text != nullptr && std::strcmp(text, "ok") == 0;
}

SqliteOpened open_with_timeout(const fs::path& path, int flags) {
    sqlite3* opened = nullptr;
    const int result = sqlite3_open_v2(path.c_str(), &opened, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    SqliteDatabase db(opened);
    if (result != SQLITE_OK) {
        return {{}, nullptr, SqliteOpenFailure::open};
    }
    if (sqlite3_busy_timeout(db.get(), kForeignDatabaseBusyTimeoutMs) != SQLITE_OK) {
        return {{}, nullptr, SqliteOpenFailure::busy_timeout};
    }
    return {{}, std::move(db), SqliteOpenFailure::open};
}

// Reads a copy of the database and its log, taken while neither changed.
SqliteOpened open_copy(const fs::path& path) {
    for (int attempt = 0; attempt < kForeignDatabaseCopyAttempts; ++attempt) {
        struct stat status {};
        const auto db = open_regular_file_nonblocking(path, &status);
        auto folder = make_private_folder();
        if (!db || !folder) {
            break;
        }
        const CopyStep step = copy_once(path, db->get(), version_of(status), folder->path());
        if (step == CopyStep::failed) {
            break;
        }
        if (step == CopyStep::changed) {
            continue;
        }
        // The copy is ours: SQLite may recover its log and write beside it.
        SqliteOpened opened = open_with_timeout(folder->path() / "db", SQLITE_OPEN_READWRITE);
        if (!opened.db) {
            return opened;
        }
        if (passes_quick_check(opened.db.get())) {
            opened.copy = std::move(*folder);
            return opened;
        }
    }
    return {{}, nullptr, SqliteOpenFailure::open};
}

} // namespace

SqliteOpened open_foreign_database(const fs::path& path) {
    // SQLite would wait on a FIFO for a writer: the type is checked first, without waiting.
    const auto db = open_regular_file_nonblocking(path);
    if (!db) {
        return {{}, nullptr, SqliteOpenFailure::open};
    }
    if (header_says_wal(db->get()) || exists_as_anything(path.string() + "-wal")) {
        return open_copy(path);
    }
    return open_with_timeout(path, SQLITE_OPEN_READONLY);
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
