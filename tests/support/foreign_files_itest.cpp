// Other tools' SQLite databases, written by the test as those tools leave them, read with nothing
// added beside them and nothing left in the runtime folder.

#include "support/foreign_files.h"

#include "fixtures/adopted_children.h"
#include "fixtures/child_output.h"
#include "fixtures/own_namespace.h"
#include "fixtures/scoped_env.h"
#include "fixtures/temp_dir.h"
#include "providers/store_samples.h"
#include "support/hash.h"
#include "support/process.h"

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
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

// The tool as a process of its own, as it really runs: the sqlite3 shell with the database open,
// after it ran `sql`. Dropped, it closes the database as the tool does when it quits (SQLite
// removes the log and the shared-memory file then); killed, it leaves them as they are.
class ToolProcess {
public:
    ToolProcess(const fs::path& database, const std::string& sql) {
        SpawnOptions options;
        options.program = "/usr/bin/sqlite3";
        options.args = {database.string()};
        options.env = {"PATH=/usr/bin:/bin", "HOME=/nonexistent"};
        options.pipe_stdin = true;
        options.pipe_stdout = true;
        auto started = spawn_process(options);
        if (!started) {
            ADD_FAILURE() << "the sqlite3 shell did not start: " << started.error();
            return;
        }
        child_.emplace(std::move(*started));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        EXPECT_TRUE(child_->write_stdin(sql + ";\n.print ready\n", deadline));
        // What the statements print comes first.
        testing::OutputLines lines(child_->stdout_fd());
        auto line = lines.next(deadline);
        while (line && *line != "ready") {
            line = lines.next(deadline);
        }
        EXPECT_TRUE(line) << "the sqlite3 shell ran " << sql << ": " << line.error();
    }
    ~ToolProcess() {
        if (child_) {
            child_->close_stdin();
            const auto ended =
                child_->wait_until(std::chrono::steady_clock::now() + std::chrono::minutes(1));
            EXPECT_TRUE(ended && *ended) << "the sqlite3 shell did not quit within a minute";
        }
    }
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    // Ends the tool without closing the database, as a crash does.
    void kill() {
        child_->kill();
        EXPECT_TRUE(child_->wait_until(std::chrono::steady_clock::now() + std::chrono::minutes(1)));
    }

private:
    std::optional<ChildProcess> child_;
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

    // The tool, in a process of its own, opens the database and changes the value in its log only.
    std::unique_ptr<ToolProcess> log_change_elsewhere() {
        return std::make_unique<ToolProcess>(
            database(), "PRAGMA wal_autocheckpoint=0; UPDATE t SET v = 'logged'");
    }

