// BytePlus Ark and Qoder read through fake command-line tools that the tests build and put
// first on the search path: what the tools are given, how each way of failing reads, and that
// nothing a tool started outlives the read.

#include "additional/additional_test_support.h"
#include "additional/cli/byteplus.h"
#include "additional/cli/cli_runner.h"
#include "additional/cli/qoder.h"
#include "additional/local/local_reads.h"
#include "additional/local_test_support.h"
#include "additional/refresh.h"
#include "fixtures/adopted_children.h"
#include "fixtures/hung_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>

namespace tessaline {
namespace {

namespace fs = std::filesystem;
using testing::failure_text;
using testing::write_file;

constexpr std::string_view kFakeTool = TESSALINE_FAKE_BIN_DIR "/usage_cli";

const nlohmann::json kPlan = {
    {"viewer", {{"tenant", "byteplus"}}},
    {"items",
     {{{"subscribed", true},
       {"product", "coding-plan"},
       {"error", ""},
       {"periods",
        {{{"label", "weekly"}, {"percent", "42.5"}, {"reset_at", "2026-12-01T08:00:00+08:00"}},
         {{"label", "daily"}, {"percent", 10}},
         {{"label", "session"}, {"percent", 100.5}}}}},
      {{"subscribed", true},
       {"product", "coding-plan-team"},
       {"periods", {{{"label", "weekly"}, {"percent", 7}}}}}}}};

class CliSourcesTest : public testing::AdditionalServiceTest {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }

    void SetUp() override {
        fs::create_directories(bin());
        fs::create_directories(tmp());
        tools_.env = {"PATH=" + bin().string() + ":/usr/bin:/bin",
                      "HOME=" + (dir_.path() / "home").string(), "TMPDIR=" + tmp().string(),
                      "FAKE_USAGE_CLI_SCENARIO=" + (dir_.path() / "scenario.json").string(),
                      "LANG=C"};
        tools_.home = dir_.path() / "home";
        tools_.system_root = dir_.path() / "root";
    }

    fs::path bin() const { return dir_.path() / "bin"; }
    fs::path tmp() const { return dir_.path() / "tmp"; }
    fs::path log_file() const { return dir_.path() / "log.jsonl"; }
    fs::path input_log() const { return dir_.path() / "input.log"; }

    void install(const std::string& name) const {
        fs::create_symlink(std::string(kFakeTool), bin() / name);
    }

    void scenario(nlohmann::json value) const {
        value["log"] = log_file().string();
        if (value.contains("conversation")) {
            value["conversation"]["input_log"] = input_log().string();
        }
        write_file(dir_.path() / "scenario.json", value.dump());
    }

    // The logged runs (lines with "argv"), and the other log lines.
    std::vector<nlohmann::json> log_lines(std::string_view with) const {
        std::vector<nlohmann::json> lines;
        std::ifstream in(log_file());
        for (std::string line; std::getline(in, line);) {
            auto value = nlohmann::json::parse(line);
            if (value.contains(with)) {
                lines.push_back(std::move(value));
            }
        }
        return lines;
    }

    // The helpers that left the tools' sessions (scenario "escape") hold the tools' output open.
    // After the read none of our descriptors may be the reading end of such an output any more,
    // and the helpers have ended with the tool's run (whether the tool exited or was ended);
    // one that did not is killed here.
    void expect_escaped_output_released() const {
        std::set<std::string> held;
        for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ignored;
            held.insert(fs::read_symlink(entry.path(), ignored).string());
        }
        const auto helpers = log_lines("escaped");
        EXPECT_FALSE(helpers.empty());
        for (const auto& helper : helpers) {
            EXPECT_FALSE(held.contains(helper["output"].get<std::string>()))
                << "the reader still holds the output of " << helper["escaped"];
            const pid_t pid = helper["escaped"].get<pid_t>();
            if (!testing::ended_within(pid, std::chrono::seconds(10))) {
                ADD_FAILURE() << "helper " << pid << " outlived the tool's run";
                ::kill(pid, SIGKILL);
                EXPECT_TRUE(testing::ended_within(pid, std::chrono::seconds(10)));
            }
        }
    }

