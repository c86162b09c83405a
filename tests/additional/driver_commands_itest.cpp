// The additional-provider commands end to end through tessaline-dispatch: the test build's
// catalog file points DeepSeek at an https loopback server, a file stands in for the Secret
// Service, and the cooldown file lives in the driver's own cache folder.

#include "fixtures/dispatch_driver.h"
#include "fixtures/hung_file.h"
#include "fixtures/loopback_server.h"
#include "fixtures/temp_dir.h"
#include "support/json.h"
#include "support/process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tessaline {
namespace {

namespace fs = std::filesystem;
using testing::DispatchDriver;
using testing::kUsageWakeLine;
using testing::LoopbackServer;
using testing::request;
using testing::resolution;
using testing::TempDir;

constexpr std::string_view kBalance = R"({"is_available":true,"balance_infos":[
    {"currency":"USD","total_balance":"12.50"}]})";

class DriverCommands : public ::testing::Test {
protected:
    DriverCommands() : server_(LoopbackServer::Scheme::https) {
        fs::create_directories(home());
        server_.handle("GET", "/user/balance",
                       LoopbackServer::answer_json(200, std::string(kBalance)));
        const nlohmann::json catalog = nlohmann::json::array({
            {{"id", "deepseek"},
             {"name", "DeepSeek"},
             {"state", "ready"},
             {"dashboard", "https://example.invalid/"},
             {"authHeader", "Authorization"},
             {"source", "api"},
             {"requests", {{{"key", "balance"}, {"url", server_.url("/user/balance")}}}}},
            {{"id", "kiro"},
             {"name", "Kiro"},
             {"state", "ready"},
             {"dashboard", "https://example.invalid/"},
             {"authHeader", ""},
             {"source", "local"},
             {"requests", nlohmann::json::array()}},
        });
        (void)dir_.write("catalog.json", catalog.dump());
    }

    fs::path home() const { return dir_.path() / "home"; }
    fs::path secrets_file() const { return dir_.path() / "secrets.json"; }
    fs::path cooldowns_file() const {
        return home() / ".cache/app.tessaline.desktop/additional-cooldowns-v1.json";
    }

    DispatchDriver start_driver() {
        auto env = testing::driver_environment(home());
        env_set(env, "TESSALINE_CATALOG_FILE", (dir_.path() / "catalog.json").string());
        env_set(env, "TESSALINE_EXTRA_CA_FILE", server_.ca_certificate_file().string());
        env_set(env, "TESSALINE_SECRET_STORE", "file:" + secrets_file().string());
        return DispatchDriver(std::move(env));
    }

    nlohmann::json secret_items() const {
        if (!fs::exists(secrets_file())) {
            return nlohmann::json::object();
        }
        return nlohmann::json::parse(testing::read_file(secrets_file()))["items"];
    }

    // The driver's environment with a catalog of BytePlus read by its command-line tool, the
    // stand-in tool (tests/fakes/usage_cli.cpp) first on PATH, playing `scenario`.
    std::vector<std::string> byteplus_cli_environment(const nlohmann::json& scenario) {
        const nlohmann::json catalog = nlohmann::json::array({
            {{"id", "byteplus"},
             {"name", "BytePlus"},
             {"state", "ready"},
             {"dashboard", "https://example.invalid/"},
             {"authHeader", ""},
             {"source", "cli"},
             {"requests", nlohmann::json::array()}},
        });
        (void)dir_.write("catalog.json", catalog.dump());
        (void)dir_.write("scenario.json", scenario.dump());
        const fs::path bin = dir_.path() / "bin";
        fs::create_directories(bin);
        fs::create_symlink(TESSALINE_FAKE_BIN_DIR "/usage_cli", bin / "arkcli");
        auto env = testing::driver_environment(home());
        env_set(env, "TESSALINE_CATALOG_FILE", (dir_.path() / "catalog.json").string());
        env_set(env, "PATH", bin.string() + ":/usr/bin:/bin");
        env_set(env, "FAKE_USAGE_CLI_SCENARIO", (dir_.path() / "scenario.json").string());
        return env;
    }