    // The database with a change in its log and the shared-memory file beside it, but no tool
    // that has them open: what a tool killed while it had the database open leaves.
    void leave_killed_tool() {
        save(true);
        log_change_elsewhere()->kill();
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
        // Leaves the database and returns what keeps the tool's connection open, if anything.
        std::function<std::shared_ptr<void>(ForeignDatabaseTest&)> leave;
        std::string value;
        bool copied;
        // A tool in this process shares its shared memory with the read (SQLite maps it once
        // per process), so the read's own marks show in it; in a tool of its own they may not.
        bool shared_memory_shared = false;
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
             return t.log_change_elsewhere();
         },
         "logged", false},
        {"write-ahead log, open in this process",
         [](ForeignDatabaseTest& t) {
             t.save(true);
             return t.log_change();
         },
         "logged", false, true},
        {"write-ahead log emptied by the tool, with permissions and an owner of its own",
         [](ForeignDatabaseTest& t) -> std::shared_ptr<void> {
             t.save(true);
             fs::permissions(t.database(), fs::perms(0644));
             auto tool = std::make_shared<ToolProcess>(
                 t.database(), "UPDATE t SET v = 'logged'; PRAGMA wal_checkpoint(TRUNCATE)");
             const fs::path log = t.folder_ / "state.vscdb-wal";
             fs::permissions(log, fs::perms(0600));
             if (::geteuid() == 0) { // only root can give a file to another user
                 EXPECT_EQ(::chown(log.c_str(), 4242, 4242), 0);
             }
             return tool;
         },
         "logged", false},
        {"a log and its shared-memory file left by a tool that was killed",
         [](ForeignDatabaseTest& t) {
             t.leave_killed_tool();
             return nullptr;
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
        // Each file's name, permissions, owner and a digest of its bytes.
        const auto states = [&] {
            std::vector<std::string> files;
            for (const auto& name : names) {
                struct stat status {};
                EXPECT_EQ(::stat((folder_ / name).c_str(), &status), 0) << name;
                if (!c.shared_memory_shared || name != "state.vscdb-shm") {
                    files.push_back(fmt::format("{} {:o} {}:{} {}", name, status.st_mode & 07777,
                                                status.st_uid, status.st_gid,
                                                sha256_hex(testing::read_file(folder_ / name))));
                }
            }
            return files;
        };
        const auto before = states();
        {
            const SqliteOpened opened = open_foreign_database(database());
            EXPECT_EQ(opened.failure, ForeignDatabaseFailure::none);
            EXPECT_EQ(read_value(opened), c.value);
            EXPECT_EQ(!opened.copy.path().empty(), c.copied);
        }
        EXPECT_EQ(testing::file_names_in(folder_), names);
        EXPECT_EQ(states(), before)
            << "the database and the files beside it are only read, their permissions kept";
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
         ForeignDatabaseFailure::copy_folder},
        {"a file where the folder to copy into should be",
         [](ForeignDatabaseTest& t) {
             t.leave_orphan_log();
             ::unsetenv("XDG_RUNTIME_DIR");
             ::setenv("TMPDIR", t.dir_.write("not-a-folder", "").c_str(), 1);
         },
         ForeignDatabaseFailure::copy_folder},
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

// A FIFO put in place of the database or of a file beside it after the read looked at them, just
// as SQLite opens it, is refused as the read's own look would refuse it, not waited on for a
// writer that never comes.
TEST_F(ForeignDatabaseTest, AFifoPutInPlaceOfAFileAsSQLiteOpensItIsRefusedNotWaitedOn) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<void>(ForeignDatabaseTest&)> leave;
        const char* swapped; // the name in the tool's folder
        ForeignDatabaseFailure failure;
    };
    const auto tool_has_it_open = [](ForeignDatabaseTest& t) -> std::shared_ptr<void> {
        t.save(true);
        return t.log_change_elsewhere();
    };
    const Case cases[] = {
        {"the database",
         [](ForeignDatabaseTest& t) {
             t.save(false);
             return nullptr;
         },
         "state.vscdb", ForeignDatabaseFailure::open},
        {"its log", tool_has_it_open, "state.vscdb-wal", ForeignDatabaseFailure::side_file},
        {"its shared-memory file", tool_has_it_open, "state.vscdb-shm",
         ForeignDatabaseFailure::side_file},
        {"its journal, kept after the last change",
         [](ForeignDatabaseTest& t) {
             t.save(false);
             // What a tool that keeps its journal leaves between changes: a zeroed header.
             std::ofstream(t.folder_ / "state.vscdb-journal") << std::string(512, '\0');
             return nullptr;
         },
         "state.vscdb-journal", ForeignDatabaseFailure::side_file},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder_);
        const auto tool = c.leave(*this);
        const fs::path target = folder_ / c.swapped;
        ASSERT_TRUE(fs::is_regular_file(target));
        int opens = 0;
        set_foreign_database_step_hook([&](ForeignDatabaseStep step, const fs::path& path) {
            if (step == ForeignDatabaseStep::sqlite_opens && path.filename() == c.swapped &&
                opens++ == 0) {
                const fs::path fifo = folder_ / "fifo";
                if (::mkfifo(fifo.c_str(), 0600) != 0 || ::rename(fifo.c_str(), target.c_str())) {
                    ADD_FAILURE() << "no FIFO in place of " << target;
                }
            }
        });
        const SqliteOpened opened = open_within_bound(database());
        set_foreign_database_step_hook(nullptr);
        EXPECT_GE(opens, 1) << "SQLite never opened " << c.swapped;
        EXPECT_EQ(opened.failure, c.failure);
        EXPECT_FALSE(opened.db);
        EXPECT_TRUE(fs::is_empty(runtime_));
    }
}

