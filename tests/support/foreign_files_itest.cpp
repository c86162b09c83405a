// Other tools' SQLite databases, written by the test as those tools leave them, read with nothing
// added beside them and nothing left in the runtime folder.

#include "support/foreign_files.h"

#include "fixtures/scoped_env.h"
#include "fixtures/temp_dir.h"
#include "providers/store_samples.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tessaline {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

// A connection of the tool that keeps the database; statements that fail fail the test.
class Tool {
public:
    explicit Tool(const fs::path& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK) << path;
    }
    ~Tool() { sqlite3_close(db_); }
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;

    void exec(const std::string& sql) {
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db_) << " in " << sql;
    }

private:
    sqlite3* db_ = nullptr;
};

// The value the database holds, or a text that says why there is none.
std::string read_value(const SqliteOpened& opened) {
    if (!opened.db) {
        return "(not opened)";
    }
    const SqliteStatement query = prepare_statement(opened.db.get(), "SELECT v FROM t", 0);
    if (!query || sqlite3_step(query.get()) != SQLITE_ROW) {
        return "(no row)";
    }
    return reinterpret_cast<const char*>(sqlite3_column_text(query.get(), 0));
}

// Opens the database on a thread of its own and waits for it at most a minute, far longer than
// any open takes. One still waiting then fails the test and is released: every FIFO at the path
// or beside it is opened for writing and closed, so that its reader sees the end of the file.
SqliteOpened open_within_bound(const fs::path& path) {
    auto opening = std::async(std::launch::async, [&] { return open_foreign_database(path); });
    if (opening.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
        ADD_FAILURE() << "the open waits on what is at or beside " << path;
        while (opening.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            for (const auto& entry : fs::directory_iterator(path.parent_path())) {
                const int writer = ::open(entry.path().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0) {
                    ::close(writer);
                }
            }
        }
    }
    return opening.get();
}

// A database in `folder` as a tool leaves it, with the value "saved" in its file and, in some of
// the cases, "logged" in its log.
class ForeignDatabaseTest : public ::testing::Test {
public:
    void SetUp() override { fs::create_directories(runtime_); }

    fs::path database() const { return folder_ / "state.vscdb"; }

    // A database with the value "saved", in write-ahead-log mode when `wal`, closed.
    void save(bool wal) {
        fs::create_directories(folder_);
        Tool tool(database());
        if (wal) {
            tool.exec("PRAGMA journal_mode=WAL");
        }
        tool.exec("CREATE TABLE t (v TEXT)");
        tool.exec("INSERT INTO t VALUES ('saved')");
    }

    // The tool opens the database again and changes the value in its log only.
    std::unique_ptr<Tool> log_change() {
        auto tool = std::make_unique<Tool>(database());
        tool->exec("PRAGMA wal_autocheckpoint=0");
        tool->exec("UPDATE t SET v = 'logged'");
        return tool;
    }

    // The database with a change in its log but no shared-memory file: what a tool that stopped
    // without closing leaves once that file is gone.
    void leave_orphan_log() {
        save(true);
        const fs::path elsewhere = dir_ / "elsewhere";
        fs::create_directories(elsewhere);
        fs::copy_file(database(), elsewhere / "state.vscdb");
        Tool other(elsewhere / "state.vscdb");
        other.exec("PRAGMA wal_autocheckpoint=0");
        other.exec("UPDATE t SET v = 'logged'");
        fs::copy_file(elsewhere / "state.vscdb-wal", folder_ / "state.vscdb-wal");
    }

    TempDir dir_;
    fs::path folder_ = dir_ / "tool";
    fs::path runtime_ = dir_ / "run";
    ScopedEnv temp_{"TMPDIR", std::nullopt};
    ScopedEnv runtime_env_{"XDG_RUNTIME_DIR", runtime_.string()};
};

