#include "providers/cursor/local_sign_in.h"

#include "providers/cursor/safe_storage_seal.h"

#include "fixtures/fake_secret_tool.h"
#include "fixtures/scoped_env.h"
#include "fixtures/temp_dir.h"
#include "providers/store_samples.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <variant>

namespace tessaline {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeSecretTool;

using Result = std::expected<std::string, std::string>;

constexpr std::string_view kToken = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1c2VyIn0.c2lnbmF0dXJl";
constexpr std::string_view kStoredPassword = "cHJvZmlsZSBwYXNzd29yZA==";
constexpr std::string_view kSignIn = "Sign in to Cursor on this device, then try again.";
constexpr std::string_view kOpenFailed =
    "Cursor's local sign-in could not be opened. Close and reopen Cursor, then try again.";
constexpr std::string_view kNotFound =
    "No accessible keyring sign-in was found. Sign in to the provider app first.";
constexpr std::string_view kDamaged = "The provider app's database is damaged and cannot be read.";
constexpr std::string_view kBusy = "The provider app's database is busy. Try again.";
constexpr std::string_view kSideFile =
    "The provider app's database cannot be read: a file beside it is not a regular file.";

Result failed(std::string_view text) {
    return std::unexpected(std::string(text));
}

struct NoDatabase {};
struct NoRow {};
struct Blob {
    std::string bytes;
};
// What the token row holds, or that there is no row or no database at all.
using StoredToken = std::variant<NoDatabase, NoRow, std::nullptr_t, Blob, std::string>;

class Sqlite {
public:
    explicit Sqlite(const fs::path& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
    }
    ~Sqlite() { sqlite3_close(db_); }
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    void exec(const std::string& sql) {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
    }

    void insert(std::string_view key, const StoredToken& value) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, "INSERT INTO ItemTable (key, value) VALUES (?1, ?2)", -1,
                           &statement, nullptr);
        sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (const auto* blob = std::get_if<Blob>(&value)) {
            sqlite3_bind_blob(statement, 2, blob->bytes.data(),
                              static_cast<int>(blob->bytes.size()), SQLITE_TRANSIENT);
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            sqlite3_bind_text(statement, 2, text->data(), static_cast<int>(text->size()),
                              SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(statement, 2);
        }
        const int stepped = sqlite3_step(statement);
        sqlite3_finalize(statement);
        if (stepped != SQLITE_DONE) {
            throw std::runtime_error("insert failed");
        }
    }

private:
    sqlite3* db_ = nullptr;
};

// A Cursor profile folder with its state database laid out as the editor keeps it.
class CursorProfile {
public:
    explicit CursorProfile(const StoredToken& token) {
        if (std::holds_alternative<NoDatabase>(token)) {
            return;
        }
        fs::create_directories(database().parent_path());
        Sqlite db(database());
        db.exec("CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB)");
        db.insert("cursorAuth/cachedEmail", std::string("user@example.com"));
        if (!std::holds_alternative<NoRow>(token)) {
            db.insert("cursorAuth/accessToken", token);
        }
    }

    const fs::path& folder() const { return folder_; }
    fs::path database() const { return folder_ / cursor_state_database; }

private:
    testing::TempDir dir_;
    fs::path folder_ = dir_ / "Cursor";
};

std::string sealed_with_store(std::string_view token) {
    return testing::seal("v11", kStoredPassword, token);
}

