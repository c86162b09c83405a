#include "fixtures/child_output.h"
#include "support/json.h"
#include "support/process.h"
#include "support/process_setup.h"

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

namespace tessaline {
namespace {

using namespace std::chrono_literals;

// Room for a loaded machine; a fault shows as a wrong or missing line, never as a slow one.
SteadyInstant generous_deadline() {
    return std::chrono::steady_clock::now() + 60s;
}

// tessaline-dispatch running as a child, spoken to through its standard input and output.
class Driver {
public:
    Driver() {
        prepare_process();
        SpawnOptions options;
        options.program = TESSALINE_DISPATCH_BIN;
        options.env = environment_snapshot();
        options.pipe_stdin = true;
        options.pipe_stdout = true;
        auto child = spawn_process(options);
        if (!child) {
            throw std::runtime_error(child.error());
        }
        child_.emplace(std::move(*child));
        lines_.emplace(child_->stdout_fd());
    }

    void send(std::string_view line) {
        ASSERT_TRUE(child_->write_stdin(std::string(line) + "\n", generous_deadline()));
    }

    // The next output line, without its line feed.
    std::string read_line() {
        auto line = lines_->next(generous_deadline());
        if (!line) {
            ADD_FAILURE() << "no line from the driver: " << line.error();
            return {};
        }
        return *line;
    }

    // Closes standard input and returns every line written after that, up to the end of the
    // output, with the exit status.
    std::pair<std::vector<std::string>, int> finish() {
        child_->close_stdin();
        auto rest = read_pipe_to_end(child_->stdout_fd(), 16 << 20);
        EXPECT_TRUE(rest.has_value());
        std::string text = lines_->buffered() + (rest ? rest->bytes : "");
        std::vector<std::string> lines;
        for (std::size_t start = 0; start < text.size();) {
            auto end = text.find('\n', start);
            EXPECT_NE(end, std::string::npos) << "every line ends with a line feed";
            if (end == std::string::npos) {
                end = text.size();
            }
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        auto status = child_->wait_until(generous_deadline());
        EXPECT_TRUE(status && *status) << "the driver did not exit after its input closed";
        return {lines, status && *status ? **status : -1};
    }

private:
    std::optional<ChildProcess> child_;
    std::optional<testing::OutputLines> lines_;
};

std::string request(int id, std::string_view cmd, std::string_view args,
                    std::string_view window = {}) {
    std::string line = R"({"id":)" + std::to_string(id) + R"(,"cmd":")" + std::string(cmd) +
                       R"(","args":)" + std::string(args);
    if (!window.empty()) {
        line += R"(,"window":")" + std::string(window) + '"';
    }
    return line + "}";
}

std::string rejection(int id, std::string_view text) {
    return R"({"id":)" + std::to_string(id) + R"(,"ok":false,"error":)" +
           write_json_compact(std::string(text)) + "}";
}

std::string resolution(int id, std::string_view value_json) {
    return R"({"id":)" + std::to_string(id) + R"(,"ok":true,"value":)" + std::string(value_json) +
           "}";
}

TEST(DispatchDriverTest, AnswersEveryRequestOnItsOwnLineThenExitsOnceInputEnds) {
    struct Exchange {
        std::string request;
        std::string reply;
    };
    std::vector<Exchange> exchanges = {
        {request(1, "Quit_app", "{}"), rejection(1, "Command Quit_app not found")},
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
        {request(11, "refresh_provider", R"({"providerId":"claude"})"),
         rejection(11, "Command refresh_provider is not available in this build")},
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
            {request(id, "validate_profile", R"({"providerId":"codex","directory":"/p"})"),
             rejection(id, "Command validate_profile is not available in this build")});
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

std::int64_t wall_clock_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TEST(DispatchDriverTest, UsageWakeFiresOnceAtItsDeadlineAndNotWhenCancelled) {
    const std::string wake_event = R"({"event":"tessaline-usage-wake"})";
    Driver driver;
    const std::int64_t deadline = wall_clock_ms() + 2000;
    const std::string arm = R"({"deadline":)" + std::to_string(deadline) + "}";
    driver.send(request(1, "set_usage_wake", arm));
    EXPECT_EQ(driver.read_line(), resolution(1, "null"));
    // The same deadline again keeps the wait that is running.
    driver.send(request(2, "set_usage_wake", arm));
    EXPECT_EQ(driver.read_line(), resolution(2, "null"));
    EXPECT_EQ(driver.read_line(), wake_event);
    EXPECT_GE(wall_clock_ms(), deadline);

    // A wake cancelled by null never fires: the next event is the one armed after it.
    const std::int64_t cancelled = wall_clock_ms() + 1000;
    driver.send(request(3, "set_usage_wake", R"({"deadline":)" + std::to_string(cancelled) + "}"));
    driver.send(request(4, "set_usage_wake", R"({"deadline":null})"));
    const std::int64_t next = wall_clock_ms() + 2000;
    driver.send(request(5, "set_usage_wake", R"({"deadline":)" + std::to_string(next) + "}"));
    for (int id = 3; id <= 5; ++id) {
        EXPECT_EQ(driver.read_line(), resolution(id, "null"));
    }
    EXPECT_EQ(driver.read_line(), wake_event);
    EXPECT_GE(wall_clock_ms(), next);
    auto [rest, status] = driver.finish();
    EXPECT_TRUE(rest.empty());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
} // namespace tessaline