TEST_F(ForeignDatabaseTest, EveryKindIsReadWithoutAddingOrChangingFilesBesideIt) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Tool>(ForeignDatabaseTest&)> leave;
        std::string value;
        bool copied;
    };
    const Case cases[] = {
        {"rollback journal",
         [](ForeignDatabaseTest& t) {
             t.save(false);
             return nullptr;
         },
         "saved", false},
        {"write-ahead log, the tool has closed it",
         [](ForeignDatabaseTest& t) {
             t.save(true);
             return nullptr;
         },
         "saved", false},
        {"write-ahead log, the tool has it open",
         [](ForeignDatabaseTest& t) {
             t.save(true);
             return t.log_change();
         },
         "logged", false},
        {"a log without its shared-memory file",
         [](ForeignDatabaseTest& t) {
             t.leave_orphan_log();
             return nullptr;
         },
         "logged", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder_);
        fs::remove_all(dir_ / "elsewhere");
        const auto tool = c.leave(*this);
        const auto names = testing::file_names_in(folder_);
        std::vector<std::string> bytes;
        for (const auto& name : names) {
            if (name != "state.vscdb-shm") {
                bytes.push_back(testing::read_file(folder_ / name));
            }
        }
        {
            const SqliteOpened opened = open_foreign_database(database());
            EXPECT_EQ(opened.failure, ForeignDatabaseFailure::none);
            EXPECT_EQ(read_value(opened), c.value);
            EXPECT_EQ(!opened.copy.path().empty(), c.copied);
        }
        EXPECT_EQ(testing::file_names_in(folder_), names);
        std::vector<std::string> bytes_after;
        for (const auto& name : names) {
            if (name != "state.vscdb-shm") {
                bytes_after.push_back(testing::read_file(folder_ / name));
            }
        }
        EXPECT_EQ(bytes_after, bytes) << "the database and its log are only read";
        EXPECT_TRUE(fs::is_empty(runtime_)) << "the copy goes with the read";
    }
}

// The database's path reaches SQLite as a URI when it is read as an unchanging file: the bytes
// a URI gives a meaning of its own stay part of the name.
TEST_F(ForeignDatabaseTest, AClosedDatabaseIsFoundWhateverItsFolderIsCalled) {
    for (const char* name : {"a tool", "tool?immutable=0", "tool#1", "tool%20", "t\xC3\xB6ol"}) {
        SCOPED_TRACE(name);
        folder_ = dir_ / name;
        save(true);
        const SqliteOpened opened = open_foreign_database(database());
        EXPECT_EQ(read_value(opened), "saved");
        EXPECT_EQ(testing::file_names_in(folder_), std::vector<std::string>{"state.vscdb"});
    }
}

// A log that holds the database's only copy of a change is copied with it up to the bound; a
// larger pair is refused before a byte is copied.
TEST_F(ForeignDatabaseTest, ACopyIsBoundedByTheDatabaseAndLogTogether) {
    leave_orphan_log();
    const auto log_size = fs::file_size(folder_ / "state.vscdb-wal");
    for (const std::uintmax_t total :
         {kMaxForeignDatabaseCopyBytes, kMaxForeignDatabaseCopyBytes + 1}) {
        SCOPED_TRACE(total);
        // Pages past the ones the header counts are never read.
        fs::resize_file(database(), total - log_size);
        const SqliteOpened opened = open_foreign_database(database());
        if (total == kMaxForeignDatabaseCopyBytes) {
            EXPECT_EQ(read_value(opened), "logged");
        } else {
            EXPECT_EQ(opened.failure, ForeignDatabaseFailure::too_large);
            EXPECT_FALSE(opened.db);
        }
    }
    EXPECT_TRUE(fs::is_empty(runtime_));
}

