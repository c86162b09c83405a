#include "support/foreign_files.h"

#include "support/abandoned_temporaries.h"
#include "support/paths.h"
#include "support/unique_fd.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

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
// Our file layer for other tools' databases, found by SQLite under this name.
constexpr const char* kForeignVfsName = "tessaline-foreign";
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

// SQLite's file layers for Unix share one table of system calls, so the calls replaced below are
// the whole process's. Each acts as ours only while a call into our file layer (an open, or any
// method of a file opened through it) runs on the same thread; for everything else, the
// databases of our own among them, it is SQLite's own call.
thread_local int foreign_calls = 0;

// Marks the calls made for other tools' files, for as long as it lives.
class ForeignCall {
public:
    ForeignCall() { ++foreign_calls; }
    ~ForeignCall() { --foreign_calls; }
    ForeignCall(const ForeignCall&) = delete;
    ForeignCall& operator=(const ForeignCall&) = delete;
};

using OpenCall = int (*)(const char*, int, int);
using ChmodCall = int (*)(int, mode_t);
using ChownCall = int (*)(int, uid_t, gid_t);
// SQLite's own calls, taken before they were replaced.
OpenCall sqlite_open = nullptr;
ChmodCall sqlite_fchmod = nullptr;
ChownCall sqlite_fchown = nullptr;

