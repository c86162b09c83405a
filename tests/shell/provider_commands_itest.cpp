// The provider and history commands end to end through tessaline-dispatch, with the services the
// application builds: Claude Code's real sign-in readers in a temporary home, an https loopback
// server as Claude's usage host, and the profile folders and logs of that home.

#include "fixtures/dispatch_driver.h"
#include "fixtures/hung_file.h"
#include "fixtures/loopback_server.h"
#include "fixtures/temp_dir.h"
#include "history/history_test_support.h"
#include "support/json.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tessaline {
namespace {

namespace fs = std::filesystem;
using testing::DispatchDriver;
using testing::kUsageWakeLine;
using testing::LoopbackServer;
using testing::rejection;
using testing::request;
using testing::resolution;
using testing::TempDir;

constexpr std::string_view kAccessToken = "sk-ant-oat01-driver-test-token";

void write_private_file(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    ::chmod(path.c_str(), 0600);
}

// A home folder with a signed-in Claude Code, and the driver running in it.
class ProviderCommands : public ::testing::Test {
protected:
    ProviderCommands() : server_(LoopbackServer::Scheme::https) {
        fs::create_directories(home());
        fs::create_directories(dir_.path() / "tmp");
        const nlohmann::json credentials = {{"claudeAiOauth",
                                             {{"accessToken", kAccessToken},
                                              {"refreshToken", "sk-ant-ort01-refresh"},
                                              {"expiresAt", 4'102'444'800'000}, // 2100
                                              {"scopes", {"user:inference", "user:profile"}},
                                              {"subscriptionType", "max"}}}};
        write_private_file(home() / ".claude/.credentials.json", credentials.dump());
        write_private_file(home() / ".claude.json",
                           R"({"oauthAccount":{"accountUuid":"uuid-driver"}})");
    }

    fs::path home() const { return dir_.path() / "home"; }

    // The test's secret store stands in for the Secret Service: a file it can prepare and read.
    fs::path secrets_file() const { return dir_.path() / "secrets.json"; }

    // `proxy`: the https_proxy the driver finds in its environment, if any.
    DispatchDriver start_driver(const std::string& proxy = {}) {
        auto env = testing::driver_environment(home());
        env_set(env, "TMPDIR", (dir_.path() / "tmp").string());
        env_set(env, "TESSALINE_CLAUDE_USAGE_BASE", server_.url(""));
        env_set(env, "TESSALINE_EXTRA_CA_FILE", server_.ca_certificate_file().string());
        env_set(env, "TESSALINE_SECRET_STORE", "file:" + secrets_file().string());
        if (!proxy.empty()) {
            env_set(env, "https_proxy", proxy);
        }
        return DispatchDriver(std::move(env));
    }

    // Claude's usage endpoint answers `status` with `body` and the given headers.
    void answer_usage(int status, std::string body,
                      std::vector<std::pair<std::string, std::string>> headers = {}) {
        server_.handle("GET", "/api/oauth/usage",
                       LoopbackServer::answer_json(status, std::move(body), std::move(headers)));
    }

    static nlohmann::json reply_of(const std::string& line, int id) {
        auto parsed = parse_json(line);
        if (!parsed || !parsed->is_object() || parsed->value("id", -1) != id) {
            ADD_FAILURE() << "not the reply to " << id << ": " << line;
            return nullptr;
        }
        return *parsed;
    }

