#include "support/foreign_files.h"
#include "support/page_text.h"

#include "support/paths.h"
#include "support/unique_fd.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaline {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTooLargeText =
    page_text("The provider app's database is too large to copy for reading. Open and close the "
              "app once, then try again.");
constexpr std::string_view kNotCopiedText =
    page_text("The provider app's database could not be copied for reading. Try again.");
constexpr std::string_view kDamagedText =
    page_text("The provider app's database is damaged and cannot be read.");

constexpr std::size_t kHeaderBytes = 100;
constexpr std::string_view kHeaderMagic{"SQLite format 3\0", 16};
// The header's read version: 2 when the database is in write-ahead-log mode.
constexpr std::size_t kReadVersionOffset = 19;
constexpr std::size_t kCopyChunk = 64 * 1024;
// Reads the whole schema, so that a database SQLite cannot make sense of shows at once.
constexpr const char* kSchemaQuery = "SELECT count(*) FROM sqlite_schema";
constexpr const char* kNoCreateVfsName = "tessaline-no-create";

std::error_code last_error() {
    return {errno, std::system_category()};
}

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

// SQLite's own file layer, except that a write-ahead log is only ever opened read-only: one that
// is not there is never created, and the read fails instead.
int open_without_creating_log(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file,
                              int flags, int* out_flags) {
    auto* base = static_cast<sqlite3_vfs*>(vfs->pAppData);
    if ((flags & SQLITE_OPEN_WAL) != 0) {
        flags = (flags & ~(SQLITE_OPEN_CREATE | SQLITE_OPEN_READWRITE)) | SQLITE_OPEN_READONLY;
    }
    return base->xOpen(base, name, file, flags, out_flags);
}

// Registers the layer above once; false when SQLite has no default layer to build it on.
bool register_no_create_vfs() {
    static sqlite3_vfs vfs{};
    static bool registered = false;
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
        if (base == nullptr) {
            return;
        }
        vfs = *base;
        vfs.pNext = nullptr;
        vfs.zName = kNoCreateVfsName;
        vfs.pAppData = base;
        vfs.xOpen = open_without_creating_log;
        registered = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    });
    return registered;
}

// "file:" and the path with every byte outside the plain ones escaped, for an URI open.
std::string file_uri(const fs::path& path) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path.string()) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || c == '/' || c == '-' || c == '.' ||
                           c == '_' || c == '~';
        if (plain) {
            uri.push_back(c);
        } else {
            uri.push_back('%');
            uri.push_back(kHex[byte >> 4]);
            uri.push_back(kHex[byte & 0xF]);
        }
    }
    return uri;
}

SqliteOpened failed(ForeignDatabaseFailure failure) {
    return {{}, nullptr, failure};
}

SqliteOpened open_with_timeout(const std::string& name, int flags, const char* vfs,
                               int busy_timeout_ms) {
    sqlite3* opened = nullptr;
    const int result = sqlite3_open_v2(name.c_str(), &opened, flags | SQLITE_OPEN_NOMUTEX, vfs);
    SqliteDatabase db(opened);
    if (result != SQLITE_OK) {
        return failed(ForeignDatabaseFailure::open);
    }
    if (sqlite3_busy_timeout(db.get(), busy_timeout_ms) != SQLITE_OK) {
        return failed(ForeignDatabaseFailure::busy_timeout);
    }
    return {{}, std::move(db), ForeignDatabaseFailure::none};
}

enum class SchemaRead { read, damaged, no_log, other };

// Reads the schema once: a damaged database shows here, and a database read in place has its log
// opened (and, with it, SQLite's lock that keeps the log where it is).
SchemaRead read_schema(sqlite3* db) {
    sqlite3_stmt* prepared = nullptr;
    int result = sqlite3_prepare_v2(db, kSchemaQuery, -1, &prepared, nullptr);
    const SqliteStatement statement(prepared);
    if (result == SQLITE_OK) {
        result = sqlite3_step(statement.get());
    }
    switch (result & 0xFF) {
    case SQLITE_ROW:
        return SchemaRead::read;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return SchemaRead::damaged;
    case SQLITE_CANTOPEN:
        return SchemaRead::no_log;
    default:
        return SchemaRead::other;
    }
}

enum class CopyStep { copied, changed, too_large, failed };