TEST_F(ForeignDatabaseTest, ADatabaseThatCannotBeReadSaysWhy) {
    struct Case {
        const char* name;
        std::function<void(ForeignDatabaseTest&)> leave;
        ForeignDatabaseFailure failure;
    };
    const auto damage_schema = [](ForeignDatabaseTest& t) {
        // The first page holds the schema; the header before it stays intact.
        const int fd = ::open(t.database().c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const std::string garbage(256, '\x7f');
        ASSERT_EQ(::pwrite(fd, garbage.data(), garbage.size(), 100), 256);
        ::close(fd);
    };
    const Case cases[] = {
        {"nothing at the path", [](ForeignDatabaseTest&) {}, ForeignDatabaseFailure::missing},
        {"a folder", [](ForeignDatabaseTest& t) { fs::create_directories(t.database()); },
         ForeignDatabaseFailure::open},
        {"a FIFO",
         [](ForeignDatabaseTest& t) {
             fs::create_directories(t.folder_);
             ASSERT_EQ(::mkfifo(t.database().c_str(), 0600), 0);
         },
         ForeignDatabaseFailure::open},
        {"a device",
         [](ForeignDatabaseTest& t) {
             fs::create_directories(t.folder_);
             fs::create_symlink("/dev/zero", t.database());
         },
         ForeignDatabaseFailure::open},
        {"a damaged database the tool has closed",
         [&](ForeignDatabaseTest& t) {
             t.save(true);
             damage_schema(t);
         },
         ForeignDatabaseFailure::damaged},
        {"a damaged database in rollback mode",
         [&](ForeignDatabaseTest& t) {
             t.save(false);
             damage_schema(t);
         },
         ForeignDatabaseFailure::damaged},
        {"a FIFO for a log, beside a shared-memory file",
         [](ForeignDatabaseTest& t) {
             t.save(true);
             ASSERT_EQ(::mkfifo((t.folder_ / "state.vscdb-wal").c_str(), 0600), 0);
             std::ofstream(t.folder_ / "state.vscdb-shm").put('\0');
         },
         ForeignDatabaseFailure::side_file},
        {"a FIFO for a log alone",
         [](ForeignDatabaseTest& t) {
             t.save(true);
             ASSERT_EQ(::mkfifo((t.folder_ / "state.vscdb-wal").c_str(), 0600), 0);
         },
         ForeignDatabaseFailure::side_file},
        {"a FIFO for a shared-memory file",
         [](ForeignDatabaseTest& t) {
             t.save(true);
             std::ofstream(t.folder_ / "state.vscdb-wal").put('\0');
             ASSERT_EQ(::mkfifo((t.folder_ / "state.vscdb-shm").c_str(), 0400), 0);
         },
         ForeignDatabaseFailure::side_file},
        {"a FIFO for a journal",
         [](ForeignDatabaseTest& t) {
             t.save(false);
             ASSERT_EQ(::mkfifo((t.folder_ / "state.vscdb-journal").c_str(), 0600), 0);
         },
         ForeignDatabaseFailure::side_file},
        {"a device for a journal",
         [](ForeignDatabaseTest& t) {
             t.save(false);
             fs::create_symlink("/dev/zero", t.folder_ / "state.vscdb-journal");
         },
         ForeignDatabaseFailure::side_file},
        {"a damaged database with an orphan log",
         [&](ForeignDatabaseTest& t) {
             t.leave_orphan_log();
             damage_schema(t);
         },
         ForeignDatabaseFailure::damaged},
        {"a copy too large",
         [](ForeignDatabaseTest& t) {
             t.leave_orphan_log();
             fs::resize_file(t.database(), kMaxForeignDatabaseCopyBytes);
         },
         ForeignDatabaseFailure::too_large},
        {"no folder to copy into",
         [](ForeignDatabaseTest& t) {
             t.leave_orphan_log();
             ::setenv("XDG_RUNTIME_DIR", (t.dir_ / "no-such-folder").c_str(), 1);
             ::setenv("TMPDIR", (t.dir_ / "no-such-folder").c_str(), 1);
         },
         ForeignDatabaseFailure::not_copied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder_);
        fs::remove_all(dir_ / "elsewhere");
        ScopedEnv temp("TMPDIR", std::nullopt);
        ScopedEnv runtime("XDG_RUNTIME_DIR", runtime_.string());
        c.leave(*this);
        const SqliteOpened opened = open_within_bound(database());
        EXPECT_EQ(opened.failure, c.failure);
        EXPECT_FALSE(opened.db);
        EXPECT_TRUE(fs::is_empty(runtime_));
    }
}

// A writer that holds its lock past the busy timeout makes the read busy, not damaged or empty.
TEST_F(ForeignDatabaseTest, ALockHeldPastTheBusyTimeoutIsBusy) {
    save(false);
    Tool tool(database());
    tool.exec("BEGIN EXCLUSIVE");
    const SqliteOpened opened = open_foreign_database(database(), 1);
    EXPECT_EQ(opened.failure, ForeignDatabaseFailure::busy);
    EXPECT_FALSE(opened.db);
    tool.exec("COMMIT");
}

// A writer that stopped in the middle of a change leaves its journal, which has to be played
// back before the database is read: a copy of both is, and the tool's folder stays as it was.
TEST_F(ForeignDatabaseTest, AJournalLeftInTheMiddleOfAChangeIsPlayedBackOnACopy) {
    save(false);
    const fs::path elsewhere = dir_ / "elsewhere";
    fs::create_directories(elsewhere);
    fs::copy_file(database(), elsewhere / "state.vscdb");
    {
        // A change larger than the writer's cache goes into the database before it commits, its
        // pages as they were first saved in the journal: what a crash at that moment leaves.
        Tool writer(elsewhere / "state.vscdb");
        writer.exec("PRAGMA cache_size=10");
        writer.exec("BEGIN");
        writer.exec("UPDATE t SET v = 'half written'");
        writer.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                    "INSERT INTO t SELECT zeroblob(4000) FROM n");
        fs::copy_file(elsewhere / "state.vscdb", database(), fs::copy_options::overwrite_existing);
        fs::copy_file(elsewhere / "state.vscdb-journal", folder_ / "state.vscdb-journal");
        writer.exec("ROLLBACK");
    }
    const auto names = testing::file_names_in(folder_);
    const std::string journal = testing::read_file(folder_ / "state.vscdb-journal");
    {
        const SqliteOpened opened = open_within_bound(database());
        EXPECT_EQ(opened.failure, ForeignDatabaseFailure::none);
        EXPECT_EQ(read_value(opened), "saved");
        EXPECT_FALSE(opened.copy.path().empty());
    }
    EXPECT_EQ(testing::file_names_in(folder_), names);
    EXPECT_EQ(testing::read_file(folder_ / "state.vscdb-journal"), journal);
    EXPECT_TRUE(fs::is_empty(runtime_));
}

