// Live Claude refreshes end to end with Claude Code's real sign-in readers: the credentials file
// and account file in a temporary home, and a fake Claude Code CLI for renewals.

#include "providers/claude/credentials.h"
#include "providers/claude/renewal.h"
#include "providers/fingerprints.h"
#include "providers/keys.h"
#include "providers/refresh.h"
#include "support/process.h"
#include "support/process_setup.h"

#include "providers/claude_test_support.h"
#include "providers/live_service_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tessaline {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::claude_answer;
using testing::credential_document;
using testing::kToken;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file_with_mode;

const fs::path kFakeClaude = TESSALINE_FAKE_BIN_DIR "/fake_claude";
constexpr std::string_view kRenewedToken = "sk-ant-oat01-renewed-by-fake-cli";
constexpr std::int64_t kFarFuture = 4'102'444'800'000; // 2100-01-01

class ClaudeLive : public testing::LiveServiceTest {
protected:
    ClaudeLive()
        : home_env_("HOME", (dir_.path() / "home").string()),
          tmp_env_("TMPDIR", (dir_.path() / "tmp").string()),
          config_env_("CLAUDE_CONFIG_DIR", std::nullopt) {
        prepare_process(); // SIGPIPE ignored, as in the application
        fs::create_directories(home() / ".claude");
        fs::create_directories(dir_.path() / "tmp");
        std::ofstream(home() / ".claude.json") << R"({"oauthAccount":{"accountUuid":"uuid-1"}})";
    }

    fs::path home() const { return dir_.path() / "home"; }
    fs::path credentials_file() const { return home() / ".claude/.credentials.json"; }
    fs::path record_file() const { return dir_.path() / "record.jsonl"; }

    // Claude Code's own readers, renewing through the fake CLI acting out `scenario`.
    void use_claude_code(const std::string& scenario) {
        std::vector<std::string> env = environment_snapshot();
        env_set(env, "HOME", home().string());
        env_set(env, "TMPDIR", (dir_.path() / "tmp").string());
        env_set(env, "FAKE_CLAUDE_RECORD", record_file().string());
        env_set(env, "FAKE_CLAUDE_SCENARIO", scenario);
        renewal_ = ClaudeRenewalContext{
            .credentials = {[](std::string_view,
                               SteadyInstant) -> std::expected<std::string, std::string> {
                                return std::unexpected(std::string("no item"));
                            },
                            &system_clock()},
            .find_cli = [](SteadyInstant) -> CliSearch { return kFakeClaude; },
            .clock = &clock_,
            .attempts = &attempts_,
            .groups = &groups_,
            .environment = std::move(env),
            .timing = {.wait_limit = 60s, .poll_interval = 50ms, .stop_grace = 60s},
        };
        service_->hooks.obtain_claude_credentials = [this](const fs::path& folder,
                                                           bool default_profile) {
            return obtain_claude_credentials(folder, default_profile, renewal_);
        };
        service_->hooks.read_claude_account_id = [](const fs::path& folder, bool default_profile) {
            return read_claude_account_id(folder, default_profile);
        };
    }

    RefreshResult refresh_live(bool forced = false) {
        return refresh_core_provider(
            *service_,
            {.provider = CoreProvider::Claude, .claude_live = true, .force_refresh = forced});
    }

    std::size_t cli_starts() const {
        if (!fs::exists(record_file())) {
            return 0;
        }
        std::size_t starts = 0;
        std::istringstream lines(testing::read_file(record_file()));
        for (std::string line; std::getline(lines, line);) {
            starts += nlohmann::json::parse(line).at("event") == "start" ? 1 : 0;
        }
        return starts;
    }

    std::size_t leftover_workspaces() const {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(dir_.path() / "tmp")) {
            count += entry.path().filename().string().starts_with("tessaline-claude-renew-");
        }
        return count;
    }

    TempDir dir_;
    ScopedEnv home_env_;
    ScopedEnv tmp_env_;
    ScopedEnv config_env_;
    RenewalAttempts attempts_;
    ChildProcessGroups groups_;
    ClaudeRenewalContext renewal_;
};

TEST_F(ClaudeLive, SignInFromTheCredentialsFile) {
    struct Case {
        const char* name;
        mode_t mode;
        int status;
        std::optional<std::string> failure;
        const char* code;
        std::size_t requests;
    };
    const Case cases[] = {
        {"private file", 0600, 200, std::nullopt, "", 1},
        {"file others may read", 0640, 200,
         "The Claude Code credential file is readable by other users. Restrict its permissions "
         "before enabling live usage.",
         "unavailable", 0},
        // A rejected token is the provider's verdict: the CLI renews only a sign-in whose own
        // expiry has passed.
        {"token the provider rejects", 0600, 401,
         "Your sign-in has expired. Sign in again using the provider app.", "sign_in_required", 1},
    };
    use_claude_code("renew");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        write_file_with_mode(credentials_file(), credential_document(kFarFuture), row.mode);
        answer(CoreProvider::Claude, row.status, claude_answer(25).dump());
        const std::size_t before = server_.request_count();
        clock_.advance(60s);

        const auto result = refresh_live();
        EXPECT_EQ(server_.request_count(), before + row.requests);
        EXPECT_EQ(cli_starts(), 0u);
        if (row.failure) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().message, *row.failure);
            EXPECT_EQ(error_code_text(result.error().code), row.code);
            continue;
        }
        ASSERT_TRUE(result.has_value()) << result.error().message;
        EXPECT_EQ(result->plan, "Pro");
        EXPECT_EQ(result->metrics.at(0).used_percent, 25.0);
        EXPECT_EQ(server_.requests().back().header("authorization"),
                  "Bearer " + std::string(kToken));
        // Kept for the Claude account, not for the token.
        const auto saved = load_snapshots(snapshots_file(), clock_);
        const auto key = build_provider_key(CoreProvider::Claude, home() / ".claude");
        EXPECT_EQ(saved.entries.at(key).fingerprint,
                  fingerprint_digest(fingerprint_labeled_value("claude-account", "uuid-1")));
    }
}

TEST_F(ClaudeLive, ExpiredSignInIsRenewedOnceThenRead) {
    write_file_with_mode(credentials_file(), credential_document(1'000), 0600);
    use_claude_code("renew");
    answer(CoreProvider::Claude, claude_answer(30));

    const auto result = refresh_live();
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(cli_starts(), 1u);
    ASSERT_EQ(server_.request_count(), 1u);
    EXPECT_EQ(server_.requests().at(0).header("authorization"),
              "Bearer " + std::string(kRenewedToken));
    EXPECT_EQ(groups_.size(), 0u);
    EXPECT_EQ(leftover_workspaces(), 0u);
}

TEST_F(ClaudeLive, CliThatCannotRenewIsNotStartedAgainWithinItsBackOff) {
    write_file_with_mode(credentials_file(), credential_document(1'000), 0600);
    use_claude_code("exit"); // quits at once, as a CLI that refuses its arguments
    answer(CoreProvider::Claude, claude_answer(30));

    auto result = refresh_live();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message,
              "Claude Code could not renew usage access yet. Tessaline will retry automatically.");
    EXPECT_EQ(cli_starts(), 1u);

    clock_.advance(30s);
    result = refresh_live(true);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message,
              "Claude Code could not renew usage access yet. Tessaline will retry automatically.");
    EXPECT_EQ(cli_starts(), 1u);
    EXPECT_EQ(server_.request_count(), 0u);
    EXPECT_EQ(leftover_workspaces(), 0u);
}

} // namespace
} // namespace tessaline