    // Runs `read` on a thread of its own and gives its result. A read that has not ended within
    // half a minute (six times the longest deadline these tests give a tool, and a test reads
    // at most five times: well inside the run's limit per test) fails the test with the reason:
    // its reader still waits on an output that a process of the tool holds open. The tool and
    // its helpers are then killed, which ends the output and so the read.
    template <typename Read> auto bounded(Read read) -> decltype(read()) {
        auto running = std::async(std::launch::async, std::move(read));
        if (running.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the read did not end within 30 s: its reader still waits on the "
                             "output of the tool or of a helper it left";
            for (const auto& helper : log_lines("escaped")) {
                ::kill(helper["escaped"].get<pid_t>(), SIGKILL);
            }
            // The helpers are ours to reap (this process is their subreaper) and the stuck
            // read has not reaped its tool, the last run logged: none of these ids is reused.
            if (const auto runs = log_lines("argv"); !runs.empty()) {
                ::kill(runs.back()["pid"].get<pid_t>(), SIGKILL);
            }
        }
        return running.get();
    }

    AdditionalResult read(const std::string& id, const std::string& name) {
        return bounded([&] {
            return read_local_or_cli_usage(service(), testing::reader_spec(id, name, "cli"),
                                           tools_);
        });
    }

    CliSearchContext tools_;
};

// Waits for `condition`, checking it every millisecond, for at most a minute (far more than any
// of these reads takes on a loaded machine). Whether it came true.
template <typename Condition> bool wait_for(Condition condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= limit) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::vector<std::string> sorted(std::vector<std::string> values) {
    std::sort(values.begin(), values.end());
    return values;
}

// ---- BytePlus Ark ----------------------------------------------------------------------------

class BytePlusTest : public CliSourcesTest {
protected:
    void SetUp() override {
        CliSourcesTest::SetUp();
        install("arkcli");
    }

    void commands(nlohmann::json usage, nlohmann::json auth = {{"out", R"({"logged_in":true})"}}) {
        scenario({{"commands", {{"auth", std::move(auth)}, {"usage", std::move(usage)}}}});
    }
};

TEST_F(BytePlusTest, ToolGetsItsArgumentsEnvironmentFolderAndNoInput) {
    commands({{"out", kPlan.dump()}});
    auto result = read("byteplus", "BytePlus Coding Plan");
    ASSERT_TRUE(result) << result.error().message;
    ASSERT_EQ(result->metrics.size(), 2u);
    EXPECT_EQ(result->metrics[0].label, "Personal \u00b7 Weekly");
    EXPECT_EQ(result->metrics[0].used_percent, 42.5);
    EXPECT_EQ(result->metrics[0].reset_at, 1'796'083'200'000);
    EXPECT_EQ(result->metrics[1].label, "Team seat \u00b7 Weekly");
    EXPECT_FALSE(result->metrics[1].reset_at);
    EXPECT_TRUE(result->warning) << "the 100.5 % window is left out with a warning";
    EXPECT_TRUE(result->notice->starts_with("BytePlus Coding Plan quota from the active Ark CLI"));

    const auto runs = log_lines("argv");
    ASSERT_EQ(runs.size(), 2u);
    const std::vector<std::vector<std::string>> expected_args{
        {"auth", "status", "--format", "json"}, {"usage", "plan", "--format", "json"}};
    auto expected_env = tools_.env;
    for (const char* entry : {"ARKCLI_NO_UPDATE_NOTIFIER=1", "ARKCLI_CALLER_TYPE=ai_agent",
                              "ARKCLI_CALLER_NAME=tessaline", "ARKCLI_SKILL_NAME=arkcli-usage"}) {
        expected_env.emplace_back(entry);
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        auto argv = runs[i]["argv"].get<std::vector<std::string>>();
        EXPECT_EQ(argv.at(0), (bin() / "arkcli").string());
        EXPECT_EQ(std::vector<std::string>(argv.begin() + 1, argv.end()), expected_args[i]);
        EXPECT_EQ(sorted(runs[i]["env"].get<std::vector<std::string>>()), sorted(expected_env));
        EXPECT_EQ(runs[i]["cwd"], tmp().string());
        EXPECT_EQ(runs[i]["stdin"], "");
    }
}

