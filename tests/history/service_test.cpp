/*
 * Exercises the usage history reply end to end: a fixture writes one Claude log record into a
 * temporary home, asks read_usage_history for a window and checks the JSON text that comes back.
 * The service is built on first use with a resolver that counts its calls, and every read carries
 * a callback that counts wakes, so tests can tell which steps ran. Two hand-driven clocks decide
 * when a cached reply expires and show whether a new scan took place. The last tests leave the
 * fixture aside and check how the extract folder is created and where it lives.
 */
#include "history/service.h"

#include "fixtures/fake_clock.h"
#include "fixtures/temp_dir.h"
#include "history_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

namespace tessaline {
namespace {

using testing::claude_line;
using testing::kHourMs;
using testing::kNowMs;

// Every reading of the UTC clock moves it on by a millisecond, so two scans never share a
// "scannedAt" and equal replies prove that one scan answered both.
class TickingClock final : public Clock {
public:
    std::int64_t now_ms() const override { return kNowMs + ticks_++; }
    // Moves only through advance(), unlike the UTC reading, so cache age is under the test's
    // control however many scans have run.
    Instant now_instant() const override {
        return Instant{} + std::chrono::hours(1) + std::chrono::milliseconds(offset_.load());
    }
    void advance(std::chrono::milliseconds by) { offset_ += by.count(); }

private:
    // Mutable because now_ms() is const, and atomic because the simultaneous-calls test reads the
    // clock from several threads.
    mutable std::atomic<std::int64_t> ticks_{0};
    std::atomic<std::int64_t> offset_{0};
};

class HistoryCommand : public testing::UtcTest {
protected:
    // The file's modification time is set to the record's own time, an hour before the fake now;
    // otherwise it would carry the real time of the test run.
    void SetUp() override {
        testing::UtcTest::SetUp();
        testing::write_file(profile() / "projects" / "p" / "a.jsonl",
                            claude_line("m1", "claude-sonnet-4-5", kNowMs - kHourMs, {1'000, 10}));
        testing::set_mtime(profile() / "projects" / "p" / "a.jsonl", kNowMs - kHourMs);
    }

    std::filesystem::path profile() const { return temp_.path() / "home" / ".claude"; }

    // The first call builds the service without a lock, so a test that starts threads must call
    // this beforehand. The service uses clock_ and the resolver captures this; service_ is
    // declared after temp_ and clock_ and is therefore destroyed before them.
    HistoryService& service() {
        if (!service_) {
            ProfileResolver resolver = [this](CoreProvider provider,
                                              std::optional<std::string_view> folder)
                -> std::expected<std::filesystem::path, std::string> {
                // Counted ahead of every branch, refusals included, so zero means the resolver was
                // never asked.
                ++resolved_;
                if (folder) {
                    // A marker word that makes the resolver fail; any other folder is returned as
                    // given, whether or not it exists.
                    if (*folder == "refused") {
                        return std::unexpected(std::string(
                            "Choose an absolute local profile directory under your home folder."));
                    }
                    return std::filesystem::path(*folder);
                }
                return provider == CoreProvider::Claude ? profile()
                                                        : temp_.path() / "home" / ".codex";
            };
            service_ = std::make_unique<HistoryService>(
                prepare_extract_folder(temp_.path() / "cache"), resolver, clock_);
        }
        return *service_;
    }

    std::expected<std::string, std::string> read(CoreProvider provider,
                                                 std::optional<std::uint32_t> days = std::nullopt,
                                                 std::optional<std::string> folder = std::nullopt) {
        return read_usage_history(service(), provider, std::move(folder), days,
                                  [this] { ++wakes_; });
    }

    // A failed reply records a test failure and parses as JSON null, so the helper itself does not
    // throw on it.
    static nlohmann::json json(const std::expected<std::string, std::string>& reply) {
        EXPECT_TRUE(reply) << reply.error();
        return nlohmann::json::parse(reply.value_or("null"));
    }

    testing::TempDir temp_;
    TickingClock clock_;
    std::unique_ptr<HistoryService> service_;
    std::atomic<int> wakes_{0};
    std::atomic<int> resolved_{0};
};

TEST_F(HistoryCommand, AnswersThirtyDaysByDefaultAndWakesThePanel) {
    const auto reply = json(read(CoreProvider::Claude));
    EXPECT_EQ(reply["periodDays"], 30);
    EXPECT_EQ(reply["days"].size(), 30U);
    EXPECT_EQ(reply["recordCount"], 1);
    EXPECT_EQ(wakes_, 1);
}

TEST_F(HistoryCommand, RefusesOtherWindowsAndStillWakesThePanel) {
    for (const std::uint32_t days : {0U, 7U, 31U, 366U}) {
        // The window is checked before the profile is resolved: four refusals give four wakes and
        // no resolver call.
        EXPECT_EQ(read(CoreProvider::Claude, days),
                  std::unexpected(std::string("Choose a 30, 90, or 365 day history window.")));
    }
    EXPECT_EQ(wakes_, 4);
    EXPECT_EQ(resolved_, 0);
    for (const std::uint32_t days : {30U, 90U, 365U}) {
        EXPECT_EQ(json(read(CoreProvider::Claude, days))["days"].size(), days);
    }
}

TEST_F(HistoryCommand, PassesTheProfileRefusalOnUnchanged) {
    EXPECT_EQ(read(CoreProvider::Codex, 30, "refused"),
              std::unexpected(std::string(
                  "Choose an absolute local profile directory under your home folder.")));
    EXPECT_EQ(wakes_, 1);
}

TEST_F(HistoryCommand, CursorHasNoLogsAndAnEmptyHistory) {
    const auto reply = json(read(CoreProvider::Cursor, 90));
    EXPECT_EQ(resolved_, 0);
    EXPECT_FALSE(reply["available"]);
    EXPECT_FALSE(reply["partial"]);
    EXPECT_EQ(reply["days"].size(), 90U);
    EXPECT_TRUE(reply["coverageStart"].is_null());
    EXPECT_TRUE(reply["models"].empty());
    for (const auto& day : reply["days"]) {
        // Days without data carry a null cost, not zero.
        EXPECT_TRUE(day["estimatedCostUsd"].is_null());
    }
}

TEST_F(HistoryCommand, WritesTheReplyInItsFixedForm) {
    const auto reply = read(CoreProvider::Claude);
    ASSERT_TRUE(reply);
    // Compared as raw text because parsing would lose the key order. The prefix stops before the
    // value of scannedAt, which depends on how often the clock was read.
    EXPECT_TRUE(reply->starts_with(
        R"({"rateTableDate":"2026-11-30","periodDays":30,"available":true,"partial":false,"recordCount":1,"scannedAt":)"))
        << *reply;
    // Thirty days counting today: 17 to 31 May is 15 days and 1 to 15 June another 15.
    EXPECT_NE(
        reply->find(
            R"("today":"2026-06-15","coverageStart":"2026-06-15","days":[{"date":"2026-05-17","inputTokens":0,)"),
        std::string::npos);
    EXPECT_TRUE(reply->ends_with(
        R"({"date":"2026-06-15","inputTokens":1000,"cachedInputTokens":0,"cacheWriteTokens":0,"outputTokens":10,"totalTokens":1010,"unpricedTokens":0,"estimatedCostUsd":0.00315}],"models":[{"name":"claude-sonnet-4-5","totalTokens":1010}]})"))
        << *reply;
}

TEST_F(HistoryCommand, AnswersRepeatsFromItsCacheForSixtySeconds) {
    const auto first = read(CoreProvider::Claude);
    // An omitted window and an explicit 30 share one cache entry.
    EXPECT_EQ(read(CoreProvider::Claude, 30), first);
    const auto longer = read(CoreProvider::Claude, 90);
    EXPECT_NE(json(longer)["scannedAt"], json(first)["scannedAt"]) << "another window scans";
    clock_.advance(std::chrono::seconds(59));
    EXPECT_EQ(read(CoreProvider::Claude), first);
    // Now 61 seconds after the first scan but only 2 after the last hit, so a hit does not extend
    // an entry's life.
    clock_.advance(std::chrono::seconds(2));
    EXPECT_NE(read(CoreProvider::Claude), first);
}

TEST_F(HistoryCommand, ASeventeenthKeyEmptiesTheReplyCacheFirst) {
    const auto first = read(CoreProvider::Claude);
    // The default profile plus these 15 folders makes 16 keys. The folders are never created, yet
    // each read must succeed.
    for (int i = 0; i < 15; ++i) {
        const auto folder = temp_.path() / fmt::format("profile{}", i);
        ASSERT_TRUE(read(CoreProvider::Claude, 30, folder.string()));
    }
    EXPECT_EQ(read(CoreProvider::Claude), first) << "sixteen entries still fit";
    ASSERT_TRUE(read(CoreProvider::Claude, 30, (temp_.path() / "one-more").string()));
    // No time has passed on the expiry clock, so only the emptied cache can explain a new
    // scannedAt.
    EXPECT_NE(read(CoreProvider::Claude), first);
}

TEST_F(HistoryCommand, SimultaneousCallsForOneProfileShareOneScan) {
    // Built here, before any thread starts, because the lazy construction is not guarded.
    service();
    // Sized up front so each thread writes its own element and no reference is invalidated by
    // growth.
    std::vector<std::expected<std::string, std::string>> replies(8);
    std::vector<std::thread> callers;
    for (auto& reply : replies) {
        callers.emplace_back([&] { reply = read(CoreProvider::Claude); });
    }
    for (auto& caller : callers) {
        caller.join();
    }
    for (const auto& reply : replies) {
        EXPECT_EQ(reply, replies.front());
    }
    // Sharing a scan does not merge the wakes: eight callers, eight callbacks.
    EXPECT_EQ(wakes_, 8);
}

TEST(ExtractFolder, IsCreatedOwnerOnlyAndNeverThroughALink) {
    testing::CommonUmask umask;
    testing::TempDir temp;
    const auto folder = temp.path() / "cache" / "app" / "history-extract-v1";
    EXPECT_EQ(prepare_extract_folder(folder), folder);
    // The missing parents too.
    for (const auto& made : {folder, folder.parent_path(), folder.parent_path().parent_path()}) {
        EXPECT_EQ(testing::permission_bits(made), 0700U) << made;
    }

    const auto link = temp.path() / "link";
    // The link points at the folder accepted above, so the refusal comes from the link itself and
    // not from its target.
    std::filesystem::create_directory_symlink(folder, link);
    EXPECT_EQ(prepare_extract_folder(link), std::nullopt);
    testing::write_file(temp.path() / "file", "");
    EXPECT_EQ(prepare_extract_folder(temp.path() / "file"), std::nullopt);
}

TEST(ExtractFolder, LivesInTheApplicationsCacheFolder) {
    testing::TempDir temp;
    ::setenv("XDG_CACHE_HOME", temp.path().c_str(), 1);
    EXPECT_EQ(history_extract_folder(),
              temp.path() / "app.tessaline.desktop" / "history-extract-v1");
    // The empty resolver is enough because this test reads no history.
    const auto service = new_history_service({});
    EXPECT_EQ(service->extracts()->folder,
              temp.path() / "app.tessaline.desktop" / "history-extract-v1");
}

} // namespace
} // namespace tessaline