    TempDir dir_;
    LoopbackServer server_;
};

TEST_F(ProviderCommands, RefreshProviderAnswersTheSnapshotThenTheErrorRecordAndWakesThePanel) {
    answer_usage(200, R"({"five_hour":{"utilization":25,"resets_at":"2030-01-01T00:00:00Z"},)"
                      R"("seven_day":{"utilization":40,"resets_at":"2030-01-07T00:00:00Z"}})");
    auto driver = start_driver();
    driver.send(request(1, "refresh_provider", R"({"providerId":"claude","claudeLive":true})"));
    const auto first = reply_of(driver.read_line(), 1);
    ASSERT_EQ(first.value("ok", false), true) << first.dump();
    const auto& snapshot = first["value"];
    EXPECT_EQ(snapshot["id"], "claude");
    ASSERT_EQ(snapshot["metrics"].size(), 2u);
    EXPECT_EQ(snapshot["metrics"][0]["label"], "Session");
    EXPECT_EQ(snapshot["metrics"][0]["usedPercent"], 25.0);
    EXPECT_EQ(snapshot["metrics"][1]["usedPercent"], 40.0);
    // The read went to our host with the sign-in of the credentials file.
    ASSERT_EQ(server_.request_count(), 1u);
    EXPECT_EQ(server_.requests()[0].header("authorization"), "Bearer " + std::string(kAccessToken));
    // The panel's page is told to look again, shortly after the reply.
    EXPECT_EQ(driver.read_line(), kUsageWakeLine);

    // The host now limits us: the forced refresh rejects with the whole record, carrying the
    // retry time and the last good reading of the same sign-in.
    answer_usage(429, "{}", {{"Retry-After", "120"}});
    driver.send(request(2, "refresh_provider",
                        R"({"providerId":"claude","claudeLive":true,"forceRefresh":true})"));
    const auto second = reply_of(driver.read_line(), 2);
    ASSERT_EQ(second.value("ok", true), false) << second.dump();
    const auto& error = second["error"];
    ASSERT_TRUE(error.is_object()) << second.dump();
    EXPECT_EQ(error.size(), 5u) << error.dump();
    EXPECT_EQ(error["code"], "rate_limited");
    EXPECT_EQ(error["kind"], "other");
    EXPECT_EQ(error["message"], "The provider is limiting requests. Tessaline will retry after "
                                "120 seconds.");
    EXPECT_TRUE(error["retryAt"].is_number_integer());
    EXPECT_EQ(error["lastSnapshot"], snapshot);
    EXPECT_EQ(driver.read_line(), kUsageWakeLine);

    // A malformed call is refused by the boundary, before any read.
    driver.send(request(3, "refresh_provider", R"({"providerId":"gemini"})"));
    EXPECT_EQ(driver.read_line(),
              rejection(3, "invalid args `providerId` for command `refresh_provider`: invalid "
                           "value: string, expected `claude`, `codex` or `cursor`"));
    EXPECT_EQ(server_.request_count(), 2u);

    auto [rest, status] = driver.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The proxy of the environment is used, and one that cannot be reached is a failure to connect,
// whatever words its name holds (libcurl resolves names under "localhost" itself).
TEST_F(ProviderCommands, AnUnreachableProxyGivesTheConnectionText) {
    answer_usage(200, R"({"five_hour":{"utilization":25,"resets_at":"2030-01-01T00:00:00Z"}})");
    testing::RefusedPort proxy;
    auto driver =
        start_driver("http://proxy-tls-handshake.localhost:" + std::to_string(proxy.port()));
    driver.send(request(1, "refresh_provider", R"({"providerId":"claude","claudeLive":true})"));
    const auto reply = reply_of(driver.read_line(), 1);
    ASSERT_EQ(reply.value("ok", true), false) << reply.dump();
    EXPECT_EQ(reply["error"]["message"],
              "Tessaline could not connect to the provider. Check your internet connection, VPN "
              "or proxy settings, then try again.");
    EXPECT_EQ(server_.request_count(), 0u);
    auto [rest, status] = driver.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A profile folder on a drive that stopped answering: the discovery rejects with the text that
// names it, once its look gave up, instead of answering that nothing was found.
TEST_F(ProviderCommands, DiscoveryOfAFolderThatStoppedAnsweringNamesIt) {
    testing::HungFile hung;
    if (!hung.unavailable().empty()) {
        GTEST_SKIP() << "a folder that stops answering needs FUSE: " << hung.unavailable();
    }
    auto env = testing::driver_environment(home());
    env_set(env, "TMPDIR", (dir_.path() / "tmp").string());
    env_set(env, "CLAUDE_CONFIG_DIR", hung.folder().string());
    DispatchDriver driver(std::move(env));
    hung.stop_answering();
    driver.send(request(1, "discover_local_providers", R"({"providerIds":["claude"]})"));
    EXPECT_EQ(driver.read_line(),
              rejection(1, "The folder \"" + hung.folder().string() +
                               "\" did not answer in time. The drive or network share it is on "
                               "may have stopped responding."));
    // The driver ends once its look, held in the kernel, is let go.
    hung.release();
    auto [rest, status] = driver.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(ProviderCommands, ValidateProfileAndDiscoverLocalProvidersReadTheHomeFolder) {
    fs::create_directories(home() / ".claude/projects");
    write_private_file(home() / ".codex/auth.json", "{}");
    fs::create_directories(home() / "work/claude-b/projects");
    fs::create_directories(home() / "work/empty");
    const std::string second_profile = fs::canonical(home() / "work/claude-b").string();
    const auto args = [](std::string_view provider, const fs::path& directory) {
        return nlohmann::json{{"providerId", provider}, {"directory", directory.string()}}.dump();
    };
    const auto ids_error = [](std::string_view detail) {
        return "invalid args `providerIds` for command `discover_local_providers`: " +
               std::string(detail);
    };
    struct Exchange {
        std::string cmd;
        std::string args;
        bool ok;
        std::string value; // JSON text
    };
    const std::vector<Exchange> exchanges = {
        {"discover_local_providers", R"({"providerIds":["claude","codex","cursor"]})", true,
         R"(["claude","codex"])"},
        // Only the first three ids are looked at; a repeated one is reported again.
        {"discover_local_providers", R"({"providerIds":["cursor","codex","codex","claude"]})", true,
         R"(["codex","codex"])"},
        {"discover_local_providers", R"({"providerIds":[]})", true, "[]"},
        {"discover_local_providers", R"({"providerIds":"claude"})", false,
         write_json_compact(ids_error("invalid type: string, expected a sequence"))},
        {"discover_local_providers", R"({"providerIds":["claude","codex","cursor","gemini"]})",
         false,
         write_json_compact(ids_error(R"(expected a provider id: "claude", "codex" or "cursor")"))},
        {"discover_local_providers", "{}", false,
         write_json_compact(ids_error("command discover_local_providers missing required key "
                                      "providerIds"))},
        {"validate_profile", args("claude", home() / "work/claude-b"), true,
         write_json_compact(second_profile)},
        {"validate_profile", args("claude", home() / "work/../.claude"), false,
         R"("This is the default provider profile. Use its connection above instead of adding it twice.")"},
        {"validate_profile", args("codex", home() / "work/claude-b"), false,
         R"("No supported provider profile was found in that directory.")"},
        {"validate_profile", args("claude", home() / "work/empty"), false,
         R"("No supported provider profile was found in that directory.")"},
        {"validate_profile", args("claude", "work/claude-b"), false,
         R"("Choose an absolute local profile directory under your home folder.")"},
    };
    auto driver = start_driver();
    for (std::size_t i = 0; i < exchanges.size(); ++i) {
        const auto& exchange = exchanges[i];
        const int id = static_cast<int>(i) + 1;
        driver.send(request(id, exchange.cmd, exchange.args));
        EXPECT_EQ(driver.read_line(), exchange.ok
                                          ? resolution(id, exchange.value)
                                          : R"({"id":)" + std::to_string(id) +
                                                R"(,"ok":false,"error":)" + exchange.value + "}")
            << exchange.cmd << " " << exchange.args;
    }
    auto [rest, status] = driver.finish();
    EXPECT_TRUE(rest.empty());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(ProviderCommands, SavedTokenCommandsUseTheAccountTokenStore) {
    constexpr std::string_view generation = "0f8c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f";
    const nlohmann::json record = {
        {"provider", "cursor"},
        {"credential", {{"access_token", "cursor-token-0123"}, {"account_id", nullptr}}},
        {"generation", generation}};
    write_private_file(
        secrets_file(),
        nlohmann::json{{"locked", false}, {"items", {{"cursor", record.dump()}}}}.dump());
    const auto matches = [&](std::string_view connection, std::string_view tag) {
        return nlohmann::json{{"connectionId", connection}, {"generation", tag}}.dump();
    };
    auto driver = start_driver();
    driver.send(request(1, "saved_connection_matches", matches("cursor", generation)));
    EXPECT_EQ(driver.read_line(), resolution(1, "true"));
    driver.send(request(2, "saved_connection_matches", matches("codex", generation)));
    EXPECT_EQ(driver.read_line(), resolution(2, "false"));
    driver.send(request(3, "unlock_saved_connection", R"({"connectionId":"claude"})"));
    EXPECT_EQ(driver.read_line(), rejection(3, "Unknown saved connection."));

    // Forgetting the connection asks the page first on its channel, and removes the saved token
    // only once the page confirmed.
    driver.send(
        request(4, "forget_account_token", R"({"providerId":"cursor","ready":{"channel":7}})"));
    const auto asked = parse_json(driver.read_line());
    ASSERT_TRUE(asked && asked->value("channel", 0) == 7) << "no question on the channel";
    const auto& message = (*asked)["message"];
    EXPECT_EQ(message["snapshot"], nullptr);
    ASSERT_TRUE(message["id"].is_number_unsigned());
    EXPECT_NE(testing::read_file(secrets_file()).find("cursor-token-0123"), std::string::npos);
    driver.send(request(5, "finish_connection_change",
                        R"({"id":)" + message["id"].dump() + R"(,"saved":true})"));
    std::vector<std::string> replies = {driver.read_line(), driver.read_line()};
    std::sort(replies.begin(), replies.end());
    EXPECT_EQ(replies, (std::vector<std::string>{resolution(4, "null"), resolution(5, "null")}));
    EXPECT_EQ(testing::read_file(secrets_file()).find("cursor-token-0123"), std::string::npos);

    driver.send(request(6, "saved_connection_matches", matches("cursor", generation)));
    EXPECT_EQ(driver.read_line(), resolution(6, "false"));
    auto [rest, status] = driver.finish();
    EXPECT_TRUE(rest.empty());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(ProviderCommands, ReadUsageHistoryScansTheProfileLogsAndWakesThePanel) {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    write_private_file(home() / ".claude/projects/p/session.jsonl",
                       testing::claude_line("m1", "claude-sonnet-4-5", now - 3'600'000,
                                            {.input = 1'000, .output = 10}));
    auto driver = start_driver();
    driver.send(request(1, "read_usage_history", R"({"providerId":"claude"})"));
    const auto read = reply_of(driver.read_line(), 1);
    ASSERT_EQ(read.value("ok", false), true) << read.dump();
    const auto& history = read["value"];
    EXPECT_EQ(history["periodDays"], 30);
    EXPECT_EQ(history["available"], true);
    EXPECT_EQ(history["recordCount"], 1);
    EXPECT_EQ(history["days"].size(), 30u);
    EXPECT_EQ(history["models"],
              nlohmann::json::parse(R"([{"name":"claude-sonnet-4-5","totalTokens":1010}])"));
    EXPECT_EQ(driver.read_line(), kUsageWakeLine);

    // A window the page does not offer is the body's refusal, and wakes all the same; a value
    // that is no such number is refused at the boundary.
    driver.send(request(2, "read_usage_history", R"({"providerId":"claude","days":7})"));
    EXPECT_EQ(driver.read_line(), rejection(2, "Choose a 30, 90, or 365 day history window."));
    EXPECT_EQ(driver.read_line(), kUsageWakeLine);
    driver.send(request(3, "read_usage_history", R"({"providerId":"claude","days":-30})"));
    EXPECT_EQ(driver.read_line(),
              rejection(3, "invalid args `days` for command `read_usage_history`: invalid value: "
                           "integer `-30`, expected an integer from 0 to 4294967295"));
    auto [rest, status] = driver.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(ProviderCommands, ReadUsageHistoryReadsCodexSessionsAndArchivedSessions) {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const fs::path codex = home() / ".codex";
    write_private_file(codex / "archived_sessions/rollout-a.jsonl",
                       testing::codex_turn_line("gpt-5", now - 7'200'000) +
                           testing::codex_tokens_line(now - 7'200'000, 100, 0, 10));
    auto driver = start_driver();
    // Archived conversations alone make the history available.
    driver.send(request(1, "read_usage_history", R"({"providerId":"codex"})"));
    const auto archived = reply_of(driver.read_line(), 1);
    ASSERT_EQ(archived.value("ok", false), true) << archived.dump();
    EXPECT_EQ(archived["value"]["available"], true);
    EXPECT_EQ(archived["value"]["recordCount"], 1);
    EXPECT_EQ(driver.read_line(), kUsageWakeLine);

    // Both roots are read; a log elsewhere in the profile folder is not.
    write_private_file(codex / "sessions/2026/06/15/rollout-b.jsonl",
                       testing::codex_turn_line("gpt-5", now - 3'600'000) +
                           testing::codex_tokens_line(now - 3'600'000, 200, 0, 20));
    write_private_file(codex / "log/stray.jsonl",
                       testing::codex_turn_line("gpt-5", now - 3'600'000) +
                           testing::codex_tokens_line(now - 3'600'000, 1'000, 0, 1));
    driver.send(request(2, "read_usage_history", R"({"providerId":"codex","days":90})"));
    const auto both = reply_of(driver.read_line(), 2);
    ASSERT_EQ(both.value("ok", false), true) << both.dump();
    EXPECT_EQ(both["value"]["recordCount"], 2);
    EXPECT_EQ(both["value"]["models"],
              nlohmann::json::parse(R"([{"name":"gpt-5","totalTokens":330}])"));
    EXPECT_EQ(driver.read_line(), kUsageWakeLine);
    auto [rest, status] = driver.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
} // namespace tessaline
