#include "support/foreign_files.h"

#include "support/abandoned_temporaries.h"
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

constexpr std::size_t kHeaderBytes = 100;
constexpr std::string_view kHeaderMagic{"SQLite format 3\0", 16};
// The header's read version: 2 when the database is in write-ahead-log mode.
constexpr std::size_t kReadVersionOffset = 19;
constexpr std::size_t kCopyChunk = 64 * 1024;
// Reads the whole schema, so that a database SQLite cannot make sense of shows at once.
constexpr const char* kSchemaQuery = "SELECT count(*) FROM sqlite_schema";
constexpr const char* kNoCreateVfsName = "tessaline-no-create";
constexpr std::string_view kCopyPrefix = "tessaline-database-";
// The files SQLite keeps beside a database: its write-ahead log, the log's shared-memory index,
// its rollback journal.
constexpr std::string_view kLogSuffix = "-wal";
constexpr std::string_view kSharedMemorySuffix = "-shm";
constexpr std::string_view kJournalSuffix = "-journal";
constexpr std::string_view kSideFileSuffixes[] = {kLogSuffix, kSharedMemorySuffix, kJournalSuffix};

#ifdef TESSALINE_TEST_HOOKS
std::function<void(ForeignDatabaseStep, const fs::path&)>& step_hook() {
    static std::function<void(ForeignDatabaseStep, const fs::path&)> hook;
    return hook;
}
#endif

// Lets a test act at `step` as another tool would; nothing in a release build.
void reached([[maybe_unused]] ForeignDatabaseStep step, [[maybe_unused]] const fs::path& path) {
#ifdef TESSALINE_TEST_HOOKS
    if (step_hook()) {
        step_hook()(step, path);
    }
#endif
}

std::error_code last_error() {
    return {errno, std::system_category()};
}

using FileVersion = ForeignFileVersion;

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

fs::path side_file(const fs::path& path, std::string_view suffix) {
    return path.string() + std::string(suffix);
}