// A database its tool has closed is read without locks; the tool may open it and write into it
// meanwhile. What was read then is not kept: the read is made again, with the tool's locks while
// it has the database open.
TEST_F(ForeignDatabaseTest, AReadDuringWhichTheToolWroteIsMadeAgain) {
    struct Case {
        const char* name;
        int changes;     // how many of the reads the tool writes during
        bool keeps_open; // the tool still has the database open after its write
        ForeignDatabaseFailure failure;
        std::string value;
    };
    const Case cases[] = {
        {"the tool wrote and closed it", 1, false, ForeignDatabaseFailure::none, "changed 1"},
        {"the tool still has it open", 1, true, ForeignDatabaseFailure::none, "changed 1"},
        {"the tool keeps writing", kForeignDatabaseCopyAttempts, false,
         ForeignDatabaseFailure::busy, "changed 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder_);
        save(true);
        std::unique_ptr<Tool> open_tool;
        int reads = 0;
        std::optional<std::string> value;
        const ForeignDatabaseFailure failure = read_foreign_database(database(), [&](sqlite3* db) {
            ++reads;
            const int result = read_first_text(db, "SELECT v FROM t", value);
            if (reads <= c.changes) {
                // The tool checkpoints a change into the file, which grows with it.
                auto tool = std::make_unique<Tool>(database());
                tool->exec("UPDATE t SET v = 'changed " + std::to_string(reads) + "'");
                tool->exec("INSERT INTO t SELECT zeroblob(8192) FROM t");
                tool->exec("DELETE FROM t WHERE typeof(v) = 'blob'");
                if (c.keeps_open) {
                    open_tool = std::move(tool);
                }
            }
            return result;
        });
        EXPECT_EQ(failure, c.failure);
        if (c.failure == ForeignDatabaseFailure::none) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(reads, c.changes + 1);
        } else {
            EXPECT_EQ(reads, kForeignDatabaseCopyAttempts);
        }
    }
}

// The open reads the schema; when the tool wrote into the file meanwhile (a schema read from a
// mixture of two states may look damaged), it opens the database again.
TEST_F(ForeignDatabaseTest, AnOpenDuringWhichTheToolWroteIsMadeAgain) {
    save(true);
    int reads = 0;
    set_foreign_database_step_hook([&](ForeignDatabaseStep step, const fs::path& path) {
        if (step == ForeignDatabaseStep::read_without_locks && ++reads == 1) {
            Tool tool(path);
            tool.exec("UPDATE t SET v = 'changed'");
            tool.exec("INSERT INTO t SELECT zeroblob(8192) FROM t");
            tool.exec("DELETE FROM t WHERE typeof(v) = 'blob'");
        }
    });
    const SqliteOpened opened = open_foreign_database(database());
    set_foreign_database_step_hook(nullptr);
    EXPECT_EQ(reads, 2) << "the schema read during the write was not made again";
    EXPECT_EQ(read_value(opened), "changed");
}