    // The next `count` lines, parsed.
    static std::vector<nlohmann::json> read_lines(DispatchDriver& driver, std::size_t count) {
        std::vector<nlohmann::json> lines;
        for (std::size_t i = 0; i < count; ++i) {
            lines.push_back(nlohmann::json::parse(driver.read_line()));
        }
        return lines;
    }

    static const nlohmann::json* reply_of(const std::vector<nlohmann::json>& lines, int id) {
        const auto found = std::ranges::find_if(
            lines, [&](const nlohmann::json& line) { return line.value("id", -1) == id; });
        return found == lines.end() ? nullptr : &*found;
    }

    // Runs a change whose page confirms with `saved`; the lines of the command and the
    // finish_connection_change reply.
    static std::vector<nlohmann::json> confirmed(DispatchDriver& driver, int id,
                                                 std::string_view cmd, std::string_view args,
                                                 bool saved, nlohmann::json* message = nullptr) {
        driver.send(request(id, cmd, args));
        const auto channel = nlohmann::json::parse(driver.read_line());
        EXPECT_EQ(channel["channel"], 7);
        if (message != nullptr) {
            *message = channel["message"];
        }
        const auto change = channel["message"]["id"].get<std::uint32_t>();
        driver.send(request(id + 1, "finish_connection_change",
                            R"({"id":)" + std::to_string(change) + R"(,"saved":)" +
                                (saved ? "true" : "false") + "}"));
        return read_lines(driver, 2);
    }

    TempDir dir_;
    LoopbackServer server_;
};

