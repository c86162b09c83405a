#include "support/json.h"
#include "support/process.h"
#include "support/process_setup.h"

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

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
    }

    void send(std::string_view line) {
        ASSERT_TRUE(child_->write_stdin(std::string(line) + "\n", generous_deadline()));
    }

    // The next output line, without its line feed.
    std::string read_line() {
        const auto deadline = generous_deadline();
        for (;;) {
            if (auto end = buffered_.find('\n'); end != std::string::npos) {
                std::string line = buffered_.substr(0, end);
                buffered_.erase(0, end + 1);
                return line;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                ADD_FAILURE() << "no line from the driver";
                return {};
            }
            pollfd ready{child_->stdout_fd(), POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) {
                continue;
            }
            char chunk[4096];
            const ssize_t got = ::read(child_->stdout_fd(), chunk, sizeof chunk);
            if (got <= 0) {
                ADD_FAILURE() << "the driver closed its output";
                return {};
            }
            buffered_.append(chunk, static_cast<std::size_t>(got));
        }
    }

    // Closes standard input and returns every line written after that, up to the end of the
    // output, with the exit status.
    std::pair<std::vector<std::string>, int> finish() {
        child_->close_stdin();
        auto rest = read_pipe_to_end(child_->stdout_fd(), 16 << 20);
        EXPECT_TRUE(rest.has_value());
        std::string text = buffered_ + (rest ? rest->bytes : "");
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
    std::string buffered_;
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

} // namespace
} // namespace tessaline