// A copy during which the database or its log changed is not read; the next one, taken while
// neither changed, is.
TEST_F(ForeignDatabaseTest, ACopyTakenWhileTheDatabaseChangedIsNotRead) {
    for (const int changes : {1, kForeignDatabaseCopyAttempts}) {
        SCOPED_TRACE(changes);
        fs::remove_all(folder_);
        fs::remove_all(dir_ / "elsewhere");
        leave_orphan_log();
        int copies = 0;
        set_foreign_database_step_hook([&](ForeignDatabaseStep step, const fs::path&) {
            if (step == ForeignDatabaseStep::copy_taken && ++copies <= changes) {
                // The tool writes into the database while its copy is taken.
                fs::last_write_time(database(),
                                    fs::last_write_time(database()) - std::chrono::seconds(copies));
            }
        });
        const SqliteOpened opened = open_foreign_database(database());
        set_foreign_database_step_hook(nullptr);
        if (changes < kForeignDatabaseCopyAttempts) {
            EXPECT_EQ(read_value(opened), "logged");
            EXPECT_EQ(copies, changes + 1);
        } else {
            EXPECT_EQ(opened.failure, ForeignDatabaseFailure::not_copied);
            EXPECT_FALSE(opened.db);
            EXPECT_EQ(copies, kForeignDatabaseCopyAttempts);
        }
    }
    EXPECT_TRUE(fs::is_empty(runtime_));
}

// A read killed while it holds a copy (the tool's sign-in may be in it) leaves the copy in the
// runtime folder, even where a temporary folder is set, under a name that says whose it is; the
// sweep at the next start removes it.
TEST_F(ForeignDatabaseTest, ACopyLeftByAKilledReadIsSweptAtTheNextStart) {
    leave_orphan_log();
    const fs::path temp = dir_ / "tmp";
    fs::create_directories(temp);
    ScopedEnv temp_env("TMPDIR", temp.string());
    ASSERT_EQ(foreign_database_copy_folder(), runtime_);
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        set_foreign_database_step_hook([](ForeignDatabaseStep step, const fs::path&) {
            if (step == ForeignDatabaseStep::copy_taken) {
                ::raise(SIGKILL);
            }
        });
        (void)open_foreign_database(database());
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const auto left = testing::file_names_in(runtime_);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with("tessaline-database-" + std::to_string(reader) + "."))
        << left[0];
    EXPECT_TRUE(fs::exists(runtime_ / left[0] / "db"));
    EXPECT_TRUE(fs::is_empty(temp));

    sweep_abandoned_database_copies(foreign_database_copy_folder());
    EXPECT_TRUE(fs::is_empty(runtime_));
}

TEST(ForeignDatabaseTexts, FailuresOfTheReadItselfAreWorded) {
    EXPECT_EQ(foreign_database_failure_text(ForeignDatabaseFailure::too_large),
              "The provider app's database is too large to copy for reading. Open and close the "
              "app once, then try again.");
    EXPECT_EQ(foreign_database_failure_text(ForeignDatabaseFailure::not_copied),
              "The provider app's database could not be copied for reading. Try again.");
    EXPECT_EQ(foreign_database_failure_text(ForeignDatabaseFailure::damaged),
              "The provider app's database is damaged and cannot be read.");
    EXPECT_EQ(foreign_database_failure_text(ForeignDatabaseFailure::busy),
              "The provider app's database is busy. Try again.");
    EXPECT_EQ(foreign_database_failure_text(ForeignDatabaseFailure::side_file),
              "The provider app's database cannot be read: a file beside it is not a regular "
              "file.");
    for (const auto failure : {ForeignDatabaseFailure::none, ForeignDatabaseFailure::missing,
                               ForeignDatabaseFailure::open, ForeignDatabaseFailure::busy_timeout,
                               ForeignDatabaseFailure::unreadable}) {
        EXPECT_TRUE(foreign_database_failure_text(failure).empty());
    }
}

} // namespace
} // namespace tessaline