TEST(CursorLocalSignIn, ReadsTheTokenRowOfAChosenFolder) {
    struct Case {
        const char* name;
        StoredToken stored;
        Result expected;
        std::size_t tool_runs = 0;
    };
    const Case cases[] = {
        {"a plain token", std::string(kToken), std::string(kToken)},
        {"a JSON string of the token", "  \"" + std::string(kToken) + "\"\n", std::string(kToken)},
        {"sealed with Chromium's fixed password",
         testing::seal("v10", testing::kChromiumFixedPassword, kToken), std::string(kToken)},
        {"sealed with the secret store's password", sealed_with_store(kToken), std::string(kToken),
         1},
        {"no database: nobody else is asked", NoDatabase{}, failed(kSignIn)},
        {"no token row", NoRow{}, failed(kSignIn)},
        {"a NULL value", nullptr, failed(kSignIn)},
        {"a blob", Blob{std::string(kToken)}, failed(kSignIn)},
        {"only white space", std::string(" \n\t"), failed(kSignIn)},
        {"a value of 65,536 bytes is unusable", std::string(65'536, 't'), failed(kSignIn)},
        {"a value of 65,535 bytes is decoded, and too long for a token", std::string(65'535, 't'),
         failed("Cursor returned an unsupported sign-in. Sign in again in Cursor or connect an "
                "account access token.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CursorProfile profile(c.stored);
        FakeSecretTool store({{"Cursor Safe Storage", {{"out", std::string(kStoredPassword)}}},
                              {"cursor-access-token", {{"out", "from-the-store"}}}});

        EXPECT_EQ(read_cursor_local_token(profile.folder(), false, store.reader()), c.expected);
        EXPECT_EQ(store.runs().size(), c.tool_runs);
    }
}

TEST(CursorLocalSignIn, TheDefaultFolderFallsBackToTheSecretStoreItem) {
    struct Case {
        const char* name;
        StoredToken stored;
        nlohmann::json items;
        Result expected;
    };
    const Case cases[] = {
        {"no database and no item: the secret store's answer", NoDatabase{},
         nlohmann::json::object(), failed(kNotFound)},
        {"no database, a plain item",
         NoDatabase{},
         {{"cursor-access-token", {{"out", " " + std::string(kToken) + "\n"}}}},
         std::string(kToken)},
        {"no database, an empty item",
         NoDatabase{},
         {{"cursor-access-token", {{"out", "\n"}}}},
         failed(kSignIn)},
        {"no database, a sealed item",
         NoDatabase{},
         {{"cursor-access-token", {{"out", sealed_with_store(kToken)}}},
          {"Cursor Safe Storage", {{"out", std::string(kStoredPassword)}}}},
         std::string(kToken)},
        {"an unusable row",
         std::string(65'536, 't'),
         {{"cursor-access-token", {{"out", std::string(kToken)}}}},
         std::string(kToken)},
        {"the database comes first",
         std::string(kToken),
         {{"cursor-access-token", {{"out", "from-the-store"}}}},
         std::string(kToken)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CursorProfile profile(c.stored);
        FakeSecretTool store(c.items);
        EXPECT_EQ(read_cursor_local_token(profile.folder(), true, store.reader()), c.expected);
    }
}

TEST(CursorLocalSignIn, ADatabaseThatCannotBeOpened) {
    FakeSecretTool store({{"cursor-access-token", {{"out", std::string(kToken)}}}});

    // Final: the secret-store item is not tried in its place.
    CursorProfile folder_in_the_way(NoDatabase{});
    fs::create_directories(folder_in_the_way.database());
    EXPECT_EQ(read_cursor_local_token(folder_in_the_way.folder(), true, store.reader()),
              failed(kOpenFailed));

    // A FIFO would block the open for good.
    CursorProfile fifo(NoDatabase{});
    fs::create_directories(fifo.database().parent_path());
    ASSERT_EQ(::mkfifo(fifo.database().c_str(), 0600), 0);
    EXPECT_EQ(read_cursor_local_token(fifo.folder(), true, store.reader()), failed(kOpenFailed));

    // Nor would a device ever end.
    CursorProfile device(NoDatabase{});
    fs::create_directories(device.database().parent_path());
    fs::create_symlink("/dev/zero", device.database());
    EXPECT_EQ(read_cursor_local_token(device.folder(), true, store.reader()), failed(kOpenFailed));

    // A file that is no database is damaged, and the secret-store item does not stand in for it.
    CursorProfile not_sqlite(NoDatabase{});
    fs::create_directories(not_sqlite.database().parent_path());
    testing::TempDir scratch;
    fs::copy_file(scratch.write("junk", std::string(4096, 'x')), not_sqlite.database());
    EXPECT_EQ(read_cursor_local_token(not_sqlite.folder(), true, store.reader()), failed(kDamaged));

    EXPECT_TRUE(store.runs().empty());
}

// What another tool or a hostile folder leaves beside the database ends the read at once with a
// text that says what is wrong, and the secret-store item does not stand in for the database.
TEST(CursorLocalSignIn, ADatabaseThatCannotBeReadSaysWhy) {
    FakeSecretTool store({{"cursor-access-token", {{"out", std::string(kToken)}}}});
    struct Case {
        const char* name;
        std::function<void(const CursorProfile&)> leave;
        std::string_view text;
    };
    const auto damage = [](const CursorProfile& profile) {
        std::fstream file(profile.database(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(100);
        file << std::string(256, '\x7f');
    };
    const Case cases[] = {
        {"damaged, rollback mode", damage, kDamaged},
        {"damaged, write-ahead log",
         [&](const CursorProfile& profile) {
             Sqlite(profile.database()).exec("PRAGMA journal_mode=WAL");
             damage(profile);
         },
         kDamaged},
        {"a FIFO for its log",
         [](const CursorProfile& profile) {
             Sqlite(profile.database()).exec("PRAGMA journal_mode=WAL");
             ASSERT_EQ(::mkfifo((profile.database().string() + "-wal").c_str(), 0600), 0);
             std::ofstream(profile.database().string() + "-shm").put('\0');
         },
         kSideFile},
        {"a FIFO for its journal",
         [](const CursorProfile& profile) {
             ASSERT_EQ(::mkfifo((profile.database().string() + "-journal").c_str(), 0600), 0);
         },
         kSideFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CursorProfile profile(std::string{kToken});
        c.leave(profile);
        auto reading = std::async(std::launch::async, [&] {
            return read_cursor_local_token(profile.folder(), true, store.reader());
        });
        // A minute is far longer than any read takes. A read still waiting then fails the test
        // and is released: the FIFOs beside the database are opened for writing and closed.
        if (reading.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
            ADD_FAILURE() << "the read waits on what is beside the database";
            while (reading.wait_for(10ms) != std::future_status::ready) {
                for (const auto& entry : fs::directory_iterator(profile.database().parent_path())) {
                    const int writer =
                        ::open(entry.path().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (writer >= 0) {
                        ::close(writer);
                    }
                }
            }
        }
        EXPECT_EQ(reading.get(), failed(c.text));
    }
    EXPECT_TRUE(store.runs().empty());
}

// Cursor keeps its state database in write-ahead-log mode. Whether Cursor has closed it or has it
// open, reading the token adds no file beside it and leaves nothing in the runtime folder.
TEST(CursorLocalSignIn, AWriteAheadLogDatabaseIsReadWithoutFilesBesideIt) {
    testing::TempDir run;
    testing::ScopedEnv run_env("XDG_RUNTIME_DIR", run.path().string());
    testing::ScopedEnv temp_env("TMPDIR", std::nullopt);
    const auto reader = FakeSecretTool(nlohmann::json::object()).reader();
    CursorProfile profile(std::string{kToken});
    Sqlite(profile.database()).exec("PRAGMA journal_mode=WAL");
    const fs::path folder = profile.database().parent_path();
    ASSERT_EQ(testing::file_names_in(folder), std::vector<std::string>{"state.vscdb"});

    EXPECT_EQ(read_cursor_local_token(profile.folder(), false, reader), std::string(kToken));
    EXPECT_EQ(testing::file_names_in(folder), std::vector<std::string>{"state.vscdb"});
    EXPECT_TRUE(fs::is_empty(run.path()));

    Sqlite editor(profile.database());
    editor.exec("PRAGMA wal_autocheckpoint=0");
    editor.exec(
        "UPDATE ItemTable SET value = 'renewed-token' WHERE key = 'cursorAuth/accessToken'");
    const auto open_names = testing::file_names_in(folder);
    ASSERT_EQ(open_names,
              (std::vector<std::string>{"state.vscdb", "state.vscdb-shm", "state.vscdb-wal"}));
    EXPECT_EQ(read_cursor_local_token(profile.folder(), false, reader),
              std::string("renewed-token"));
    EXPECT_EQ(testing::file_names_in(folder), open_names);
    EXPECT_TRUE(fs::is_empty(run.path()));
}

// A database that must be copied to be read and is too large for it ends the read: the
// secret-store item does not stand in for a sign-in that is there.
TEST(CursorLocalSignIn, ADatabaseTooLargeToCopyIsSaidSo) {
    testing::TempDir run;
    testing::ScopedEnv run_env("XDG_RUNTIME_DIR", run.path().string());
    testing::ScopedEnv temp_env("TMPDIR", std::nullopt);
    CursorProfile profile(std::string{kToken});
    Sqlite(profile.database()).exec("PRAGMA journal_mode=WAL");
    // Cursor's log without its shared-memory file, as Cursor leaves it when it stops unclosed and
    // that file is gone.
    CursorProfile elsewhere(NoDatabase{});
    fs::create_directories(elsewhere.database().parent_path());
    fs::copy_file(profile.database(), elsewhere.database());
    Sqlite cursor(elsewhere.database());
    cursor.exec("PRAGMA wal_autocheckpoint=0");
    cursor.exec(
        "UPDATE ItemTable SET value = 'renewed-token' WHERE key = 'cursorAuth/accessToken'");
    fs::copy_file(elsewhere.database().string() + "-wal", profile.database().string() + "-wal");
    fs::resize_file(profile.database(), 64 * 1024 * 1024);

    FakeSecretTool store({{"cursor-access-token", {{"out", std::string(kToken)}}}});
    EXPECT_EQ(read_cursor_local_token(profile.folder(), true, store.reader()),
              failed("The provider app's database is too large to copy for reading. Open and "
                     "close the app once, then try again."));
    EXPECT_TRUE(store.runs().empty());
    EXPECT_TRUE(fs::is_empty(run.path()));
}

TEST(CursorLocalSignIn, WaitsOutAShortWriteLockOfTheEditor) {
    CursorProfile profile(std::string{kToken});
    Sqlite editor(profile.database());
    editor.exec("BEGIN EXCLUSIVE");
    // Released well within the busy timeout: the read waits for it instead of failing.
    std::thread release([&] {
        std::this_thread::sleep_for(200ms);
        editor.exec("COMMIT");
    });
    const Result read = read_cursor_local_token(profile.folder(), false,
                                                FakeSecretTool(nlohmann::json::object()).reader());
    release.join();
    EXPECT_EQ(read, std::string(kToken));
}

TEST(CursorLocalSignIn, ALockHeldPastTheBusyTimeoutEndsTheRead) {
    CursorProfile profile(std::string{kToken});
    Sqlite editor(profile.database());
    editor.exec("BEGIN EXCLUSIVE");
    FakeSecretTool store({{"cursor-access-token", {{"out", std::string(kToken)}}}});
    EXPECT_EQ(read_cursor_local_token(profile.folder(), true, store.reader()), failed(kBusy));
    EXPECT_TRUE(store.runs().empty());
    editor.exec("COMMIT");
}

} // namespace
} // namespace tessaline
