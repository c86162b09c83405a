// Device history of Xal, Zcode, Pi and Muse, read through the local dispatch from files and
// real SQLite databases that the tests write into a temporary home folder.

#include "additional/additional_test_support.h"
#include "additional/local/history_readers.h"
#include "additional/local/local_reads.h"
#include "additional/local_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fmt/core.h>

namespace tessaline {
namespace {

using testing::amount_values;
using testing::file_state;
using testing::kDayMs;
using testing::kMinuteMs;
using testing::ScopedEnv;
using testing::TestDatabase;
using testing::use_time_zone;
using testing::write_lines;
namespace fs = std::filesystem;

// Compared word for word with the notice of a reading in which no record was skipped, so a change
// to the reader's wording has to be repeated here.
constexpr std::string_view kDeviceNotice =
    "Recorded on this device in the local time zone. This is not an account quota, invoice or "
    "subscription status.";
constexpr std::string_view kPartialNotice =
    "Partial device history: some records could not be read. No account quota or billing status "
    "is inferred.";
// A partial Muse reading does not switch to kPartialNotice. It keeps this text and puts "Partial
// history. " in front of it, as MuseReadsEventsAndTheirBatches checks.
constexpr std::string_view kMuseNotice =
    "Muse device history: reported total_tokens when available, otherwise recorded input_tokens "
    "+ output_tokens only. Cache and reasoning fields are never added separately. This is not a "
    "subscription quota or bill.";

// Tests write history files below home() and then call read(), which goes through the same
// dispatch for all four tools. Record times are taken relative to now(), so a record's age is what
// decides whether it falls within the last 30 days.
class LocalHistoryTest : public testing::AdditionalServiceTest {
protected:
    // Amounts are grouped by local calendar day, so the zone is fixed here. Otherwise the
    // machine's own zone would decide where "Today" begins.
    void SetUp() override { use_time_zone("UTC"); }

    // Calling the dispatch instead of one reader's function also tests how an id leads to its
    // reader, including the error for an id that has none.
    AdditionalResult read(std::string id, std::string name = "Tool") {
        return read_local_or_cli_usage(
            service(), testing::reader_spec(std::move(id), std::move(name), "local"));
    }

    std::int64_t now() const { return clock_.now_ms(); }
    fs::path home() const { return dir_.path() / "home"; }

    // Both cache counts are zero, so a line counts as input plus output: 80 and 20 give 100.
    // Version 2 is the format that the tests expect to be read; version 3 serves as an unsupported
    // one.
    nlohmann::json xal_line(std::string id, std::int64_t t, std::uint64_t input,
                            std::uint64_t output, int version = 2) const {
        return {{"type", "provider_usage"},
                {"version", version},
                {"id", std::move(id)},
                {"timestamp", format_rfc3339_ms(t)},
                {"usage",
                 {{"totalInputTokens", input},
                  {"outputTokens", output},
                  {"cacheReadInputTokens", 0},
                  {"cacheWriteInputTokens", 0}}}};
    }

