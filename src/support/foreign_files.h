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
//   shared-memory file; since the tool may open it and write into it meanwhile, the file and its
//   missing log are looked at again after the read, and a read during which either changed is
//   repeated;
// - in write-ahead-log mode with its log and shared-memory file beside it (the tool has it open),
//   opened read-only through a file layer that never creates a log, with the shared-memory file
//   only read (SQLite neither creates it nor notes its reads in it): SQLite's own locks then keep
//   both files in place until the read ends. A log or shared-memory file that disappears before
//   the read starts (the tool closed the database) is noticed and the database looked at again.
// A log without its shared-memory file (left by a tool that stopped without closing) cannot be
// read in place, because SQLite reads a log only with that file beside it, nor can a rollback
// journal that a writer stopped in the middle of a change left (it has to be played back): the
// database and its log or journal are then copied into a private folder of the runtime folder
// (memory-backed and per-user; the temporary folder where there is none), at most
// kMaxForeignDatabaseCopyBytes together, and the copy is read when neither changed while it was
// taken.
//
// Every file SQLite opens for such a read, the database and the files beside it, is looked at
// first and refused unless it is a regular file, with its own failure. Other tools' databases are
// opened through a SQLite file layer of our own, registered by name ("tessaline-foreign") and
// never the default: through it SQLite's opens are made without blocking and check the file they
// opened, so that a FIFO or a device put there after that look cannot hold the read either, and
// SQLite never changes the permissions or the owner of a file it opens. Every other database,
// our own and the copies we take, keeps SQLite's own behaviour.

#include "support/page_text.h"
#include "support/paths.h"
#include "support/unique_fd.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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
    copy_folder,  // the folder the copy goes into is not writable, or full
    damaged,      // SQLite finds the database malformed
    busy,         // the tool held its lock past the busy timeout, or kept changing the files
    side_file,    // a file beside the database (log, journal, shared memory) is no regular file
    unreadable,   // SQLite could not read it for another reason
};

// What the user is told about a failure that is no one tool's. The page translates them by their
// exact wording.
inline constexpr std::string_view kForeignDatabaseTooLargeText =
    page_text("The provider app's database is too large to copy for reading. Open and close the "
              "app once, then try again.");
inline constexpr std::string_view kForeignDatabaseNotCopiedText =
    page_text("The provider app's database could not be copied for reading. Try again.");
inline constexpr std::string_view kForeignDatabaseCopyFolderText =
    page_text("The provider app's database could not be copied for reading: Tessaline's runtime "
              "folder is full or not writable.");
inline constexpr std::string_view kForeignDatabaseDamagedText =
    page_text("The provider app's database is damaged and cannot be read.");
inline constexpr std::string_view kForeignDatabaseBusyText =
    page_text("The provider app's database is busy. Try again.");
inline constexpr std::string_view kForeignDatabaseSideFileText =
    page_text("The provider app's database cannot be read: a file beside it is not a regular "
              "file.");

// The text of a failure that is no one tool's (too large, not copied, no folder to copy into,
// damaged, busy, a side file that is no regular file); empty for the others, which each caller
// words itself.
std::string_view foreign_database_failure_text(ForeignDatabaseFailure failure);

// What tells one state of a file from another: a write changes its size or modification time, a
// replacement its identity. A missing file is a state too.
struct ForeignFileVersion {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified_sec = 0;
    std::int64_t modified_nsec = 0;

    bool operator==(const ForeignFileVersion&) const = default;
};

// A database read without locks, as an unchanging file: what it and its log were when opened.
struct UnlockedRead {
    ForeignFileVersion database;
    ForeignFileVersion log;
};

struct SqliteOpened {
    OwnedFolder copy;  // the copy that is read instead of the database, if one was taken
    SqliteDatabase db; // declared after `copy`: closed before the copy is removed
    ForeignDatabaseFailure failure = ForeignDatabaseFailure::none;
    // Set when the database is read as an unchanging file: a read of it holds only when
    // foreign_database_unchanged says so afterwards.
    std::optional<UnlockedRead> unlocked;
};

// Opens `path` for reading as said above; null with the failure otherwise.
SqliteOpened open_foreign_database(const std::filesystem::path& path,
                                   int busy_timeout_ms = kForeignDatabaseBusyTimeoutMs);

// Whether the database at `path`, opened as `opened`, can have changed under a read: false only
// for one read without locks whose file or missing log is no longer what it was when opened.
bool foreign_database_unchanged(const std::filesystem::path& path, const SqliteOpened& opened);

// Runs its statements on the opened database and returns the SQLite result code that ended them:
// SQLITE_ROW, SQLITE_DONE or SQLITE_OK when it read what it wanted.
using ForeignDatabaseReader = std::function<int(sqlite3* db)>;

// Opens `path` as open_foreign_database does and runs `read` on it. A read during which the
// database changed under it (foreign_database_unchanged) is repeated on a new open, at most
// kForeignDatabaseCopyAttempts times in all, so `read` keeps only what its last run found. The
// failure of the open, or of `read`: busy when its lock was held past the busy timeout or the
// database kept changing, damaged when SQLite found it malformed, unreadable for any other error.
ForeignDatabaseFailure read_foreign_database(const std::filesystem::path& path,
                                             const ForeignDatabaseReader& read,
                                             int busy_timeout_ms = kForeignDatabaseBusyTimeoutMs);

// Runs `sql` (fixed text without parameters) and sets `text` to the first column of its first row
// when that is text, to none otherwise; the result code that ended it, for a
// ForeignDatabaseReader. A statement about a table the database does not have finds no row.
int read_first_text(sqlite3* db, const char* sql, std::optional<std::string>& text);

// A prepared statement of `sql`, which must take exactly `parameters` parameters; null otherwise.
SqliteStatement prepare_statement(sqlite3* db, const char* sql, int parameters);

// Where the copies of databases are taken: the runtime folder, or the private temporary folder
// where there is none.
std::filesystem::path foreign_database_copy_folder();

// Removes from `folder` the copies that a read killed while it held them left (they hold the
// other tools' data, sign-ins included), by remove_abandoned_temporaries. The desktop shell calls
// it once at start.
void sweep_abandoned_database_copies(const std::filesystem::path& folder);

// The moments a test may act at, as another tool would: a copy has been taken (before it is
// checked), a database has been read without locks (before it is looked at again), SQLite is
// about to open a file (after every look of ours at it).
enum class ForeignDatabaseStep { copy_taken, read_without_locks, sqlite_opens };

#ifdef TESSALINE_TEST_HOOKS
// Test builds only: `hook` is called with the step and the copy's folder, the database or the
// file SQLite opens. At sqlite_opens SQLite may hold its own locks: the hook must not use SQLite.
void set_foreign_database_step_hook(
    std::function<void(ForeignDatabaseStep, const std::filesystem::path&)> hook);
#endif

} // namespace tessaline