TEST_F(DriverCommands, ConnectRefreshRateLimitAndForget) {
    auto driver = start_driver();

    // Connect: the page sees the reading, and only its confirmation saves the credential.
    nlohmann::json message;
    auto lines = confirmed(driver, 1, "connect_additional_provider",
                           R"({"providerId":"deepseek","token":" sk-test ","generation":"gen-1",)"
                           R"("ready":{"channel":7}})",
                           true, &message);
    ASSERT_NE(reply_of(lines, 1), nullptr);
    const nlohmann::json connected = *reply_of(lines, 1);
    ASSERT_EQ(connected["ok"], true) << connected.dump();
    EXPECT_EQ(connected["value"]["amounts"][0]["label"], "Balance");
    EXPECT_EQ(message["snapshot"]["id"], "deepseek");
    EXPECT_EQ(message["snapshot"]["amounts"][0]["value"], 12.5);
    EXPECT_EQ(secret_items()["external-deepseek"],
              R"({"provider":"external-deepseek","credential":{"access_token":"sk-test",)"
              R"("account_id":null},"generation":"gen-1"})");
    EXPECT_EQ(*reply_of(lines, 2), nlohmann::json::parse(resolution(2, "null")));

    // Refresh within the freshness: the cached reading, then one wake.
    driver.send(request(3, "refresh_additional_provider", R"({"providerId":"deepseek"})"));
    lines = read_lines(driver, 2);
    EXPECT_EQ(lines[0]["value"], connected["value"]);
    EXPECT_EQ(lines[1].dump(), kUsageWakeLine);
    EXPECT_EQ(server_.request_count(), 1U);

    // A forced refresh meets a rate limit, which goes into the cooldown file.
    server_.handle("GET", "/user/balance",
                   LoopbackServer::answer_json(429, "{}", {{"Retry-After", "600"}}));
    driver.send(request(4, "refresh_additional_provider",
                        R"({"providerId":"deepseek","forceRefresh":true})"));
    lines = read_lines(driver, 2);
    EXPECT_EQ(lines[0]["ok"], false);
    EXPECT_EQ(lines[0]["error"]["code"], "rate_limited");
    EXPECT_EQ(lines[0]["error"]["message"], "The provider is limiting usage requests.");
    EXPECT_TRUE(lines[0]["error"]["retryAt"].is_number_integer());
    EXPECT_EQ(lines[0]["error"]["lastSnapshot"]["cached"], true);
    EXPECT_EQ(lines[1].dump(), kUsageWakeLine);
    EXPECT_EQ(server_.request_count(), 2U);
    const auto cooldowns = nlohmann::json::parse(testing::read_file(cooldowns_file()));
    EXPECT_NE(cooldowns.dump().find("deepseek"), std::string::npos);
    EXPECT_EQ(driver.finish().second, 0);

    // A new process honours it, even when forced.
    auto next = start_driver();
    next.send(request(1, "refresh_additional_provider",
                      R"({"providerId":"deepseek","forceRefresh":true})"));
    lines = read_lines(next, 2);
    EXPECT_EQ(lines[0]["error"]["code"], "rate_limited");
    EXPECT_EQ(lines[0]["error"]["message"],
              "The provider is limiting usage requests. Wait for its retry time.");
    EXPECT_TRUE(lines[0]["error"]["retryAt"].is_number_integer());
    EXPECT_EQ(lines[1].dump(), kUsageWakeLine);
    EXPECT_EQ(server_.request_count(), 2U);

    // Forget: refused first, then confirmed; a second forget finds nothing and succeeds.
    lines = confirmed(next, 2, "forget_additional_provider",
                      R"({"providerId":"deepseek","ready":{"channel":7}})", false);
    EXPECT_EQ(*reply_of(lines, 2),
              nlohmann::json::parse(testing::rejection(2, "connection_settings_unavailable")));
    EXPECT_TRUE(secret_items().contains("external-deepseek"));
    lines = confirmed(next, 4, "forget_additional_provider",
                      R"({"providerId":"deepseek","ready":{"channel":7}})", true);
    EXPECT_EQ(*reply_of(lines, 4), nlohmann::json::parse(resolution(4, "null")));
    EXPECT_FALSE(secret_items().contains("external-deepseek"));
    EXPECT_EQ(testing::read_file(cooldowns_file()).find("deepseek"), std::string::npos);
    next.send(request(6, "forget_additional_provider", R"({"providerId":"deepseek"})"));
    EXPECT_EQ(next.read_line(), resolution(6, "null"));

    // Without a saved credential the refresh fails, and still wakes the panel.
    next.send(request(7, "refresh_additional_provider", R"({"providerId":"deepseek"})"));
    lines = read_lines(next, 2);
    EXPECT_EQ(lines[0]["error"]["message"], "No saved token. Add a connection in Connections.");
    EXPECT_EQ(lines[1].dump(), kUsageWakeLine);
    const auto [rest, status] = next.finish();
    EXPECT_TRUE(rest.empty());
    EXPECT_EQ(status, 0);
}

TEST_F(DriverCommands, ALocalProviderReachesItsReaderAndAnUnconfirmedConnectSavesNothing) {
    auto driver = start_driver();
    // The temporary home folder holds no Kiro state.
    driver.send(request(1, "refresh_additional_provider", R"({"providerId":"kiro"})"));
    auto lines = read_lines(driver, 2);
    EXPECT_EQ(lines[0], nlohmann::json::parse(
                            R"({"id":1,"ok":false,"error":{"code":"unavailable","lastSnapshot":)"
                            R"(null,"message":"No readable Kiro IDE state was found.",)"
                            R"("retryAt":null}})"));
    EXPECT_EQ(lines[1].dump(), kUsageWakeLine);

    lines =
        confirmed(driver, 2, "connect_additional_provider",
                  R"({"providerId":"deepseek","token":"sk-test","ready":{"channel":7}})", false);
    EXPECT_EQ(reply_of(lines, 2)->at("error").at("message"), "connection_settings_unavailable");
    EXPECT_FALSE(secret_items().contains("external-deepseek"));
    // No wake follows a connection change.
    EXPECT_TRUE(driver.finish().first.empty());
}