// Reads while the tool's log is swapped with a FIFO and back as fast as that can be done: every
// read ends, with what the tool logged, with the failure that a file beside the database is no
// regular file, or busy when the files kept changing under every attempt.
TEST_F(ForeignDatabaseTest, ReadsWhileTheLogIsSwappedWithAFifoAllEnd) {
    constexpr int kReads = 1000;
    save(true);
    const auto tool = log_change_elsewhere();
    const fs::path log = folder_ / "state.vscdb-wal";
    const fs::path fifo = folder_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> reading{true};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        while (reading) {
            if (::renameat2(AT_FDCWD, fifo.c_str(), AT_FDCWD, log.c_str(), RENAME_EXCHANGE) == 0) {
                ++swaps;
            }
        }
        if (swaps % 2 != 0) { // the log back in its place before the tool closes the database
            (void)::renameat2(AT_FDCWD, fifo.c_str(), AT_FDCWD, log.c_str(), RENAME_EXCHANGE);
        }
    });
    int read = 0;
    int values = 0;
    for (; read < kReads && !HasFailure(); ++read) {
        const SqliteOpened opened = open_within_bound(database());
        if (opened.failure == ForeignDatabaseFailure::none) {
            EXPECT_EQ(read_value(opened), "logged") << "read " << read;
            ++values;
        } else {
            EXPECT_TRUE(opened.failure == ForeignDatabaseFailure::side_file ||
                        opened.failure == ForeignDatabaseFailure::busy)
                << "read " << read << ": " << static_cast<int>(opened.failure);
        }
    }
    reading = false;
    swapper.join();
    EXPECT_EQ(read, kReads) << "read " << read << " of " << kReads << " did not end";
    EXPECT_GT(swaps, 0) << "the log was never swapped";
    RecordProperty("reads_that_found_the_value", values);
    EXPECT_TRUE(fs::is_empty(runtime_));
}

// The tool may close the database, and SQLite remove the shared-memory file and then the log,
// between the read's look at them and SQLite's opens. The read then takes a copy of what is left,
// and makes no new shared-memory file in the tool's folder.
TEST_F(ForeignDatabaseTest, ASharedMemoryFileGoneAsTheReadOpensItIsNotMadeAgain) {
    save(true);
    const auto tool = log_change_elsewhere();
    const fs::path shared_memory = folder_ / "state.vscdb-shm";
    int opens = 0;
    set_foreign_database_step_hook([&](ForeignDatabaseStep step, const fs::path& path) {
        if (step == ForeignDatabaseStep::sqlite_opens && path.filename() == "state.vscdb-shm" &&
            opens++ == 0) {
            std::error_code ignored;
            fs::remove(shared_memory, ignored);
        }
    });
    {
        const SqliteOpened opened = open_within_bound(database());
        set_foreign_database_step_hook(nullptr);
        EXPECT_GE(opens, 1) << "SQLite never opened the shared-memory file";
        EXPECT_EQ(read_value(opened), "logged");
        EXPECT_FALSE(fs::exists(shared_memory))
            << "the read made a new shared-memory file in the tool's folder";
    }
    EXPECT_TRUE(fs::is_empty(runtime_));
}