// Whether what is at `path` (links followed) is missing or a regular file: a read finds anything
// else beside a database here and says so, before SQLite is asked to open it (whose opens refuse
// it too, should it be put there after this look).
bool missing_or_regular(const char* path) {
    struct stat status {};
    if (::stat(path, &status) != 0) {
        return errno == ENOENT || errno == ENOTDIR;
    }
    return S_ISREG(status.st_mode);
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

// The two devices SQLite opens by name: to seed its random numbers, and to fill the standard
// descriptors when they are closed, before it opens a database.
bool is_sqlite_device(const char* path, const struct stat& status) {
    return S_ISCHR(status.st_mode) &&
           (std::string_view(path) == "/dev/urandom" || std::string_view(path) == "/dev/null");
}

// Every open SQLite makes, a database, a file beside it or its shared memory, made without
// blocking and kept only when what was opened is a regular file, a folder (SQLite opens one to
// flush it after it created a file there: in a copy of ours) or one of SQLite's own devices. A
// FIFO or a device put at a name after it was looked at is then refused, not waited on: the check
// is of the opened file itself.
int open_for_sqlite(const char* path, int flags, int mode) {
#ifdef TESSALINE_TEST_HOOKS
    reached(ForeignDatabaseStep::sqlite_opens, path);
#endif
    const int fd = ::open(path, flags | O_NONBLOCK, static_cast<mode_t>(mode));
    if (fd < 0) {
        return fd;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 ||
        !(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode) || is_sqlite_device(path, status))) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    if ((flags & O_NONBLOCK) == 0) {
        // Reads and writes of a regular file never wait for a writer: SQLite gets what it
        // asked for.
        (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    return fd;
}

// SQLite gives a new empty file the database's permissions and, running as root, its owner; the
// files it opens are other tools', whose permissions and owners stay as they are.
int keep_permissions(int, mode_t) {
    return 0;
}
int keep_owner(int, uid_t, gid_t) {
    return 0;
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

// Makes SQLite's system calls ours, as said above, for every file layer built on its own.
bool replace_system_calls(sqlite3_vfs* base) {
    const auto replace = [base](const char* name, sqlite3_syscall_ptr call) {
        return base->iVersion >= 3 && base->xSetSystemCall != nullptr &&
               base->xSetSystemCall(base, name, call) == SQLITE_OK;
    };
    return replace("open", reinterpret_cast<sqlite3_syscall_ptr>(&open_for_sqlite)) &&
           replace("fchmod", reinterpret_cast<sqlite3_syscall_ptr>(&keep_permissions)) &&
           replace("fchown", reinterpret_cast<sqlite3_syscall_ptr>(&keep_owner));
}

// Registers the layer above once; false when SQLite has no default layer to build it on, or its
// system calls cannot be replaced.
bool register_no_create_vfs() {
    static sqlite3_vfs vfs{};
    static bool registered = false;
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
        if (base == nullptr || !replace_system_calls(base)) {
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
    return {{}, nullptr, failure, std::nullopt};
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
    return {{}, std::move(db), ForeignDatabaseFailure::none, std::nullopt};
}

// What a SQLite result code says of a read.
ForeignDatabaseFailure failure_of(int result) {
    switch (result & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return ForeignDatabaseFailure::none;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ForeignDatabaseFailure::busy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return ForeignDatabaseFailure::damaged;
    default:
        return ForeignDatabaseFailure::unreadable;
    }
}

enum class SchemaRead { read, no_log, hot_journal, failed };

struct SchemaResult {
    SchemaRead read = SchemaRead::failed;
    ForeignDatabaseFailure failure = ForeignDatabaseFailure::none;
};

// Reads the schema once: a damaged database shows here, and a database read in place has its log
// opened (and, with it, SQLite's lock that keeps the log where it is).
SchemaResult read_schema(sqlite3* db) {
    sqlite3_stmt* prepared = nullptr;
    int result = sqlite3_prepare_v2(db, kSchemaQuery, -1, &prepared, nullptr);
    const SqliteStatement statement(prepared);
    if (result == SQLITE_OK) {
        result = sqlite3_step(statement.get());
    }
    if (result == SQLITE_ROW) {
        return {SchemaRead::read};
    }
    const int extended = sqlite3_extended_errcode(db);
    if (extended == SQLITE_READONLY_ROLLBACK) {
        return {SchemaRead::hot_journal};
    }
    if ((result & 0xFF) == SQLITE_CANTOPEN) {
        return {SchemaRead::no_log, ForeignDatabaseFailure::unreadable};
    }
    return {SchemaRead::failed, failure_of(result)};
}

enum class CopyStep { copied, changed, too_large, no_room, side_file, failed };

// Whether a failed write into the folder of copies says that the folder is not writable or full:
// trying again does not help then.
bool no_room_for_copies(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOSPC:
    case EDQUOT:
    case ENOENT:
    case ENOTDIR:
        return true;
    default:
        return false;
    }
}

CopyStep write_failed(int error) {
    return no_room_for_copies(error) ? CopyStep::no_room : CopyStep::failed;
}

// Copies the whole of `from` into the new file `to`, within `budget` bytes, which it reduces.
CopyStep copy_file_to(int from, const fs::path& to, std::uintmax_t& budget) {
    const UniqueFd out =
        open_retrying(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (!out) {
        return write_failed(errno);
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
        if (const auto written = write_all(out.get(), std::string_view(chunk.data(), *got));
            !written) {
            return write_failed(written.error().value());
        }
    }
}

std::expected<OwnedFolder, CopyStep> make_private_folder() {
    fs::path folder = foreign_database_copy_folder() / new_temporary_name(kCopyPrefix);
    // mkdir refuses an existing name: the folder is surely new and ours alone.
    if (::mkdir(folder.c_str(), 0700) != 0) {
        return std::unexpected(write_failed(errno));
    }
    return OwnedFolder(std::move(folder));
}

// One copy of the database (opened as `db`, at `db_status`) and its log or journal (the file
// named with `suffix`) into `folder`.
CopyStep copy_once(const fs::path& path, std::string_view suffix, int db,
                   const struct stat& db_status, const fs::path& folder) {
    const fs::path log = side_file(path, suffix);
    struct stat log_status {};
    const auto log_fd = open_regular_file_nonblocking(log, &log_status);
    if (!log_fd && log_fd.error() == std::errc::invalid_argument) {
        return CopyStep::side_file;
    }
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
        step = copy_file_to(log_fd->get(), side_file(folder / "db", suffix), budget);
    }
    if (step != CopyStep::copied) {
        return step;
    }
    reached(ForeignDatabaseStep::copy_taken, folder);
    const auto db_now = current_version(path);
    const auto log_now = current_version(log);
    if (!db_now || !log_now) {
        return CopyStep::failed;
    }
    const FileVersion log_version = log_fd ? version_of(log_status) : FileVersion{};
    return *db_now == version_of(db_status) && *log_now == log_version ? CopyStep::copied
                                                                       : CopyStep::changed;
}

// Reads a copy of the database and its log or journal, taken while neither changed.
SqliteOpened open_copy(const fs::path& path, std::string_view suffix, int busy_timeout_ms) {
    for (int attempt = 0; attempt < kForeignDatabaseCopyAttempts; ++attempt) {
        struct stat status {};
        const auto db = open_regular_file_nonblocking(path, &status);
        if (!db) {
            return failed(ForeignDatabaseFailure::open);
        }
        auto folder = make_private_folder();
        switch (folder ? copy_once(path, suffix, db->get(), status, folder->path())
                       : folder.error()) {
        case CopyStep::copied:
            break;
        case CopyStep::changed:
            continue;
        case CopyStep::too_large:
            return failed(ForeignDatabaseFailure::too_large);
        case CopyStep::no_room:
            return failed(ForeignDatabaseFailure::copy_folder);
        case CopyStep::side_file:
            return failed(ForeignDatabaseFailure::side_file);
        case CopyStep::failed:
            return failed(ForeignDatabaseFailure::not_copied);
        }
        // The copy is ours: SQLite may recover its log, or play back its journal, beside it.
        SqliteOpened opened = open_with_timeout((folder->path() / "db").string(),
                                                SQLITE_OPEN_READWRITE, nullptr, busy_timeout_ms);
        if (!opened.db) {
            return opened;
        }
        if (const SchemaResult schema = read_schema(opened.db.get());
            schema.read != SchemaRead::read) {
            return failed(schema.failure == ForeignDatabaseFailure::none
                              ? ForeignDatabaseFailure::unreadable
                              : schema.failure);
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
        return kForeignDatabaseTooLargeText;
    case ForeignDatabaseFailure::not_copied:
        return kForeignDatabaseNotCopiedText;
    case ForeignDatabaseFailure::copy_folder:
        return kForeignDatabaseCopyFolderText;
    case ForeignDatabaseFailure::damaged:
        return kForeignDatabaseDamagedText;
    case ForeignDatabaseFailure::busy:
        return kForeignDatabaseBusyText;
    case ForeignDatabaseFailure::side_file:
        return kForeignDatabaseSideFileText;
    default:
        return {};
    }
}

SqliteOpened open_foreign_database(const fs::path& path, int busy_timeout_ms) {
    if (!register_no_create_vfs()) {
        return failed(ForeignDatabaseFailure::open);
    }
    for (int attempt = 0; attempt < kForeignDatabaseCopyAttempts; ++attempt) {
        // SQLite would wait on a FIFO for a writer: the type is checked first, without waiting.
        struct stat status {};
        const auto db = open_regular_file_nonblocking(path, &status);
        if (!db) {
            return failed(::stat(path.c_str(), &status) != 0 ? ForeignDatabaseFailure::missing
                                                             : ForeignDatabaseFailure::open);
        }
        for (const std::string_view suffix : kSideFileSuffixes) {
            if (!missing_or_regular(side_file(path, suffix).c_str())) {
                return failed(ForeignDatabaseFailure::side_file);
            }
        }
        const fs::path log_path = side_file(path, kLogSuffix);
        const bool log = exists_as_anything(log_path);
        const bool wal = log || header_says_wal(db->get());
        if (log && !exists_as_anything(side_file(path, kSharedMemorySuffix))) {
            return open_copy(path, kLogSuffix, busy_timeout_ms);
        }
        // With its log beside it the database is read as SQLite reads it under its tool; without
        // one, the file is the whole database and is read as it stands.
        std::optional<UnlockedRead> unlocked;
        SqliteOpened opened;
        if (wal && !log) {
            unlocked = UnlockedRead{version_of(status), FileVersion{}};
            opened = open_with_timeout(file_uri(path) + "?immutable=1",
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, kNoCreateVfsName,
                                       busy_timeout_ms);
        } else {
            // The shared-memory file only read: never created (the tool may have closed the
            // database since it was seen), never written (SQLite would note its reads there, or
            // rebuild one that no running tool holds).
            opened = open_with_timeout(file_uri(path) + "?readonly_shm=1",
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, kNoCreateVfsName,
                                       busy_timeout_ms);
        }
        if (!opened.db) {
            return opened;
        }
        opened.unlocked = unlocked;
        const SchemaResult schema = read_schema(opened.db.get());
        if (unlocked) {
            reached(ForeignDatabaseStep::read_without_locks, path);
        }
        if (!foreign_database_unchanged(path, opened)) {
            // The tool wrote into the file while it was read: what was read may be a mixture.
            continue;
        }
        switch (schema.read) {
        case SchemaRead::read:
            return opened;
        case SchemaRead::hot_journal:
            // A writer stopped in the middle of a change: only a copy can have it played back.
            return open_copy(path, kJournalSuffix, busy_timeout_ms);
        case SchemaRead::no_log:
            if (log) {
                // The tool closed the database since its log was seen: look again.
                continue;
            }
            return failed(schema.failure);
        case SchemaRead::failed:
            return failed(schema.failure);
        }
    }
    return failed(ForeignDatabaseFailure::busy);
}

bool foreign_database_unchanged(const fs::path& path, const SqliteOpened& opened) {
    if (!opened.unlocked) {
        return true;
    }
    return current_version(path) == opened.unlocked->database &&
           current_version(side_file(path, kLogSuffix)) == opened.unlocked->log;
}

ForeignDatabaseFailure read_foreign_database(const fs::path& path,
                                             const ForeignDatabaseReader& read,
                                             int busy_timeout_ms) {
    for (int attempt = 0; attempt < kForeignDatabaseCopyAttempts; ++attempt) {
        const SqliteOpened opened = open_foreign_database(path, busy_timeout_ms);
        if (!opened.db) {
            return opened.failure;
        }
        const ForeignDatabaseFailure failure = failure_of(read(opened.db.get()));
        if (foreign_database_unchanged(path, opened)) {
            return failure;
        }
    }
    return ForeignDatabaseFailure::busy;
}

int read_first_text(sqlite3* db, const char* sql, std::optional<std::string>& text) {
    text.reset();
    sqlite3_stmt* prepared = nullptr;
    const int prepared_result = sqlite3_prepare_v2(db, sql, -1, &prepared, nullptr);
    const SqliteStatement statement(prepared);
    if (prepared_result != SQLITE_OK || statement == nullptr) {
        // A plain error here is a table or column the database does not have.
        return prepared_result == SQLITE_ERROR ? SQLITE_DONE : prepared_result;
    }
    const int result = sqlite3_step(statement.get());
    if (result == SQLITE_ROW && sqlite3_column_type(statement.get(), 0) == SQLITE_TEXT) {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
        const int length = sqlite3_column_bytes(statement.get(), 0);
        if (bytes != nullptr && length >= 0) {
            text.emplace(bytes, static_cast<std::size_t>(length));
        }
    }
    return result;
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

fs::path foreign_database_copy_folder() {
    return runtime_dir().value_or(private_temp_dir());
}

void sweep_abandoned_database_copies(const fs::path& folder) {
    remove_abandoned_temporaries(folder, {.prefix = kCopyPrefix, .kind = TemporaryKind::folder});
}

#ifdef TESSALINE_TEST_HOOKS
void set_foreign_database_step_hook(
    std::function<void(ForeignDatabaseStep, const fs::path&)> hook) {
    step_hook() = std::move(hook);
}
#endif

} // namespace tessaline
