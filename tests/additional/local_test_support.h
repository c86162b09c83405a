#pragma once

// Helpers of the local-reader tests: files and SQLite databases written by the test, file
// times, and the local readers' service over a clock the test moves.

#include "fixtures/scoped_env.h"
#include "fixtures/temp_dir.h"
#include "providers/catalog/catalog.h"
#include "providers/store_samples.h"
#include "support/time.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tessaline::testing {

inline constexpr std::int64_t kMinuteMs = 60'000;
inline constexpr std::int64_t kHourMs = 3'600'000;
inline constexpr std::int64_t kDayMs = 86'400'000;

inline void use_time_zone(const char* zone) {
    ::setenv("TZ", zone, 1);
    ::tzset();
}

inline void write_file(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// One JSON value per line.
inline void write_lines(const std::filesystem::path& path,
                        const std::vector<nlohmann::json>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line.dump() + "\n";
    }
    write_file(path, text);
}

// Sets a file's modification time (links followed).
inline void set_mtime_ms(const std::filesystem::path& path, std::int64_t ms) {
    timespec times[2];
    times[0].tv_sec = ms / 1000;
    times[0].tv_nsec = (ms % 1000) * 1'000'000;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

struct FileState {
    std::string bytes;
    std::int64_t mtime_sec = 0;
    long mtime_nsec = 0;
    bool operator==(const FileState&) const = default;
};

inline FileState file_state(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return {read_file(path), status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

// A FIFO at `path` without a writer: opening it for reading the usual way waits for ever.
inline void make_fifo(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

// Runs `read` on a thread of its own and waits for it at most a minute, far longer than any read
// takes. A read still waiting then fails the test and is released: the FIFO at `fifo` is opened
// for writing and closed, so that its reader sees the end of the file.
template <typename Read> auto read_within_bound(const std::filesystem::path& fifo, Read read) {
    auto reading = std::async(std::launch::async, std::move(read));
    if (reading.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
        ADD_FAILURE() << "the read waits on the FIFO " << fifo;
        while (reading.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                ::close(writer);
            }
        }
    }
    return reading.get();
}

// A database written by the test; statements that fail fail the test.
class TestDatabase {
public:
    explicit TestDatabase(const std::filesystem::path& path) {
        std::filesystem::create_directories(path.parent_path());
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    }
    ~TestDatabase() { sqlite3_close(db_); }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    void exec(const std::string& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error != nullptr ? error : "") << " in " << sql;
        sqlite3_free(error);
    }

    // Inserts `text` as SQLite text under `key`.
    void put_text(const std::string& table, const std::string& key, const std::string& text) {
        sqlite3_stmt* statement = nullptr;
        const std::string sql = "INSERT INTO " + table + "(key, value) VALUES (?1, ?2)";
        ASSERT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
        sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, text.c_str(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
        sqlite3_finalize(statement);
    }

private:
    sqlite3* db_ = nullptr;
};

// A ready catalog entry of a provider read without HTTP ("local" or "cli").
inline ProviderSpec reader_spec(std::string id, std::string name, std::string source) {
    ProviderSpec spec;
    spec.id = std::move(id);
    spec.name = std::move(name);
    spec.state = "ready";
    spec.source = std::move(source);
    return spec;
}

// The failure text of a read, or a text that says it succeeded, so that an unexpected success
// fails the comparison instead of the test binary.
template <typename Result> std::string failure_text(const Result& result) {
    return result ? std::string("(the read succeeded)") : result.error().message;
}

// The amounts of a snapshot as (label, value) pairs.
template <typename Snapshot>
std::vector<std::pair<std::string, double>> amount_values(const Snapshot& snapshot) {
    std::vector<std::pair<std::string, double>> values;
    for (const auto& amount : snapshot.amounts) {
        values.emplace_back(amount.label, amount.value);
    }
    return values;
}

} // namespace tessaline::testing