// A copy that cannot be made because the runtime folder is read-only or full says so: trying
// again would not help. The folder is a small memory file system of a child's own mount
// namespace, where the child reads.
TEST_F(ForeignDatabaseTest, ACopyFolderThatCannotBeWrittenSaysSo) {
    leave_orphan_log();
    constexpr int kNoPrivateMount = 101;
    constexpr int kNoSmallFolder = 102;
    const testing::OwnNamespacePlan plan;
    struct Case {
        const char* name;
        unsigned long flags;
        bool fill;
    };
    const Case cases[] = {{"read-only", MS_RDONLY, false}, {"full", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t reader = ::fork();
        ASSERT_GE(reader, 0);
        if (reader == 0) {
            if (testing::enter_own_mount_namespace(plan) != 0) {
                ::_exit(kNoPrivateMount);
            }
            if (::mount("tmpfs", runtime_.c_str(), "tmpfs", c.flags, "size=64k") != 0) {
                ::_exit(kNoSmallFolder);
            }
            if (c.fill) {
                const int filler =
                    ::open((runtime_ / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
                const std::string block(4096, 'x');
                while (filler >= 0 && ::write(filler, block.data(), block.size()) > 0) {
                }
            }
            ::_exit(static_cast<int>(open_foreign_database(database()).failure));
        }
        const auto status = testing::reap_adopted(reader, std::chrono::minutes(1));
        if (!status) {
            ::kill(reader, SIGKILL);
            (void)testing::reap_adopted(reader, std::chrono::minutes(1));
            FAIL() << "the read did not end within a minute";
        }
        ASSERT_TRUE(WIFEXITED(*status)) << *status;
        if (WEXITSTATUS(*status) == kNoPrivateMount) {
            GTEST_SKIP() << testing::kNoOwnMountNamespace << " to make a small folder in";
        }
        ASSERT_NE(WEXITSTATUS(*status), kNoSmallFolder)
            << "no small memory file system could be mounted in the reader's own namespace";
        EXPECT_EQ(WEXITSTATUS(*status), static_cast<int>(ForeignDatabaseFailure::copy_folder));
    }
    EXPECT_TRUE(fs::is_empty(runtime_));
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

// What reads other tools' databases leaves SQLite's handling of every other database as it is:
// after such a read, a database of our own in write-ahead-log mode still gets its log and
// shared-memory file with the database's permissions, whatever the file-creation mask says.
TEST_F(ForeignDatabaseTest, ADatabaseOfOurOwnKeepsItsModeForItsLogAfterAForeignRead) {
    save(true);
    std::optional<std::string> value;
    ASSERT_EQ(
        read_foreign_database(
            database(), [&](sqlite3* db) { return read_first_text(db, "SELECT v FROM t", value); }),
        ForeignDatabaseFailure::none);
    ASSERT_EQ(value, "saved");

    const fs::path ours = dir_ / "ours" / "store.db";
    fs::create_directories(ours.parent_path());
    {
        const int made = ::open(ours.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
        ASSERT_GE(made, 0);
        ASSERT_EQ(::fchmod(made, 0640), 0);
        ::close(made);
    }
    struct Mask {
        mode_t before = ::umask(077);
        ~Mask() { ::umask(before); }
    } mask;
    Tool own(ours);
    own.exec("PRAGMA journal_mode=WAL");
    own.exec("CREATE TABLE t (v TEXT)");
    own.exec("INSERT INTO t VALUES ('ours')");
    for (const char* suffix : {"-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        struct stat status {};
        ASSERT_EQ(::stat((ours.string() + suffix).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0640u);
    }
}

TEST(ForeignDatabaseTexts, FailuresOfTheReadItselfAreWorded) {
    EXPECT_EQ(foreign_database_failure_text(ForeignDatabaseFailure::too_large),
              "The provider app's database is too large to copy for reading. Open and close the "
              "app once, then try again.");
    EXPECT_EQ(foreign_database_failure_text(ForeignDatabaseFailure::not_copied),
              "The provider app's database could not be copied for reading. Try again.");
    EXPECT_EQ(foreign_database_failure_text(ForeignDatabaseFailure::copy_folder),
              "The provider app's database could not be copied for reading: Tessaline's runtime "
              "folder is full or not writable.");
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