    // The value is built from dir_, which comes from the base class and therefore exists before
    // these members are initialised.
    ScopedEnv home_env_{"HOME", (dir_.path() / "home").string()};
    // This variable and the three below are cleared, so that settings of the person running the
    // tests cannot lead a reader away from the temporary home folder. A test that needs one sets
    // it again in its own scope.
    ScopedEnv xal_env_{"XAL_HOME", std::nullopt};
    ScopedEnv zcode_env_{"ZCODE_HOME", std::nullopt};
    ScopedEnv pi_env_{"PI_CODING_AGENT_DIR", std::nullopt};
    ScopedEnv data_env_{"XDG_DATA_HOME", std::nullopt};
};

using Rows = std::vector<std::pair<std::string, double>>;

TEST_F(LocalHistoryTest, XalKeepsTheLargerCountOfARepeatedRecord) {
    const std::int64_t t = now() - kMinuteMs;
    // The two r1 records count 80 + 20 = 100 and 90 + 30 = 120. The larger one stands for both, so
    // the amount is 120 and not the sum of 220. The session_start line adds nothing and does not
    // make the history partial.
    write_lines(home() / ".xal/usage/a.jsonl",
                {xal_line("r1", t, 80, 20), xal_line("r1", t, 90, 30),
                 nlohmann::json{{"type", "session_start"}}});
    auto result = read("xal", "Xal");
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(amount_values(*result),
              (Rows{{"Today", 120}, {"Yesterday", 0}, {"Last 30 days", 120}}));
    EXPECT_EQ(result->notice, kDeviceNotice);
    EXPECT_FALSE(result->warning);
    EXPECT_FALSE(result->cached);
    EXPECT_TRUE(result->metrics.empty());
    EXPECT_EQ(result->fetched_at, now());
}

TEST_F(LocalHistoryTest, XalLinesOutsideTheFormatMarkThePartialHistory) {
    const std::int64_t t = now() - kMinuteMs;
    // The input total must cover both cache parts. Here 6 + 5 = 11 exceeds the input of 10,
    // although either part alone would fit, so the check has to add them up.
    auto cache_over_input = xal_line("r3", t, 10, 1);
    cache_over_input["usage"]["cacheReadInputTokens"] = 6;
    cache_over_input["usage"]["cacheWriteInputTokens"] = 5;
    for (const auto& bad : {xal_line("r2", t, 10, 1, 3), cache_over_input}) {
        SCOPED_TRACE(bad.dump());
        // A readable record of 40 + 2 = 42 tokens stands beside the bad line. The reading must
        // succeed with exactly that amount, and only the warning and the notice tell of the loss.
        write_lines(home() / ".xal/usage/a.jsonl", {xal_line("r1", t, 40, 2), bad});
        auto result = read("xal");
        ASSERT_TRUE(result) << result.error().message;
        EXPECT_TRUE(result->warning);
        EXPECT_EQ(result->notice, kPartialNotice);
        // Amounts come in the order Today, Yesterday, Last 30 days, so index 2 is the widest
        // window and index 0 is today.
        EXPECT_EQ(result->amounts[2].value, 42);
    }
}

TEST_F(LocalHistoryTest, HistoryFolderComesFromItsVariable) {
    // The variable takes the place of the .xal folder itself, so usage/ follows directly below it.
    // The record counts 3 + 4 = 7.
    write_lines(dir_.path() / "elsewhere/usage/a.jsonl", {xal_line("r", now() - 1, 3, 4)});
    ScopedEnv xal("XAL_HOME", (dir_.path() / "elsewhere").string());
    auto result = read("xal");
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->amounts[0].value, 7);
}

TEST_F(LocalHistoryTest, OnlyOldRecordsGiveZerosButNoRecordsFail) {
    // The record is valid but 40 days old, outside the widest window. Having understood a record
    // is what allows the reader to report zeros.
    write_lines(home() / ".xal/usage/a.jsonl", {xal_line("old", now() - 40 * kDayMs, 5, 5)});
    auto old = read("xal");
    ASSERT_TRUE(old) << old.error().message;
    EXPECT_EQ(amount_values(*old), (Rows{{"Today", 0}, {"Yesterday", 0}, {"Last 30 days", 0}}));

    // This replaces the old record, leaving a file in which no usage record is found. Zeros would
    // now claim something that nobody recorded, so the reading has to be an error.
    write_lines(home() / ".xal/usage/a.jsonl", {nlohmann::json{{"type", "other"}}});
    EXPECT_EQ(read("xal").error().message,
              "Local usage records could not be interpreted. No zero usage has been inferred.");
    EXPECT_EQ(read("xal").error().code, ErrorCode::Unavailable);
}

TEST_F(LocalHistoryTest, UnknownLocalProviderHasNoReader) {
    EXPECT_EQ(read("notepad").error().message, "This local provider has no usage reader.");
}

// Databases are created with the five columns the tests need in the folder where the reader looks.
// Rows are written through a connection of the test's own, which is normally closed before the
// reading starts.
class ZcodeTest : public LocalHistoryTest {
protected:
    fs::path database(const std::string& name) const { return home() / ".zcode/cli/db" / name; }

    // SQLite column types are only a preference: a text such as 'x' stays a text in an INTEGER
    // column. InvalidRowsMarkPartial relies on that to store a count that is no number.
    static void create_table(TestDatabase& db) {
        db.exec("CREATE TABLE model_usage(started_at INTEGER, input_tokens INTEGER, output_tokens "
                "INTEGER, cache_read_input_tokens INTEGER, cache_creation_input_tokens INTEGER)");
    }

