#include "providers/refresh.h"

#include "providers/cursor/local_sign_in.h"
#include "providers/errors.h"

#include "providers/claude_test_support.h"
#include "providers/live_service_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessaline {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::claude_answer;
using testing::cursor_answer;
using testing::ScopedEnv;
using testing::TempDir;
using Json = nlohmann::json;

// Refreshes with a temporary HOME and without the providers' folder variables. Tests run one
// at a time and only their own thread reads the environment, so changing it here is safe.
class Refresh : public testing::LiveServiceTest {
protected:
    RefreshResult refresh(RefreshRequest request) {
        return refresh_core_provider(*service_, request);
    }

    TempDir home_;
    TempDir outside_;
    ScopedEnv home_env_{"HOME", home_.path().string()};
    ScopedEnv claude_env_{"CLAUDE_CONFIG_DIR", std::nullopt};
    ScopedEnv codex_env_{"CODEX_HOME", std::nullopt};
    ScopedEnv config_env_{"XDG_CONFIG_HOME", std::nullopt};
    fs::path home_real_ = fs::canonical(home_.path());
};

TEST_F(Refresh, ChoosesTheRoadAndWakesThePanelWhateverTheOutcome) {
    fs::create_directories(home_real_ / "work-claude/projects");
    fs::create_directories(outside_.path() / "projects");
    answer(CoreProvider::Claude, claude_answer(10));
    answer(CoreProvider::Cursor, cursor_answer(20));

    struct Case {
        const char* name;
        CoreProvider provider;
        std::optional<std::string> folder;
        bool claude_live;
        // The sign-in read's folder and default flag when one is expected, else none.
        std::optional<std::pair<fs::path, bool>> read_folder;
        // The failure text, or none for a reading.
        std::optional<std::string> failure;
    };
    const auto claude = CoreProvider::Claude;
    const auto cursor = CoreProvider::Cursor;
    const std::string outside = outside_.path().string();
    const std::string chosen = (home_real_ / "work-claude/.").string();
    const std::vector<Case> cases = {
        {"Claude without live reads checks no folder", claude, "/no/such/folder", false,
         std::nullopt, std::string(kClaudeLiveDisabledMessage)},
        {"Claude without live reads, default folder", claude, std::nullopt, false, std::nullopt,
         std::string(kClaudeLiveDisabledMessage)},
        {"live Claude, default folder", claude, std::nullopt, true,
         std::pair{home_real_ / ".claude", true}, std::nullopt},
        {"live Claude, chosen folder", claude, chosen, true,
         std::pair{home_real_ / "work-claude", false}, std::nullopt},
        {"live Claude, relative folder", claude, "work-claude", true, std::nullopt,
         "Choose an absolute local profile directory under your home folder."},
        {"live Claude, folder outside home", claude, outside, true, std::nullopt,
         "Choose a local profile directory inside your own home folder."},
        {"Cursor, default folder", cursor, std::nullopt, false,
         std::pair{home_real_ / ".config/Cursor", true}, std::nullopt},
        {"Cursor ignores the Claude flag", cursor, std::nullopt, true,
         std::pair{home_real_ / ".config/Cursor", true}, std::nullopt},
        {"Codex asks its CLI", CoreProvider::Codex, std::nullopt, false,
         std::pair{home_real_ / ".codex", false}, std::string(testing::kScriptedCodexFailure)},
        {"Codex, relative folder", CoreProvider::Codex, "codex", false, std::nullopt,
         "Choose an absolute local profile directory under your home folder."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        {
            std::lock_guard guard(sign_in_->mutex);
            sign_in_->calls.clear();
        }
        RefreshRequest request{.provider = row.provider};
        request.config_directory = row.folder;
        request.claude_live = row.claude_live;
        const auto result = refresh(request);
        if (row.failure) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().message, *row.failure);
            EXPECT_EQ(result.error().retry_at, std::nullopt);
            EXPECT_EQ(result.error().last_snapshot, std::nullopt);
        } else {
            ASSERT_TRUE(result.has_value()) << result.error().message;
            EXPECT_EQ(result->id, row.provider);
        }
        std::lock_guard guard(sign_in_->mutex);
        if (!row.read_folder) {
            EXPECT_TRUE(sign_in_->calls.empty());
            continue;
        }
        ASSERT_FALSE(sign_in_->calls.empty());
        EXPECT_EQ(sign_in_->calls.front().folder, row.read_folder->first);
        EXPECT_EQ(sign_in_->calls.front().default_profile, row.read_folder->second);
    }
    EXPECT_EQ(error_code_text(refresh({.provider = CoreProvider::Claude}).error().code),
              "unavailable");
}

