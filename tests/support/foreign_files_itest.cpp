// Other tools' SQLite databases, written by the test as those tools leave them, read with nothing
// added beside them and nothing left in the runtime folder.

#include "support/foreign_files.h"

#include "fixtures/scoped_env.h"
#include "fixtures/temp_dir.h"
#include "providers/store_samples.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <sys/stat.h>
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
// any open takes. One still waiting then fails the test and is released: a FIFO at the path is
// opened for writing and closed, so that its reader sees the end of the file.
SqliteOpened open_within_bound(const fs::path& path) {
    auto opening = std::async(std::launch::async, [&] { return open_foreign_database(path); });
    if (opening.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
        ADD_FAILURE() << "the open waits on what is at " << path;
        while (opening.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                ::close(writer);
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
             ::setenv("TMPDIR", (t.dir_ / "no-such-folder").c_str(), 1);
         },
         ForeignDatabaseFailure::not_copied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder_);
        fs::remove_all(dir_ / "elsewhere");
        ScopedEnv temp("TMPDIR", std::nullopt);
        c.leave(*this);
        const SqliteOpened opened = open_within_bound(database());
        EXPECT_EQ(opened.failure, c.failure);
        EXPECT_FALSE(opened.db);
        EXPECT_TRUE(fs::is_empty(runtime_));
    }
}

TEST(ForeignDatabaseTexts, FailuresOfTheReadItselfAreWorded) {
    EXPECT_EQ(foreign_database_failure_text(ForeignDatabaseFailure::too_large),
              "The provider app's database is too large to copy for reading. Open and close the "
              "app once, then try again.");
    EXPECT_EQ(foreign_database_failure_text(ForeignDatabaseFailure::not_copied),
              "The provider app's database could not be copied for reading. Try again.");
    EXPECT_EQ(foreign_database_failure_text(ForeignDatabaseFailure::damaged),
              "The provider app's database is damaged and cannot be read.");
    for (const auto failure :
         {ForeignDatabaseFailure::none, ForeignDatabaseFailure::missing,
          ForeignDatabaseFailure::open, ForeignDatabaseFailure::busy_timeout}) {
        EXPECT_TRUE(foreign_database_failure_text(failure).empty());
    }
}

} // namespace
} // namespace tessaline