// Copies the whole of `from` into the new file `to`, within `budget` bytes, which it reduces.
CopyStep copy_file_to(int from, const fs::path& to, std::uintmax_t& budget) {
    const UniqueFd out =
        open_retrying(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (!out) {
        return CopyStep::failed;
    }
    std::string chunk(kCopyChunk, '\0');
    for (;;) {
        const auto got = read_retrying(from, std::span(chunk.data(), chunk.size()));
        if (!got) {
            return CopyStep::failed;
        }
        if (*got == 0) {
            return CopyStep::copied;
        }
        if (*got > budget) {
            return CopyStep::too_large;
        }
        budget -= *got;
        if (!write_all(out.get(), std::string_view(chunk.data(), *got))) {
            return CopyStep::failed;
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

// One copy of the database (opened as `db`, at `db_status`) and its log into `folder`.
CopyStep copy_once(const fs::path& path, int db, const struct stat& db_status,
                   const fs::path& folder) {
    const fs::path log = path.string() + "-wal";
    struct stat log_status {};
    const auto log_fd = open_regular_file_nonblocking(log, &log_status);
    if (!log_fd && log_fd.error() != std::errc::no_such_file_or_directory) {
        return CopyStep::failed;
    }
    const auto log_size = log_fd ? static_cast<std::uintmax_t>(log_status.st_size) : 0;
    std::uintmax_t budget = kMaxForeignDatabaseCopyBytes;
    if (static_cast<std::uintmax_t>(db_status.st_size) + log_size > budget) {
        return CopyStep::too_large;
    }
    CopyStep step = copy_file_to(db, folder / "db", budget);
    if (step == CopyStep::copied && log_fd) {
        step = copy_file_to(log_fd->get(), folder / "db-wal", budget);
    }
    if (step != CopyStep::copied) {
        return step;
    }
    const auto db_now = current_version(path);
    const auto log_now = current_version(log);
    if (!db_now || !log_now) {
        return CopyStep::failed;
    }
    const FileVersion log_version = log_fd ? version_of(log_status) : FileVersion{};
    return *db_now == version_of(db_status) && *log_now == log_version ? CopyStep::copied
                                                                       : CopyStep::changed;
}

// Reads a copy of the database and its log, taken while neither changed.
SqliteOpened open_copy(const fs::path& path, int busy_timeout_ms) {
    for (int attempt = 0; attempt < kForeignDatabaseCopyAttempts; ++attempt) {
        struct stat status {};
        const auto db = open_regular_file_nonblocking(path, &status);
        if (!db) {
            return failed(ForeignDatabaseFailure::open);
        }
        auto folder = make_private_folder();
        if (!folder) {
            return failed(ForeignDatabaseFailure::not_copied);
        }
        switch (copy_once(path, db->get(), status, folder->path())) {
        case CopyStep::copied:
            break;
        case CopyStep::changed:
            continue;
        case CopyStep::too_large:
            return failed(ForeignDatabaseFailure::too_large);
        case CopyStep::failed:
            return failed(ForeignDatabaseFailure::not_copied);
        }
        // The copy is ours: SQLite may recover its log and write beside it.
        SqliteOpened opened = open_with_timeout((folder->path() / "db").string(),
                                                SQLITE_OPEN_READWRITE, nullptr, busy_timeout_ms);
        if (opened.db && read_schema(opened.db.get()) == SchemaRead::damaged) {
            return failed(ForeignDatabaseFailure::damaged);
        }
        opened.copy = std::move(*folder);
        return opened;
    }
    return failed(ForeignDatabaseFailure::not_copied);
}

} // namespace

std::expected<UniqueFd, std::error_code> open_regular_file_nonblocking(const fs::path& path,
                                                                       struct stat* status) {
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
    UniqueFd fd = open_retrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (!fd) {
        return std::unexpected(last_error());
    }
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) {
        return std::unexpected(std::make_error_code(std::errc::io_error));
    }
    if (status != nullptr) {
        *status = opened;
    }
    if (!S_ISREG(opened.st_mode)) {
        return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    }
    return fd;
}

std::string_view foreign_database_failure_text(ForeignDatabaseFailure failure) {
    switch (failure) {
    case ForeignDatabaseFailure::too_large:
        return kTooLargeText;
    case ForeignDatabaseFailure::not_copied:
        return kNotCopiedText;
    case ForeignDatabaseFailure::damaged:
        return kDamagedText;
    default:
        return {};
    }
}

SqliteOpened open_foreign_database(const fs::path& path, int busy_timeout_ms) {
    for (int attempt = 0; attempt < kForeignDatabaseCopyAttempts; ++attempt) {
        // SQLite would wait on a FIFO for a writer: the type is checked first, without waiting.
        const auto db = open_regular_file_nonblocking(path);
        if (!db) {
            struct stat status {};
            return failed(::stat(path.c_str(), &status) != 0 ? ForeignDatabaseFailure::missing
                                                             : ForeignDatabaseFailure::open);
        }
        const bool log = exists_as_anything(path.string() + "-wal");
        if (!log && !header_says_wal(db->get())) {
            return open_with_timeout(path.string(), SQLITE_OPEN_READONLY, nullptr, busy_timeout_ms);
        }
        if (log && !exists_as_anything(path.string() + "-shm")) {
            return open_copy(path, busy_timeout_ms);
        }
        if (log && !register_no_create_vfs()) {
            return failed(ForeignDatabaseFailure::open);
        }
        // With its log beside it the database is read as SQLite reads it under its tool; without
        // one, the file is the whole database and is read as it stands.
        SqliteOpened opened = log ? open_with_timeout(path.string(), SQLITE_OPEN_READONLY,
                                                      kNoCreateVfsName, busy_timeout_ms)
                                  : open_with_timeout(file_uri(path) + "?immutable=1",
                                                      SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                                                      nullptr, busy_timeout_ms);
        if (!opened.db) {
            return opened;
        }
        switch (read_schema(opened.db.get())) {
        case SchemaRead::damaged:
            return failed(ForeignDatabaseFailure::damaged);
        case SchemaRead::no_log:
            if (log) {
                // The tool closed the database since its log was seen: look again.
                continue;
            }
            return opened;
        case SchemaRead::read:
        case SchemaRead::other:
            return opened;
        }
    }
    return failed(ForeignDatabaseFailure::open);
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