// The catalog's command-line tools run in the temporary folder: one on a drive that stopped
// answering is named by the read, which starts no tool there.
TEST_F(DriverCommands, AToolsWorkingFolderThatStoppedAnsweringIsNamed) {
    testing::HungFile hung;
    if (!hung.unavailable().empty()) {
        GTEST_SKIP() << "a folder that stops answering needs FUSE: " << hung.unavailable();
    }
    const fs::path log = dir_.path() / "log";
    auto env = byteplus_cli_environment({{"log", log.string()}});
    env_set(env, "TMPDIR", hung.folder().string());
    DispatchDriver driver(std::move(env));
    hung.stop_answering();
    driver.send(request(1, "refresh_additional_provider", R"({"providerId":"byteplus"})"));
    const auto lines = read_lines(driver, 2);
    const auto* reply = reply_of(lines, 1);
    ASSERT_NE(reply, nullptr) << lines[0].dump();
    EXPECT_EQ(reply->at("error").at("message"),
              "The folder \"" + hung.folder().string() +
                  "\" did not answer in time. The drive or network share it is on may have "
                  "stopped responding.");
    EXPECT_FALSE(fs::exists(log)) << "a tool was started in the folder";
    // The driver ends once its look, held in the kernel, is let go.
    hung.release();
    auto [rest, status] = driver.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A command-line tool that the program started dies with it, even with a kill no program can
// answer, and so does everything the tool started: the stand-in tool is started for a read,
// starts a helper in its group and one in a session of its own and sleeps, and the driver is
// killed.
TEST_F(DriverCommands, ACommandLineToolDiesWithTheProgram) {
    // The tool's log is a FIFO: the test reads the tool's lines as soon as they are written.
    const fs::path log = dir_.path() / "log";
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    const nlohmann::json scenario = {
        {"log", log.string()},
        {"escape", true},
        {"commands", {{"auth", {{"background", true}, {"sleep", 3'600'000}}}}}};
    DispatchDriver driver(byteplus_cli_environment(scenario));
    const UniqueFd reading(::open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(reading);
    // The tool opens the log for each line; with a writer of our own the FIFO never reports a
    // hang-up between its lines.
    const UniqueFd writing(::open(log.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(writing);
    driver.send(request(1, "refresh_additional_provider", R"({"providerId":"byteplus"})"));

    // The helper that escaped, the tool, and the helper in its group, one line each.
    std::string text;
    while (std::count(text.begin(), text.end(), '\n') < 3) {
        pollfd line{reading.get(), POLLIN, 0};
        ASSERT_EQ(::poll(&line, 1, 30'000), 1) << "the tool and its helpers did not start";
        std::string chunk(4096, '\0');
        const ssize_t got = ::read(reading.get(), chunk.data(), chunk.size());
        ASSERT_GT(got, 0);
        text.append(chunk, 0, static_cast<std::size_t>(got));
    }
    std::vector<std::pair<pid_t, UniqueFd>> started;
    for (std::istringstream lines(text); std::getline(lines, text);) {
        const auto entry = nlohmann::json::parse(text);
        for (const char* key : {"escaped", "pid", "grandchild"}) {
            if (entry.contains(key)) {
                const auto pid = entry[key].get<pid_t>();
                started.emplace_back(pid,
                                     UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))));
                ASSERT_TRUE(started.back().second) << key;
            }
        }
    }
    ASSERT_EQ(started.size(), 3U);

    driver.kill();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (const auto& [pid, watched] : started) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ended{watched.get(), POLLIN, 0};
        const int ready = ::poll(&ended, 1, static_cast<int>(std::max<long>(left.count(), 0)));
        if (ready != 1) {
            (void)::syscall(SYS_pidfd_send_signal, watched.get(), SIGKILL, nullptr, 0);
        }
        EXPECT_EQ(ready, 1) << "process " << pid << " outlived the program";
    }
}

} // namespace
} // namespace tessaline