TEST_F(BytePlusTest, InheritedCallerSettingsAreReplaced) {
    tools_.env.emplace_back("ARKCLI_CALLER_NAME=someone");
    commands({{"out", kPlan.dump()}});
    ASSERT_TRUE(read("byteplus", "BytePlus"));
    const auto env = log_lines("argv").at(0)["env"].get<std::vector<std::string>>();
    EXPECT_EQ(std::count(env.begin(), env.end(), "ARKCLI_CALLER_NAME=tessaline"), 1);
    EXPECT_EQ(std::count(env.begin(), env.end(), "ARKCLI_CALLER_NAME=someone"), 0);
}

TEST_F(BytePlusTest, SignedOutAnswerNeverRunsTheUsageCommand) {
    for (const char* status : {R"({"logged_in":"true"})", R"({"logged_in":false})", "[]"}) {
        SCOPED_TRACE(status);
        fs::remove(log_file());
        commands({{"out", kPlan.dump()}}, {{"out", status}});
        EXPECT_EQ(failure_text(read("byteplus", "BytePlus")),
                  "Sign in using the BytePlus Ark CLI, then reconnect. Tessaline does not start a "
                  "login flow.");
        EXPECT_EQ(log_lines("argv").size(), 1u);
    }
}

TEST_F(BytePlusTest, EachWayOfFailingHasItsText) {
    struct Case {
        std::string name;
        nlohmann::json usage;
        std::string message;
    };
    const std::vector<Case> cases{
        {"exit 1",
         {{"out", kPlan.dump()}, {"exit", 1}},
         "The provider usage reader failed. Open its CLI and check your sign-in."},
        {"silence", nlohmann::json::object(),
         "The provider CLI returned an unsupported usage format."},
        {"two documents",
         {{"out", "{} {}"}},
         "The provider CLI returned an unsupported usage format."},
        {"past the cap",
         {{"out_bytes", kMaxCliOutputBytes + 1}},
         "The provider usage stream exceeds the read limit."},
        {"output closed, tool still running",
         {{"out", "{}"}, {"close_and_sleep", 10'000}},
         "The provider usage reader did not finish."},
        {"other tenant",
         {{"out", R"({"viewer":{"tenant":"BytePlus"},"items":[]})"}},
         "The provider returned no supported usage or balance data. No values were invented."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        commands(c.usage);
        auto result = read("byteplus", "BytePlus");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, c.message);
        EXPECT_EQ(result.error().code, ErrorCode::Unavailable);
    }
}

// The tools run in the temporary folder: one on a drive that stopped answering is named within
// the look's limit, before any tool starts there (its start would wait the start's whole limit
// and name only the tool), and the next read names it at once.
TEST_F(BytePlusTest, AWorkingFolderThatStoppedAnsweringIsNamed) {
    testing::HungFile hung;
    if (!hung.unavailable().empty()) {
        GTEST_SKIP() << "a folder that stops answering needs FUSE: " << hung.unavailable();
    }
    commands({{"out", kPlan.dump()}});
    env_set(tools_.env, "TMPDIR", hung.folder().string());
    hung.stop_answering();
    for (const char* read : {"the read that waits for the folder", "the next read"}) {
        SCOPED_TRACE(read);
        auto result = this->read("byteplus", "BytePlus");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message,
                  "The folder \"" + hung.folder().string() +
                      "\" did not answer in time. The drive or network share it is on may have "
                      "stopped responding.");
    }
    EXPECT_TRUE(log_lines("argv").empty()) << "a tool was started in the folder";
    hung.release();
}

TEST_F(BytePlusTest, OutputOfExactlyTheCapIsRead) {
    commands({{"json_bytes", kMaxCliOutputBytes}});
    auto value = run_cli_json(tools_, bin() / "arkcli", {"usage", "plan", "--format", "json"});
    ASSERT_TRUE(value) << value.error();
    EXPECT_EQ(value->get_ref<const std::string&>().size(), kMaxCliOutputBytes - 2);
}

// The deadline of a tool that hangs: long enough for the tool (and any helper it starts) to be
// running before it passes, even on a loaded machine; the test waits it out.
constexpr std::chrono::milliseconds kHangDeadline{5'000};

TEST_F(BytePlusTest, ToolThatNeverEndsItsOutputTimesOut) {
    commands({{"out", "{"}, {"sleep", 3'600'000}});
    auto value = bounded([&] {
        return run_cli_json(tools_, bin() / "arkcli", {"usage", "plan", "--format", "json"},
                            {.output_wait = kHangDeadline});
    });
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error(), "The provider usage command timed out.");
    const pid_t pid = log_lines("argv").at(0)["pid"].get<pid_t>();
    EXPECT_EQ(::kill(pid, 0), -1) << "the tool is killed and reaped";
}

TEST_F(BytePlusTest, HelperThatLeftTheSessionEndsWithTheRun) {
    // The helper keeps the output open: a tool that exits on its own takes it with it, so its
    // answer is read; one that hangs is ended at the deadline, helper and all.
    struct Case {
        const char* name;
        nlohmann::json command;
        bool answered;
    };
    const std::vector<Case> cases{
        {"the tool exits", {{"out", kPlan.dump()}}, true},
        {"the tool hangs", {{"out", kPlan.dump()}, {"sleep", 3'600'000}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(log_file());
        scenario({{"commands", {{"usage", c.command}}}, {"escape", true}});
        auto value = bounded([&] {
            return run_cli_json(tools_, bin() / "arkcli", {"usage", "plan", "--format", "json"},
                                {.output_wait = kHangDeadline});
        });
        if (c.answered) {
            ASSERT_TRUE(value) << value.error();
            EXPECT_EQ(*value, kPlan);
        } else {
            ASSERT_FALSE(value);
            EXPECT_EQ(value.error(), "The provider usage command timed out.");
        }
        expect_escaped_output_released();
    }
}

TEST_F(BytePlusTest, BackgroundChildOfTheToolIsGoneAfterASuccessfulRead) {
    commands({{"out", kPlan.dump()}, {"background", true}});
    ASSERT_TRUE(read("byteplus", "BytePlus"));
    const auto helpers = log_lines("grandchild");
    ASSERT_EQ(helpers.size(), 1u);
    // Ended and reaped with the tool's run, by the supervisor or by us.
    const pid_t pid = helpers[0]["grandchild"].get<pid_t>();
    if (!testing::ended_within(pid, std::chrono::seconds(10))) {
        ADD_FAILURE() << "the background child is still running";
        ::kill(pid, SIGKILL);
        (void)testing::reap_adopted(pid, std::chrono::seconds(10));
    }
}

TEST_F(BytePlusTest, ToolIsLookedForOnlyWhereItIsInstalled) {
    fs::remove(bin() / "arkcli");
    EXPECT_EQ(failure_text(read("byteplus", "BytePlus")),
              "Install the official BytePlus Ark CLI and sign in there before connecting.");

    // An empty PATH piece would mean the working folder: it is not searched.
    tools_.env[0] = "PATH=::" + (dir_.path() / "none").string();
    write_file(fs::current_path() / "arkcli", "");
    EXPECT_EQ(failure_text(read("byteplus", "BytePlus")),
              "Install the official BytePlus Ark CLI and sign in there before connecting.");
    fs::remove(fs::current_path() / "arkcli");

    write_file(dir_.path() / "home/.arkcli-bp/bin/arkcli", "not a program");
    EXPECT_EQ(failure_text(read("byteplus", "BytePlus")),
              "The provider usage reader could not start.");
}

TEST_F(BytePlusTest, AtMostTwoLocalReadsRunAtOnce) {
    commands({{"out", kPlan.dump()}}, {{"out", R"({"logged_in":false})"}, {"sleep", 1'500}});
    AdditionalProviderService& shared = service();
    std::vector<std::future<AdditionalResult>> reads;
    for (int i = 0; i < 3; ++i) {
        reads.push_back(std::async(std::launch::async, [this, &shared] {
            return read_local_or_cli_usage(
                shared, testing::reader_spec("byteplus", "BytePlus", "cli"), tools_);
        }));
    }
    for (auto& r : reads) {
        EXPECT_FALSE(r.get());
    }
    std::map<pid_t, std::pair<long long, long long>> runs;
    for (const auto& run : log_lines("argv")) {
        runs[run["pid"].get<pid_t>()].first = run["started_ms"].get<long long>();
    }
    for (const auto& end : log_lines("ended_ms")) {
        runs[end["pid"].get<pid_t>()].second = end["ended_ms"].get<long long>();
    }
    ASSERT_EQ(runs.size(), 3u);
    // Ends sort before starts at the same instant: a run that ended lets the next one begin.
    std::vector<std::pair<long long, int>> events;
    for (const auto& [pid, run] : runs) {
        events.emplace_back(run.first, 1);
        events.emplace_back(run.second, -1);
    }
    std::sort(events.begin(), events.end());
    int running = 0;
    int most = 0;
    for (const auto& [at, change] : events) {
        running += change;
        most = std::max(most, running);
    }
    EXPECT_EQ(most, 2);
}

// Refreshes that arrive while a read of the tool runs, or queue behind it, take that read's
// result: one run of the tool however many wait. A refresh after it has ended runs the tool
// again, since a tool's reading is never kept for later.
TEST_F(BytePlusTest, RefreshesQueuedBehindARunningReadShareItsResult) {
    // The tool's usage answer waits at a gate: a file this test holds locked.
    const fs::path gate = dir_.path() / "gate";
    write_file(gate, "");
    const UniqueFd held(::open(gate.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
    commands({{"out", kPlan.dump()}, {"gate", gate.string()}});
    add_spec(testing::reader_spec("byteplus", "BytePlus", "cli"));
    AdditionalProviderService& shared = service();
    shared.cli_tools = tools_;

    constexpr std::size_t kRefreshes = 6;
    std::vector<std::future<AdditionalResult>> refreshes;
    for (std::size_t i = 0; i < kRefreshes; ++i) {
        refreshes.push_back(std::async(std::launch::async, [&shared, i] {
            return refresh_additional_provider(shared, "byteplus", i % 2 == 0);
        }));
    }
    // One of them reads, held at the gate; the others wait for the provider.
    const auto lock = get_key_lock(shared.key_locks, "byteplus");
    const bool queued = wait_for([&] { return lock->contenders() == kRefreshes; });
    ASSERT_EQ(::flock(held.get(), LOCK_UN), 0);
    std::vector<AdditionalResult> results;
    for (auto& refresh : refreshes) {
        results.push_back(refresh.get());
    }
    ASSERT_TRUE(queued) << "the refreshes never all waited for the provider";
    ASSERT_TRUE(results[0]) << results[0].error().message;
    for (const auto& result : results) {
        EXPECT_EQ(result, results[0]);
    }
    const auto usage_runs = [&] {
        return std::ranges::count_if(log_lines("argv"),
                                     [](const auto& run) { return run["argv"][1] == "usage"; });
    };
    EXPECT_EQ(usage_runs(), 1);

    EXPECT_TRUE(refresh_additional_provider(shared, "byteplus", false));
    EXPECT_EQ(usage_runs(), 2);
}

TEST(BytePlusMapper, ReadsOnlyTheFirstEightItemsAndPeriods) {
    nlohmann::json plan = {{"viewer", {{"tenant", "byteplus"}}},
                           {"items", nlohmann::json::array()}};
    nlohmann::json periods = nlohmann::json::array();
    for (int i = 0; i < 10; ++i) {
        periods.push_back({{"label", "monthly"}, {"percent", i}});
    }
    for (int i = 0; i < 10; ++i) {
        plan["items"].push_back(
            {{"subscribed", true}, {"product", "coding-plan"}, {"periods", periods}});
    }
    plan["items"][1]["error"] = "quota service down";
    const auto usage = map_byteplus_usage({{"quota", plan}});
    EXPECT_EQ(usage.metrics.size(), 7u * 8u);
    EXPECT_TRUE(usage.warning);
    EXPECT_DOUBLE_EQ(usage.metrics.back().used_percent, 7.0);
}

// ---- Qoder -----------------------------------------------------------------------------------

constexpr std::string_view kInitializeLine =
    R"({"request":{"subtype":"initialize","type":"initialize"},"request_id":"tessaline-init","type":"control_request"})"
    "\n";

std::string answer(std::string_view id, nlohmann::json payload, std::string subtype = "success") {
    return nlohmann::json{
        {"type", "control_response"},
        {"response", {{"request_id", id}, {"subtype", subtype}, {"response", payload}}}}
        .dump();
}

const nlohmann::json kQoderUsage = {
    {"usage",
     {{"userType", "Pro"},
      {"userQuota", {{"used", 150}, {"total", 100}, {"remaining", "0"}, {"unit", "credits"}}},
      {"addOnQuota", {{"available", false}, {"used", 1}, {"total", 2}, {"unit", "credits"}}},
      {"orgResourcePackage", {{"used", 5}, {"cap", 0}, {"remaining", 20}, {"unit", "credits"}}}}}};

class QoderTest : public CliSourcesTest {
protected:
    void SetUp() override {
        CliSourcesTest::SetUp();
        install("qodercli");
    }

    // The tool's replies to each input line; with `exit_after`, it ends after that many lines
    // as `end` says (an exit code, a signal, or its output closed while it runs on); with
    // `close_input_after`, it stops reading its input after that many lines, before it replies.
    void replies(std::vector<std::vector<std::string>> lines,
                 std::optional<int> exit_after = std::nullopt,
                 const nlohmann::json& end = nlohmann::json::object(),
                 std::optional<int> close_input_after = std::nullopt) {
        nlohmann::json conversation = {{"replies", lines}, {"end", end}};
        if (exit_after) {
            conversation["exit_after"] = *exit_after;
        }
        if (close_input_after) {
            conversation["close_input_after"] = *close_input_after;
        }
        scenario({{"conversation", conversation}});
    }

    static std::vector<std::string> unrelated(int count) {
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i) {
            lines.push_back(i % 2 == 0 ? R"({"type":"system","n":1})"
                                       : answer("someone-else", nullptr));
        }
        return lines;
    }
};

TEST_F(QoderTest, ConversationSendsTheTwoRequestsAndMapsTheUsage) {
    replies(
        {{"", answer("tessaline-init", {{"ok", true}})}, {answer("tessaline-usage", kQoderUsage)}});
    auto result = read("qoder", "Qoder");
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->plan, "Pro");
    ASSERT_EQ(result->metrics.size(), 1u);
    EXPECT_EQ(result->metrics[0].label, "Plan allowance");
    EXPECT_EQ(result->metrics[0].used_percent, 150.0);
    EXPECT_EQ(testing::amount_values(*result),
              (std::vector<std::pair<std::string, double>>{
                  {"Plan allowance remaining", 0}, {"Organization allowance remaining", 20}}));
    EXPECT_FALSE(result->warning);

    const std::string input = testing::read_file(input_log());
    ASSERT_GE(input.size(), kInitializeLine.size());
    EXPECT_EQ(input.substr(0, kInitializeLine.size()), kInitializeLine);
    EXPECT_EQ(
        input.substr(kInitializeLine.size()),
        R"({"request":{"subtype":"get_usage_info","type":"get_usage_info"},"request_id":"tessaline-usage","type":"control_request"})"
        "\n");

    const auto run = log_lines("argv").at(0);
    const std::vector<std::string> expected{(bin() / "qodercli").string(),
                                            "--print",
                                            "--output-format",
                                            "stream-json",
                                            "--input-format",
                                            "stream-json",
                                            "--no-session-persistence",
                                            "--setting-sources",
                                            "",
                                            "--strict-mcp-config",
                                            "--disable-builtin-skills"};
    EXPECT_EQ(run["argv"].get<std::vector<std::string>>(), expected);
    EXPECT_EQ(sorted(run["env"].get<std::vector<std::string>>()), sorted(tools_.env));
    EXPECT_EQ(run["cwd"], tmp().string());
    EXPECT_EQ(::kill(run["pid"].get<pid_t>(), 0), -1) << "the tool is killed and reaped";
}

TEST_F(QoderTest, UnrelatedMessagesAreSkippedUpToTheirLimit) {
    for (int count : {255, 256}) {
        SCOPED_TRACE(count);
        auto lines = unrelated(count);
        lines.push_back(answer("tessaline-init", nullptr));
        replies({lines, {answer("tessaline-usage", kQoderUsage)}});
        auto result = read("qoder", "Qoder");
        if (count == 255) {
            EXPECT_TRUE(result) << result.error().message;
        } else {
            EXPECT_EQ(failure_text(result), "Qoder returned too many unrelated control messages.");
        }
    }
}

TEST_F(QoderTest, EachWayOfFailingEndsTheReadWellInsideTheTimeLimit) {
    struct Case {
        std::string name;
        std::vector<std::vector<std::string>> lines;
        std::optional<int> exit_after;
        nlohmann::json end;
        std::string message;
        std::optional<int> close_input_after = std::nullopt;
        // A tool whose output ended may still be exiting (its supervisor ending what it left):
        // only when the answer's wait is over is it told to have closed its output.
        bool told_at_the_answer_deadline = false;
    };
    const std::string exited = "Qoder exited without returning usage. Run Qoder in a terminal to "
                               "check its sign-in, then retry.";
    const std::string killed = "Qoder crashed or was killed before returning usage. Retry, or "
                               "reinstall Qoder if it keeps happening.";
    const nlohmann::json none = nlohmann::json::object();
    const std::vector<Case> cases{
        {"control request from the tool",
         {{R"({"type":"control_request","request_id":"x","request":{"subtype":"can_use_tool"}})",
           answer("tessaline-init", nullptr)}},
         std::nullopt,
         none,
         "Qoder requested an interactive action. Open Qoder separately; Tessaline does not "
         "approve tools or sign-in actions."},
        {"line that is not JSON",
         {{"hello", answer("tessaline-init", nullptr)}},
         std::nullopt,
         none,
         "Qoder returned an unsupported usage response."},
        {"exit without answer", {{R"({"type":"system"})"}}, 1, none, exited},
        {"exit with an error at once, before reading", {}, 0, {{"exit", 2}}, exited},
        {"exit with an error after the first answer",
         {{answer("tessaline-init", nullptr)}},
         1,
         {{"exit", 1}},
         exited},
        {"killed by a signal", {{R"({"type":"system"})"}}, 1, {{"signal", SIGTERM}}, killed},
        {"killed by a signal at once", {}, 0, {{"signal", SIGKILL}}, killed},
        {"input closed, exit after the first answer",
         {{answer("tessaline-init", nullptr)}},
         1,
         {{"exit", 1}},
         exited,
         1},
        {"input closed after the first answer, the tool running on",
         {{answer("tessaline-init", nullptr)}},
         std::nullopt,
         none,
         "Qoder's usage request could not be sent.",
         1},
        {"output closed, the tool running on",
         {{R"({"type":"system"})"}},
         1,
         {{"close_and_sleep", 60'000}},
         "Qoder closed its output without returning usage. Update Qoder, then retry.",
         std::nullopt,
         true},
        {"answer that is no success",
         {{answer("tessaline-init", nullptr)}, {answer("tessaline-usage", nullptr, "error")}},
         std::nullopt,
         none,
         "Qoder could not read account usage. Open Qoder and check its sign-in."},
        {"line over 256 KiB",
         {{R"({"type":"system","pad":")" + std::string(256 * 1024, 'x') + R"("})"}},
         std::nullopt,
         none,
         "Qoder's usage response exceeds the read limit."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(log_file());
        replies(c.lines, c.exit_after, c.end, c.close_input_after);
        const auto started = std::chrono::steady_clock::now();
        auto result = read("qoder", "Qoder");
        const auto took = std::chrono::steady_clock::now() - started;
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, c.message);
        if (c.told_at_the_answer_deadline) {
            EXPECT_GE(took, kQoderAnswerWait);
        } else {
            EXPECT_LT(took, kQoderAnswerWait / 2);
        }
        EXPECT_EQ(::kill(log_lines("argv").at(0)["pid"].get<pid_t>(), 0), -1);
    }
}

// Only a tool that runs on and says nothing for the whole wait has not answered in time.
TEST_F(QoderTest, ATooSlowToolIsToldApartFromOneThatEnded) {
    replies({{R"({"type":"system"})"}});
    auto result = read("qoder", "Qoder");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message,
              "Qoder did not return usage in time. Open Qoder, sign in and retry.");
    EXPECT_EQ(::kill(log_lines("argv").at(0)["pid"].get<pid_t>(), 0), -1);
}

// A tool that exited is told as one that exited however long its supervisor takes to report the
// exit: here the supervisor first waits, for a few seconds, for a helper the tool left that the
// kernel holds in a read of a hung file system.
TEST_F(QoderTest, AToolThatExitedIsToldSoWhileItsSupervisorStillEndsWhatItLeft) {
    testing::HungFile hung;
    if (!hung.unavailable().empty()) {
        GTEST_SKIP() << "a process in state D needs FUSE: " << hung.unavailable();
    }
    fs::remove(bin() / "qodercli");
    fs::create_symlink(TESSALINE_FAKE_BIN_DIR "/held_helper_tool", bin() / "qodercli");
    tools_.env.push_back("FAKE_HELD_FILE=" + hung.path().string());
    replies({{R"({"type":"system"})"}}, 1, {{"exit", 1}});
    auto result = read("qoder", "Qoder");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "Qoder exited without returning usage. Run Qoder in a "
                                      "terminal to check its sign-in, then retry.");
    hung.release();
    // The helper the kernel held past the supervisor's end comes to us once it can end.
    EXPECT_TRUE(testing::all_children_ended_within(std::chrono::seconds(60)))
        << "the run's helper lives on";
}

// A tool whose start is held (its program file on a drive that stopped answering) is named with
// that drive, by the read that waited for its start and by the next one, which it refuses at once.
TEST_F(QoderTest, AToolWhoseStartIsHeldIsNamedWithItsDrive) {
    testing::HungFile hung;
    if (!hung.unavailable().empty()) {
        GTEST_SKIP() << "a start held by a file needs FUSE: " << hung.unavailable();
    }
    fs::remove(bin() / "qodercli");
    fs::create_symlink(hung.path(), bin() / "qodercli");
    for (const char* read : {"the read that waits for the start", "the next read"}) {
        SCOPED_TRACE(read);
        auto result = this->read("qoder", "Qoder");
        ASSERT_FALSE(result);
        EXPECT_TRUE(testing::is_held_start_text(result.error().message, bin() / "qodercli"))
            << result.error().message;
    }
    hung.release();
    EXPECT_TRUE(testing::all_children_ended_within(std::chrono::seconds(60)))
        << "the held start lives on";
}

TEST_F(QoderTest, HelperThatLeftTheSessionDoesNotKeepTheReaderAfterTheAnswer) {
    const std::vector<std::vector<std::string>> lines{{answer("tessaline-init", nullptr)},
                                                      {answer("tessaline-usage", kQoderUsage)}};
    scenario({{"conversation", {{"replies", lines}}}, {"escape", true}});
    for (int i = 0; i < 3; ++i) {
        auto result = read("qoder", "Qoder");
        EXPECT_TRUE(result) << result.error().message;
    }
    expect_escaped_output_released();
}

TEST_F(QoderTest, SecondNameInAHomeFolderIsFoundLast) {
    fs::remove(bin() / "qodercli");
    EXPECT_EQ(failure_text(read("qoder", "Qoder")),
              "Install the official Qoder CLI and sign in there, then connect again.");
    fs::create_directories(dir_.path() / "home/.qoder/bin");
    fs::create_symlink(std::string(kFakeTool), dir_.path() / "home/.qoder/bin/qoder");
    replies({{answer("tessaline-init", nullptr)}, {answer("tessaline-usage", kQoderUsage)}});
    EXPECT_TRUE(read("qoder", "Qoder"));
}

TEST(QoderMapper, UnitsOfMoreThan32BytesGiveNoAmount) {
    nlohmann::json usage = kQoderUsage;
    usage["usage"]["userQuota"]["unit"] = std::string(33, 'u');
    usage["usage"]["orgResourcePackage"]["unit"] = std::string(32, 'u');
    const auto mapped = map_qoder_usage({{"quota", usage}});
    ASSERT_EQ(mapped.amounts.size(), 1u);
    EXPECT_EQ(mapped.amounts[0].label, "Organization allowance remaining");
    EXPECT_TRUE(map_qoder_usage({{"quota", nlohmann::json::object()}}).metrics.empty());
}

} // namespace
} // namespace tessaline