// Every open SQLite makes for other tools' files, a database, a file beside it or its shared
// memory, made without blocking and kept only when what was opened is a regular file, a folder
// (SQLite opens one to flush it after it created a file there: in a copy of ours) or one of
// SQLite's own devices. A FIFO or a device put at a name after it was looked at is then refused,
// not waited on: the check is of the opened file itself.
int open_for_sqlite(const char* path, int flags, int mode) {
    if (foreign_calls == 0) {
        return sqlite_open(path, flags, mode);
    }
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
// files it opens for us are other tools', whose permissions and owners stay as they are.
int keep_permissions(int fd, mode_t mode) {
    return foreign_calls == 0 ? sqlite_fchmod(fd, mode) : 0;
}
int keep_owner(int fd, uid_t owner, gid_t group) {
    return foreign_calls == 0 ? sqlite_fchown(fd, owner, group) : 0;
}

// A file opened through our layer: SQLite's own file, whose storage follows this one, under
// methods that mark each call as made for another tool's file.
struct ForeignFile {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* real_file(sqlite3_file* file) {
    return reinterpret_cast<ForeignFile*>(file)->real;
}

template <auto Method> struct Forward;
template <typename Result, typename... Args,
          Result (*sqlite3_io_methods::*Method)(sqlite3_file*, Args...)>
struct Forward<Method> {
    static Result call(sqlite3_file* file, Args... args) {
        const ForeignCall foreign;
        sqlite3_file* real = real_file(file);
        return (real->pMethods->*Method)(real, args...);
    }
};

// `real`'s methods, each run as a call for another tool's file; one it lacks stays absent.
sqlite3_io_methods foreign_methods_of(const sqlite3_io_methods& real) {
    sqlite3_io_methods methods{};
    methods.iVersion = real.iVersion;
    const auto wrap = [&]<auto Method>() {
        if (real.*Method != nullptr) {
            methods.*Method = &Forward<Method>::call;
        }
    };
    wrap.operator()<&sqlite3_io_methods::xClose>();
    wrap.operator()<&sqlite3_io_methods::xRead>();
    wrap.operator()<&sqlite3_io_methods::xWrite>();
    wrap.operator()<&sqlite3_io_methods::xTruncate>();
    wrap.operator()<&sqlite3_io_methods::xSync>();
    wrap.operator()<&sqlite3_io_methods::xFileSize>();
    wrap.operator()<&sqlite3_io_methods::xLock>();
    wrap.operator()<&sqlite3_io_methods::xUnlock>();
    wrap.operator()<&sqlite3_io_methods::xCheckReservedLock>();
    wrap.operator()<&sqlite3_io_methods::xFileControl>();
    wrap.operator()<&sqlite3_io_methods::xSectorSize>();
    wrap.operator()<&sqlite3_io_methods::xDeviceCharacteristics>();
    wrap.operator()<&sqlite3_io_methods::xShmMap>();
    wrap.operator()<&sqlite3_io_methods::xShmLock>();
    wrap.operator()<&sqlite3_io_methods::xShmBarrier>();
    wrap.operator()<&sqlite3_io_methods::xShmUnmap>();
    wrap.operator()<&sqlite3_io_methods::xFetch>();
    wrap.operator()<&sqlite3_io_methods::xUnfetch>();
    return methods;
}

// The wrapped methods of each of SQLite's method tables (it has a few, one per locking style),
// made on first use and kept for the process.
const sqlite3_io_methods* foreign_methods(const sqlite3_io_methods* real) {
    static std::mutex mutex;
    static std::vector<std::pair<const sqlite3_io_methods*, std::unique_ptr<sqlite3_io_methods>>>
        tables;
    const std::lock_guard lock(mutex);
    for (const auto& [known, wrapped] : tables) {
        if (known == real) {
            return wrapped.get();
        }
    }
    tables.emplace_back(real, std::make_unique<sqlite3_io_methods>(foreign_methods_of(*real)));
    return tables.back().second.get();
}

// SQLite's own file layer for other tools' files: every call marked as such, and a write-ahead
// log only ever opened read-only: one that is not there is never created, and the read fails
// instead.
int open_foreign_file(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags,
                      int* out_flags) {
    const ForeignCall foreign;
    auto* base = static_cast<sqlite3_vfs*>(vfs->pAppData);
    auto* ours = reinterpret_cast<ForeignFile*>(file);
    ours->base.pMethods = nullptr;
    ours->real = reinterpret_cast<sqlite3_file*>(ours + 1);
    ours->real->pMethods = nullptr;
    if ((flags & SQLITE_OPEN_WAL) != 0) {
        flags = (flags & ~(SQLITE_OPEN_CREATE | SQLITE_OPEN_READWRITE)) | SQLITE_OPEN_READONLY;
    }
    const int result = base->xOpen(base, name, ours->real, flags, out_flags);
    // SQLite closes a file whose methods are set even when its open failed.
    if (ours->real->pMethods != nullptr) {
        ours->base.pMethods = foreign_methods(ours->real->pMethods);
    }
    return result;
}

int delete_foreign_file(sqlite3_vfs* vfs, const char* name, int sync_folder) {
    const ForeignCall foreign;
    auto* base = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return base->xDelete(base, name, sync_folder);
}

int access_foreign_file(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
    const ForeignCall foreign;
    auto* base = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return base->xAccess(base, name, flags, result);
}

// Makes SQLite's open, fchmod and fchown ours, as said above, keeping SQLite's own for every
// call that is not made for another tool's file.
bool replace_system_calls(sqlite3_vfs* base) {
    if (base->iVersion < 3 || base->xSetSystemCall == nullptr || base->xGetSystemCall == nullptr) {
        return false;
    }
    sqlite_open = reinterpret_cast<OpenCall>(base->xGetSystemCall(base, "open"));
    sqlite_fchmod = reinterpret_cast<ChmodCall>(base->xGetSystemCall(base, "fchmod"));
    sqlite_fchown = reinterpret_cast<ChownCall>(base->xGetSystemCall(base, "fchown"));
    if (sqlite_open == nullptr || sqlite_fchmod == nullptr || sqlite_fchown == nullptr) {
        return false;
    }
    const auto replace = [base](const char* name, sqlite3_syscall_ptr call) {
        return base->xSetSystemCall(base, name, call) == SQLITE_OK;
    };
    return replace("open", reinterpret_cast<sqlite3_syscall_ptr>(&open_for_sqlite)) &&
           replace("fchmod", reinterpret_cast<sqlite3_syscall_ptr>(&keep_permissions)) &&
           replace("fchown", reinterpret_cast<sqlite3_syscall_ptr>(&keep_owner));
}

// Registers our file layer, by its name and not as the default, once; false when SQLite has no
// default layer to build it on, or its system calls cannot be replaced.
bool register_foreign_vfs() {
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
        vfs.zName = kForeignVfsName;
        vfs.pAppData = base;
        vfs.szOsFile = static_cast<int>(sizeof(ForeignFile)) + base->szOsFile;
        vfs.xOpen = open_foreign_file;
        vfs.xDelete = delete_foreign_file;
        vfs.xAccess = access_foreign_file;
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
    if (!register_foreign_vfs()) {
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
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, kForeignVfsName,
                                       busy_timeout_ms);
        } else {
            // The shared-memory file only read: never created (the tool may have closed the
            // database since it was seen), never written (SQLite would note its reads there, or
            // rebuild one that no running tool holds).
            opened = open_with_timeout(file_uri(path) + "?readonly_shm=1",
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, kForeignVfsName,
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