TEST_F(Refresh, TokenModeReadsTheSavedTokenAndNoProfileFolder) {
    std::vector<CoreProvider> asked;
    service_->hooks.load_checked_account_token =
        [&](CoreProvider provider) -> std::expected<AccountToken, std::string> {
        asked.push_back(provider);
        return std::unexpected(std::string("No saved token. Add a connection in Connections."));
    };
    struct Case {
        CoreProvider provider;
        const char* message;
    };
    const Case cases[] = {
        {CoreProvider::Claude,
         "Claude subscription tokens are not supported. Its local history connection is "
         "optional."},
        {CoreProvider::Codex, "No saved token. Add a connection in Connections."},
        {CoreProvider::Cursor, "No saved token. Add a connection in Connections."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(core_provider_id(row.provider));
        RefreshRequest request{.provider = row.provider};
        request.config_directory = "relative";
        request.token_mode = true;
        request.claude_live = true;
        const auto result = refresh(request);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message, row.message);
    }
    EXPECT_EQ(asked, (std::vector<CoreProvider>{CoreProvider::Codex, CoreProvider::Cursor}));
    EXPECT_EQ(sign_in_->reads(), 0u);
    EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(Refresh, AFailedSignInIsReportedAsSuch) {
    sign_in_->token =
        std::unexpected(std::string("Sign in to Cursor on this device, then try again."));
    const auto result = refresh({.provider = CoreProvider::Cursor});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(error_code_text(result.error().code), "sign_in_required");
}

TEST_F(Refresh, ForcedRefreshAsksAgainButNotInsideACooldown) {
    answer(CoreProvider::Cursor, cursor_answer(20));
    const RefreshRequest forced{.provider = CoreProvider::Cursor, .force_refresh = true};
    ASSERT_TRUE(refresh({.provider = CoreProvider::Cursor}).has_value());
    ASSERT_TRUE(refresh({.provider = CoreProvider::Cursor}).has_value());
    EXPECT_EQ(server_.request_count(), 1u);
    clock_.advance(1ms);
    ASSERT_TRUE(refresh(forced).has_value());
    EXPECT_EQ(server_.request_count(), 2u);

    answer(CoreProvider::Cursor, 429, "", {{"Retry-After", "600"}});
    clock_.advance(1ms);
    auto limited = refresh(forced);
    ASSERT_FALSE(limited.has_value());
    EXPECT_EQ(error_code_text(limited.error().code), "rate_limited");
    EXPECT_EQ(server_.request_count(), 3u);
    // The reading from before the limit stands in, with the limit's end.
    ASSERT_TRUE(limited.error().last_snapshot.has_value());
    EXPECT_EQ(limited.error().last_snapshot->metrics.at(0).used_percent, 20.0);

    clock_.advance(10s);
    limited = refresh(forced);
    ASSERT_FALSE(limited.has_value());
    EXPECT_EQ(limited.error().message,
              "The provider is limiting requests. Tessaline will retry after 590 seconds.");
    EXPECT_EQ(server_.request_count(), 3u);
}

TEST_F(Refresh, CommandRepliesWithTheSnapshotOrTheErrorRecord) {
    answer(CoreProvider::Cursor, cursor_answer(20));
    const auto reply = refresh({.provider = CoreProvider::Cursor});
    ASSERT_TRUE(reply.has_value()) << reply.error().message;
    const Json snapshot = Json::parse(serialize_refresh_result(*reply));
    EXPECT_EQ(snapshot.at("id"), "cursor");
    EXPECT_EQ(snapshot.at("metrics").at(0).at("usedPercent"), 20.0);

    const auto rejection = refresh({.provider = CoreProvider::Claude});
    ASSERT_FALSE(rejection.has_value());
    EXPECT_EQ(provider_error_to_value(rejection.error()),
              (Json{{"code", "unavailable"},
                    {"kind", "other"},
                    {"message", kClaudeLiveDisabledMessage},
                    {"retryAt", nullptr},
                    {"lastSnapshot", nullptr}}));
}

// Cursor end to end with its real sign-in reader: the token comes from Cursor's own state
// database in the default profile folder.
TEST_F(Refresh, CursorReadsItsTokenFromTheStateDatabase) {
    const fs::path database = home_real_ / ".config/Cursor" / std::string(cursor_state_database);
    fs::create_directories(database.parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value "
                           "BLOB);"
                           "INSERT INTO ItemTable VALUES ('cursorAuth/accessToken', "
                           "'eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1c2VyLTEifQ.c2ln');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    service_->hooks.read_cursor_local_token = [](const fs::path& folder, bool default_profile) {
        // No secret store in this test: the database must be enough.
        return read_cursor_local_token(folder, default_profile, [](std::string_view) {
            return std::expected<std::string, std::string>(std::unexpected("no secret store"));
        });
    };
    answer(CoreProvider::Cursor, cursor_answer(64));

    const auto result = refresh({.provider = CoreProvider::Cursor});
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(result->metrics.at(0).used_percent, 64.0);
    EXPECT_EQ(server_.requests().at(0).header("authorization"),
              "Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1c2VyLTEifQ.c2ln");
}

} // namespace
} // namespace tessaline
