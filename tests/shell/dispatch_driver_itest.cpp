#include "fixtures/dispatch_driver.h"
#include "fixtures/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessaline {
namespace {

using testing::rejection;
using testing::request;
using testing::resolution;
using Driver = testing::DispatchDriver;

TEST(DispatchDriverTest, AnswersEveryRequestOnItsOwnLineThenExitsOnceInputEnds) {
    struct Exchange {
        std::string request;
        std::string reply;
    };
    std::vector<Exchange> exchanges = {
        {request(1, "Quit_app", "{}"), rejection(1, "Command Quit_app not found")},
        {request(15, std::string(100'000, 'q'), "{}"),
         rejection(15, "Command " + std::string(64, 'q') + "\u2026 not found")},
        {request(2, "set_language", R"({"language":"EN"})"), rejection(2, "Unsupported language")},
        {request(3, "set_language", R"({"language":"pt"})"), rejection(3, "Unsupported language")},
        {request(4, "set_language", R"({"language":"pt-BR"})"), resolution(4, "null")},
        {request(5, "finish_connection_change", R"({"id":4294967296,"saved":true})"),
         rejection(5, "invalid args `id` for command `finish_connection_change`: invalid value: "
                      "integer `4294967296`, expected an integer from 0 to 4294967295")},
        {request(6, "finish_connection_change", R"({"id":5.0,"saved":true})"),
         rejection(6, "invalid args `id` for command `finish_connection_change`: invalid type: "
                      "floating point `5.0`, expected an integer from 0 to 4294967295")},
        {request(7, "set_panel_pinned", "{}"),
         rejection(7, "invalid args `pinned` for command `set_panel_pinned`: command "
                      "set_panel_pinned missing required key pinned")},
        {request(8, "set_panel_pinned", R"({"pinned":"yes"})"),
         rejection(8, "invalid args `pinned` for command `set_panel_pinned`: invalid type: "
                      "string, expected a boolean")},
        {request(9, "finish_connection_change", R"({"id":1,"saved":true})"),
         rejection(9, "connection_settings_unavailable")},
        {request(10, "set_usage_wake", R"({"deadline":null})", "settings"),
         rejection(10, "Invalid usage wake request.")},
        {request(11, "open_preferences_import", "{}"),
         rejection(11, "Command open_preferences_import is not available in this build")},
        // Main-thread commands run in the order they arrive.
        {request(12, "set_panel_pinned", R"({"pinned":true})"), resolution(12, "true")},
        {request(13, "panel_pinned", "null"), resolution(13, "true")},
        // Lines the driver cannot read are answered too.
        {"[1]", R"({"id":null,"ok":false,"error":"Invalid request: a request is a JSON object"})"},
        {R"({"id":14,"args":{}})", rejection(14, "Invalid request: \"cmd\" must be a text")},
    };
    // A burst of tasks that all answer at once, in whatever order their workers finish.
    for (int id = 100; id < 160; ++id) {
        exchanges.push_back(
            {request(id, "validate_profile", R"({"providerId":"codex","directory":"p"})"),
             rejection(id, "Choose an absolute local profile directory under your home folder.")});
    }

    Driver driver;
    for (const auto& exchange : exchanges) {
        driver.send(exchange.request);
    }
    auto [lines, status] = driver.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Replies may come in any order; each request has exactly its one line.
    std::multiset<std::string> expected;
    for (const auto& exchange : exchanges) {
        expected.insert(exchange.reply);
    }
    EXPECT_EQ(std::multiset<std::string>(lines.begin(), lines.end()), expected);
    // The two main-thread calls on the pin kept their order among themselves.
    const auto set = std::find(lines.begin(), lines.end(), resolution(12, "true"));
    const auto read = std::find(lines.begin(), lines.end(), resolution(13, "true"));
    EXPECT_LT(set - lines.begin(), read - lines.begin());
}

// Anything may lie where the stores are kept. A FIFO in a store's place, which nobody ever
// writes to, must not hold the start; temporary store files that crashed runs left are swept,
// while one of a running instance stays.
TEST(DispatchDriverTest, StartsWhateverLiesInPlaceOfTheStoreFiles) {
    testing::TempDir home;
    const auto cache = home.path() / ".cache" / "app.tessaline.desktop";
    std::filesystem::create_directories(cache);
    for (const char* store : {"usage-cooldowns-v2.json", "quota-snapshots-v1.json",
                              "provider-list-v1.json", "additional-cooldowns-v1.json"}) {
        ASSERT_EQ(::mkfifo((cache / store).c_str(), 0600), 0) << store;
    }
    const pid_t ended = ::fork();
    if (ended == 0) {
        ::_exit(0);
    }
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    // Another instance, at work in its own home folder.
    Driver running;
    running.send(request(1, "validate_profile", R"({"providerId":"codex","directory":"p"})"));
    ASSERT_FALSE(running.read_line().empty());
    const auto crashed = cache / ("usage-cooldowns-v2.tmp-" + std::to_string(ended));
    const auto writing = cache / ("quota-snapshots-v1.tmp-" + std::to_string(running.pid()));
    for (const auto& path : {crashed, writing}) {
        std::ofstream(path) << "{}";
    }

    Driver driver(testing::driver_environment(home.path()));
    driver.send(request(1, "validate_profile", R"({"providerId":"codex","directory":"p"})"));
    // A driver stuck at its start is ended when the test returns.
    ASSERT_EQ(driver.read_line(),
              rejection(1, "Choose an absolute local profile directory under your home folder."));
    EXPECT_FALSE(std::filesystem::exists(crashed));
    EXPECT_TRUE(std::filesystem::exists(writing));
    auto [rest, status] = driver.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(DispatchDriverTest, RepliesAsRequestsArriveWithoutWaitingForTheEndOfInput) {
    Driver driver;
    driver.send(request(1, "set_panel_pinned", R"({"pinned":true})"));
    EXPECT_EQ(driver.read_line(), resolution(1, "true"));
    driver.send(request(2, "panel_pinned", "{}", "quick"));
    EXPECT_EQ(driver.read_line(), resolution(2, "true"));
    driver.send("");
    auto [rest, status] = driver.finish();
    EXPECT_TRUE(rest.empty()) << "a blank line is no request";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(DispatchDriverTest, PanelAndTrayCommandsCheckTheirArgumentsWithoutADesktop) {
    const std::string claude =
        R"({"provider":"claude","remaining":42,"cached":false,"demo":false})";
    std::string six_items = "[";
    for (int i = 0; i < 6; ++i) {
        six_items += (i ? "," : "") + claude;
    }
    six_items += "]";
    std::string long_summary;
    for (int i = 0; i < 1025; ++i) {
        long_summary += "\u00E9";
    }
    const std::vector<std::pair<std::string, std::string>> exchanges = {
        {request(1, "resize_quick", R"({"height":299.999})"),
         rejection(1, "Invalid panel resize request")},
        {request(2, "resize_quick", R"({"height":4096.5})"),
         rejection(2, "Invalid panel resize request")},
        {request(3, "resize_quick", R"({"height":300})", "settings"),
         rejection(3, "Invalid panel resize request")},
        {request(4, "resize_quick", R"({"height":300})"), resolution(4, "null")},
        {request(
             5, "set_tray_summary",
             R"({"summary":"s","status":{"provider":"claude","remaining":101,"cached":false,"demo":false}})"),
         rejection(5, "Invalid menu-bar value")},
        {request(6, "set_tray_summary", R"({"summary":"s","items":)" + six_items + "}"),
         rejection(6, "Invalid menu-bar providers")},
        {request(7, "set_tray_summary", R"({"summary":")" + long_summary + R"("})"),
         rejection(7, "Tray summary is too long")},
        {request(8, "set_tray_summary", R"({"summary":"s","status":)" + claude + "}"),
         rejection(8, "Tray is unavailable")},
        {request(9, "set_tray_summary", R"({"summary":"s","more":256})"),
         rejection(9, "invalid args `more` for command `set_tray_summary`: invalid value: "
                      "integer `256`, expected an integer from 0 to 255")},
        {request(10, "set_tray_summary", R"({"summary":"s","windowsIcon":[1,-1]})"),
         rejection(10, "invalid args `windowsIcon` for command `set_tray_summary`: invalid "
                       "value: integer `-1`, expected an integer from 0 to 255")},
        {request(11, "set_usage_wake", R"({"deadline":0})"),
         rejection(11, "Invalid usage wake request.")},
        {request(12, "set_usage_wake", R"({"deadline":null})"), resolution(12, "null")},
    };
    Driver driver;
    for (const auto& [line, reply] : exchanges) {
        driver.send(line);
        EXPECT_EQ(driver.read_line(), reply);
    }
    auto [rest, status] = driver.finish();
    EXPECT_TRUE(rest.empty());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The summary's providers are checked against the catalog compiled into the driver: a ready
// entry gets past every check (and then finds no tray), an entry still under research and an
// id the catalog lacks are refused.
TEST(DispatchDriverTest, TraySummaryTakesTheReadyProvidersOfTheCatalog) {
    const auto reading = [](std::string_view provider) {
        return fmt::format(R"({{"provider":"{}","remaining":7,"cached":false,"demo":false}})",
                           provider);
    };
    const auto status = [&](std::string_view provider) {
        return fmt::format(R"({{"summary":"s","status":{}}})", reading(provider));
    };
    const std::vector<std::pair<std::string, std::string>> cases = {
        {status("kimi"), "Tray is unavailable"},
        {status("opencode"), "Tray is unavailable"},
        {fmt::format(R"({{"summary":"s","items":[{},{}],"more":2}})", reading("claude"),
                     reading("deepseek")),
         "Tray is unavailable"},
        {status("duckai"), "Unknown menu-bar provider"},
        {status("Kimi"), "Unknown menu-bar provider"},
        {fmt::format(R"({{"summary":"s","items":[{},{}]}})", reading("kimi"),
                     reading("microsoft-copilot")),
         "Unknown menu-bar provider"},
    };
    Driver driver;
    int id = 1;
    for (const auto& [args, error] : cases) {
        driver.send(request(id, "set_tray_summary", args));
        EXPECT_EQ(driver.read_line(), rejection(id, error)) << args;
        ++id;
    }
    auto [rest, status_code] = driver.finish();
    EXPECT_TRUE(rest.empty());
    EXPECT_TRUE(WIFEXITED(status_code) && WEXITSTATUS(status_code) == 0);
}

std::int64_t wall_clock_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::vector<std::string> sorted(std::vector<std::string> lines) {
    std::ranges::sort(lines);
    return lines;
}

// The next `count` lines of the driver, sorted: a wake due while replies are still on their
// way (a loaded machine may take seconds to answer) may come before or between them.
std::vector<std::string> next_lines_in_any_order(Driver& driver, int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        lines.push_back(driver.read_line());
    }
    return sorted(std::move(lines));
}

TEST(DispatchDriverTest, UsageWakeFiresOnceAtItsDeadlineAndNotWhenCancelled) {
    const std::string wake_event(testing::kUsageWakeLine);
    Driver driver;
    const std::int64_t deadline = wall_clock_ms() + 2000;
    const std::string arm = R"({"deadline":)" + std::to_string(deadline) + "}";
    driver.send(request(1, "set_usage_wake", arm));
    // The same deadline again keeps the wait that is running: one wake.
    driver.send(request(2, "set_usage_wake", arm));
    EXPECT_EQ(next_lines_in_any_order(driver, 3),
              sorted({resolution(1, "null"), resolution(2, "null"), wake_event}));
    EXPECT_GE(wall_clock_ms(), deadline);

    // A wake cancelled by null never fires. Its deadline is far enough out for the cancel to
    // come first however slow the machine; once it has passed, one more wake is armed, and it is
    // the only wake left to come.
    const std::int64_t cancelled = wall_clock_ms() + 3000;
    driver.send(request(3, "set_usage_wake", R"({"deadline":)" + std::to_string(cancelled) + "}"));
    driver.send(request(4, "set_usage_wake", R"({"deadline":null})"));
    EXPECT_EQ(driver.read_line(), resolution(3, "null"));
    EXPECT_EQ(driver.read_line(), resolution(4, "null"));
    while (wall_clock_ms() <= cancelled + 500) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::int64_t next = wall_clock_ms() + 1000;
    driver.send(request(5, "set_usage_wake", R"({"deadline":)" + std::to_string(next) + "}"));
    EXPECT_EQ(next_lines_in_any_order(driver, 2), sorted({resolution(5, "null"), wake_event}));
    EXPECT_GE(wall_clock_ms(), next);
    auto [rest, status] = driver.finish();
    EXPECT_TRUE(rest.empty());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
} // namespace tessaline