    static void insert(TestDatabase& db, std::int64_t t, std::int64_t input, std::int64_t output) {
        db.exec(fmt::format("INSERT INTO model_usage VALUES({}, {}, {}, 0, 0)", t, input, output));
    }
};

TEST_F(ZcodeTest, RowOfAMinuteAgoCountsTodayAndLeavesTheDatabaseUntouched) {
    {
        // The inner scope closes this connection before the reading, so that neither a lock nor a
        // file of the test itself affects the comparison below.
        TestDatabase db(database("usage.sqlite"));
        create_table(db);
        insert(db, now() - kMinuteMs, 100, 50);
        // At 40 days old this row lies outside every reported window; its 1,000 tokens would stand
        // out if the time limit failed.
        insert(db, now() - 40 * kDayMs, 1'000, 0);
    }
    // The file time is moved a day back, because a write by the reader would bring it to the
    // present and so show up in the comparison.
    testing::set_mtime_ms(database("usage.sqlite"), now() - kDayMs);
    const auto before = file_state(database("usage.sqlite"));
    auto result = read("zcode", "Zcode");
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(amount_values(*result),
              (Rows{{"Today", 150}, {"Yesterday", 0}, {"Last 30 days", 150}}));
    EXPECT_FALSE(result->warning);
    EXPECT_EQ(file_state(database("usage.sqlite")), before);
    // SQLite creates this journal for a write transaction in its default mode, so its presence
    // would betray a write.
    EXPECT_FALSE(fs::exists(database("usage.sqlite-journal")));
}

// Zcode keeps its databases in write-ahead-log mode; reading one that Zcode has closed adds no
// file beside it.
TEST_F(ZcodeTest, ClosedWriteAheadLogDatabaseIsReadWithoutAddingFilesBesideIt) {
    {
        TestDatabase db(database("usage.sqlite"));
        // The journal mode is stored in the database file, so it still applies when the reader
        // opens the file later.
        db.exec("PRAGMA journal_mode=WAL");
        create_table(db);
        insert(db, now() - kMinuteMs, 100, 50);
    }
    const fs::path folder = database("usage.sqlite").parent_path();
    // Closing the last connection folds the log into the database and removes the -wal and -shm
    // files. This checks that starting point, without which the comparison after the reading would
    // prove nothing.
    ASSERT_EQ(testing::file_names_in(folder), std::vector<std::string>{"usage.sqlite"});
    const auto before = file_state(database("usage.sqlite"));
    auto result = read("zcode");
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->amounts[2].value, 150);
    EXPECT_FALSE(result->warning);
    EXPECT_EQ(testing::file_names_in(folder), std::vector<std::string>{"usage.sqlite"});
    EXPECT_EQ(file_state(database("usage.sqlite")), before);
}

TEST_F(ZcodeTest, DatabaseWithoutTheTableFails) {
    {
        TestDatabase db(database("usage.sqlite"));
        db.exec("CREATE TABLE something_else(x INTEGER)");
    }
    EXPECT_EQ(read("zcode").error().message,
              "The local Zcode databases could not be read or have an unsupported usage schema.");
}

TEST_F(ZcodeTest, InvalidRowsMarkPartial) {
    {
        TestDatabase db(database("usage.sqlite"));
        create_table(db);
        insert(db, now() - kMinuteMs, 100, 50);
        insert(db, now() - kMinuteMs, -1, 50);
        // The cache parts again exceed the input together, 6 + 5 = 11 against 10. This row, the
        // negative one above and the text one below must all be left out, so that 100 + 50 = 150
        // remains.
        db.exec(fmt::format("INSERT INTO model_usage VALUES({}, 10, 1, 6, 5)", now() - 1));
        db.exec(fmt::format("INSERT INTO model_usage VALUES({}, 'x', 1, 0, 0)", now() - 1));
    }
    auto result = read("zcode");
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_TRUE(result->warning);
    EXPECT_EQ(result->amounts[2].value, 150);
}

TEST_F(ZcodeTest, WriteLockedDatabaseIsWaitedForThenSkipped) {
    {
        TestDatabase db(database("a.sqlite"));
        create_table(db);
        insert(db, now() - kMinuteMs, 100, 50);
        TestDatabase other(database("b.sqlite"));
        create_table(other);
        insert(other, now() - kMinuteMs, 1, 1);
    }
    TestDatabase writer(database("a.sqlite"));
    // In the default journal mode an exclusive transaction keeps other connections from reading as
    // well, so the reader cannot get at a.sqlite until the rollback.
    writer.exec("BEGIN EXCLUSIVE");
    const auto started = std::chrono::steady_clock::now();
    auto result = read("zcode");
    const auto waited = std::chrono::steady_clock::now() - started;
    writer.exec("ROLLBACK");
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_TRUE(result->warning);
    EXPECT_EQ(result->notice, kPartialNotice);
    EXPECT_EQ(result->amounts[2].value, 2) << "only the unlocked database is counted";
    // The sum of 2 would also come out if the reader gave up on the locked file at once. Only the
    // elapsed time shows that it waited first.
    EXPECT_GE(waited, std::chrono::milliseconds(450)) << "the busy timeout is waited out";
}

TEST_F(ZcodeTest, RowBudgetIsSharedAcrossDatabases) {
    {
        TestDatabase db(database("a.sqlite"));
        create_table(db);
        // A single transaction spares SQLite a commit for each of the 100,001 inserts, which would
        // make the test very slow.
        db.exec("BEGIN");
        // One row more than the budget of 100,000, each worth one token, so the amount equals the
        // number of rows read. The times reach back only about 100 seconds further, well inside
        // the 30 days.
        for (int i = 0; i < 100'001; ++i) {
            insert(db, now() - kMinuteMs - i, 1, 0);
        }
        db.exec("COMMIT");
        TestDatabase second(database("b.sqlite"));
        create_table(second);
        // With a budget per database this row would be read too and the amount would be 101,000.
        // The expected 100,000 shows that a.sqlite has used up the budget for both.
        insert(second, now() - kMinuteMs, 1'000, 0);
    }
    auto result = read("zcode");
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_TRUE(result->warning);
    EXPECT_EQ(result->amounts[2].value, 100'000);
}

TEST_F(LocalHistoryTest, PiCountsEachIdAtEachTimeOnce) {
    const std::int64_t t = now() - kMinuteMs;
    // The id is the same in every record made here, so two of them differ in identity only by
    // their time.
    const auto assistant = [&](std::int64_t time, nlohmann::json usage) {
        return nlohmann::json{
            {"type", "message"},
            {"id", "m1"},
            {"message", {{"role", "assistant"}, {"timestamp", time}, {"usage", usage}}}};
    };
    // The repeated record at t counts once with 30 and the one at t - 1 adds 12, giving 42. The
    // input of 20 is already part of its total. A null usage and the user's message add nothing
    // and leave the history complete.
    write_lines(home() / ".pi/agent/sessions/project/s.jsonl",
                {assistant(t, {{"totalTokens", 30}, {"input", 20}}),
                 assistant(t, {{"totalTokens", 30}}),
                 assistant(t - 1, {{"totalTokens", 12}}),
                 assistant(t, nullptr),
                 {{"type", "message"},
                  {"id", "u"},
                  {"message", {{"role", "user"}, {"usage", {{"totalTokens", 99}}}}}}});
    auto clean = read("pi");
    ASSERT_TRUE(clean) << clean.error().message;
    EXPECT_EQ(clean->amounts[2].value, 42);
    EXPECT_FALSE(clean->warning);

    // The first file stays in place, so its 42 remains. Of the new records, one has no total and
    // the other claims 11 output tokens out of a total of 10; they add nothing and the reading
    // becomes partial.
    write_lines(
        home() / ".pi/agent/sessions/s.jsonl",
        {assistant(t, {{"input", 3}}), assistant(t - 5, {{"totalTokens", 10}, {"output", 11}})});
    auto partial = read("pi");
    ASSERT_TRUE(partial) << partial.error().message;
    EXPECT_TRUE(partial->warning);
    EXPECT_EQ(partial->amounts[2].value, 42);
}

// The time is in microseconds, unlike the other tools' records, so callers multiply the test
// clock's milliseconds by 1,000.
nlohmann::json muse_event(std::int64_t recorded_at_us, std::uint64_t sequence,
                          nlohmann::json usage) {
    return {
        {"payload_type", "runtime.session"},
        {"recorded_at", recorded_at_us},
        {"sequence", sequence},
        {"payload", {{"event", {{"type", "model_completed"}, {"model", "m"}, {"usage", usage}}}}}};
}

TEST_F(LocalHistoryTest, MuseReadsEventsAndTheirBatches) {
    const std::int64_t us = (now() - kMinuteMs) * 1000 + 456;
    nlohmann::json batch = {{"children", nlohmann::json::array()}};
    // A batch carries its events as JSON texts, hence the dump() on each child. Sequences run from
    // 100 to 227, clear of the single events' 1 and 2, so that no two events look alike.
    for (int i = 0; i < 128; ++i) {
        batch["children"].push_back(
            {{"record_json",
              muse_event(us, 100 + i, {{"input_tokens", 1}, {"output_tokens", 0}}).dump()}});
    }
    fs::path data = dir_.path() / "data";
    ScopedEnv xdg("XDG_DATA_HOME", data.string());
    write_lines(
        data / "muse/sessions/a.jsonl",
        {muse_event(us, 1, {{"input_tokens", 10}, {"output_tokens", 5}}),
         muse_event(us, 2, {{"input_tokens", 1}, {"output_tokens", 1}, {"total_tokens", 9}}),
         batch});
    auto result = read("muse", "Muse");
    ASSERT_TRUE(result) << result.error().message;
    // The first event has no total and counts 10 + 5 = 15. The second reports a total of 9, which
    // wins over its 1 + 1. The batch adds 128 events of one token, for 152 in all.
    EXPECT_EQ(result->amounts[0].value, 15 + 9 + 128);
    EXPECT_EQ(result->notice, kMuseNotice);
    EXPECT_FALSE(result->warning);

    // A 129th child makes the whole batch drop out, not just the surplus: the amount falls to 15
    // instead of 143. The second event is refused as well, since 5 + 5 = 10 exceeds its total of
    // 9.
    batch["children"].push_back(batch["children"][0]);
    write_lines(
        data / "muse/sessions/a.jsonl",
        {muse_event(us, 1, {{"input_tokens", 10}, {"output_tokens", 5}}),
         muse_event(us, 2, {{"input_tokens", 5}, {"output_tokens", 5}, {"total_tokens", 9}}),
         batch});
    auto partial = read("muse", "Muse");
    ASSERT_TRUE(partial) << partial.error().message;
    EXPECT_EQ(partial->amounts[0].value, 15);
    EXPECT_TRUE(partial->warning);
    EXPECT_EQ(partial->notice, "Partial history. " + std::string(kMuseNotice));
}

TEST(MuseLines, RecordTimeIsMicrosecondsTruncated) {
    auto records = parse_muse_line(
        muse_event(1'700'000'000'123'456, 7, {{"input_tokens", 1}, {"output_tokens", 2}}));
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ((*records)[0].timestamp, 1'700'000'000'123);
    EXPECT_EQ((*records)[0].tokens, 3u);
    // The id hashes the full microseconds, the sequence and the model, joined by zero bytes, so
    // events within one millisecond stay distinct. The length of 20 (16 + 1 + 1 + 1 + 1) is given
    // because the text would otherwise end at its first zero byte. The literal is split because
    // "\07" would be read as a single octal escape.
    EXPECT_EQ((*records)[0].id, sha256_hex(std::string("1700000000123456\0"
                                                       "7\0m",
                                                       20)));
}

TEST_F(LocalHistoryTest, MuseIgnoresARelativeDataFolderVariable) {
    const std::int64_t us = (now() - kMinuteMs) * 1000;
    write_lines(home() / ".local/share/muse/sessions/a.jsonl",
                {muse_event(us, 1, {{"input_tokens", 4}, {"output_tokens", 0}})});
    // The XDG rules accept only absolute paths. An empty or relative value must therefore act like
    // an unset one and lead to .local/share below the home folder, where the 4 tokens are.
    for (const char* value : {"", "relative/data"}) {
        SCOPED_TRACE(value);
        ScopedEnv xdg("XDG_DATA_HOME", value);
        auto result = read("muse");
        ASSERT_TRUE(result) << result.error().message;
        EXPECT_EQ(result->amounts[0].value, 4);
    }
}

} // namespace
} // namespace tessaline
