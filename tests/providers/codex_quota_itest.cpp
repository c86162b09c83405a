// Codex quota sessions against the fake app-server (tests/fakes/codex.cpp), a real child.

#include "providers/codex/quota.h"

#include "fixtures/adopted_children.h"
#include "fixtures/fake_codex.h"
#include "fixtures/hung_file.h"
#include "fixtures/own_threads.h"
#include "fixtures/process_tree.h"
#include "providers/cli_discovery.h"
#include "providers/codex/session_children.h"
#include "providers/codex/token_session.h"
#include "support/held_place.h"
#include "support/json.h"
#include "support/unique_fd.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <future>
#include <iostream>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tessaline {
namespace {

using Json = nlohmann::json;
using testing::answered_session;
using testing::FakeCodex;
using testing::process_gone;

// Scripted as the server's answer and also expected in the result, so the equality checks prove
// that the session hands the "result" member on unchanged, with the outer "rateLimits" member
// still in place.
const Json kRateLimits = {
    {"rateLimits",
     {{"planType", "plus"},
      {"primary",
       {{"usedPercent", 12.5}, {"windowDurationMins", 300}, {"resetsAt", 1'750'001'000}}}}}};

// The access token is a distinctive text, so a search through a start record finds it wherever it
// might have leaked. The account id is set here; signing in without one has its own test.
const AccountToken kToken{"chatgpt-access-token-123", "acct-42"};

// How long a killed helper may take to come to us; one that still runs by then was not killed.
constexpr auto kHelperWait = std::chrono::seconds(10);

// Every started child is gone and reaped, and no token session folder is left.
void expect_nothing_left(const FakeCodex& fake) {
    // With no recorded start this loop checks nothing, so a test that depends on the server having
    // run must also check the number of starts.
    for (const auto& start : fake.starts()) {
        EXPECT_TRUE(process_gone(start["pid"].get<int>())) << start["pid"];
    }
    EXPECT_TRUE(fake.token_folders().empty());
}

// Takes its list by value and sorts that copy. Environment lists are compared through it, as their
// order is of no interest while a missing, extra or repeated entry still makes them differ.
std::vector<std::string> sorted(std::vector<std::string> list) {
    std::sort(list.begin(), list.end());
    return list;
}

// The folder of the test process itself, which the server of a profile session is expected to run
// in. A token session runs in its private home instead.
std::string current_folder() {
    return std::filesystem::current_path().string();
}

TEST(CodexQuotaSession, ProfileSessionReadsTheLimitsWithThePlainArgumentsAndEnvironment) {
    FakeCodex fake;
    fake.script(answered_session({{"result", kRateLimits}}));
    const auto result =
        read_codex_quota(fake.profile(), fake.settings({"PATH=/usr/bin", "LANG=C"}));
    EXPECT_EQ(result, CodexQuotaResult{CodexQuotaResult::Limits{kRateLimits}});

    const auto starts = fake.starts();
    // An ASSERT, because the lines below index starts[0], which must exist.
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]["argv"], Json::array({FakeCodex::executable().string(), "app-server",
                                              "--listen", "stdio://"}));
    // The whole list is compared, not just the wanted entries, so a variable added to the child's
    // environment by mistake fails the test as surely as a missing one.
    auto expected_env = fake.base_environment({"PATH=/usr/bin", "LANG=C"});
    expected_env.push_back("CODEX_HOME=" + fake.profile().string());
    EXPECT_EQ(sorted(starts[0]["env"].get<std::vector<std::string>>()), sorted(expected_env));
    EXPECT_EQ(starts[0]["cwd"], current_folder());

    // Members in name order, no "jsonrpc" member, fixed ids.
    EXPECT_EQ(
        fake.received_lines(),
        (std::vector<std::string>{
            R"({"id":0,"method":"initialize","params":{"clientInfo":{"name":"tessaline","title":"Tessaline","version":"0.1.5"}}})",
            R"({"method":"initialized","params":{}})",
            R"({"id":1,"method":"account/rateLimits/read"})"}));
    expect_nothing_left(fake);
}

TEST(CodexQuotaSession, TokenSessionSignsInOverTheSessionInAPrivateHome) {
    FakeCodex fake;
    // The fake writes auth.json before it answers the login, so the session's private folder is
    // not empty when the session ends. The check at the end of the test then shows that a folder
    // with content is removed too.
    Json steps = Json::array({{{"await", "initialize"}},
                              {{"answer", {{"result", Json::object()}}}},
                              {{"await", "account/login/start"}},
                              {{"write_home_file", "auth.json"}},
                              {{"answer", {{"result", {{"type", "chatgptAuthTokens"}}}}}},
                              {{"await", "account/rateLimits/read"}},
                              {{"answer", {{"result", kRateLimits}}}}});
    fake.script(steps);
    // Everything but PATH here could send the CLI to another account, another server or another
    // home. None of it may reach the child: the expected environment below keeps PATH alone from
    // this list and sets CODEX_HOME anew.
    const std::vector<std::string> inherited = {"PATH=/usr/bin", "OPENAI_API_KEY=sk-user",
                                                "OPENAI_BASE_URL=https://proxy.test",
                                                "CODEX_API_KEY=ck-user", "CODEX_HOME=/elsewhere"};
    const auto result = read_codex_quota_with_token(kToken, fake.settings(inherited));
    EXPECT_EQ(result, CodexQuotaResult{CodexQuotaResult::Limits{kRateLimits}});

    const auto starts = fake.starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]["argv"],
              Json::array({FakeCodex::executable().string(), "app-server", "--listen", "stdio://",
                           "-c", "cli_auth_credentials_store=\"file\""}));
    const std::string home = starts[0]["cwd"].get<std::string>();
    // A process reports its working folder with symbolic links resolved, so the temporary folder
    // must be resolved as well before the two paths can be compared.
    const auto canonical_temp = std::filesystem::canonical(fake.temp_folder());
    EXPECT_EQ(std::filesystem::path(home).parent_path(), canonical_temp);
    EXPECT_TRUE(std::filesystem::path(home).filename().string().starts_with("tessaline-token-"));
    // Octal, read, write and search for the owner only. The value comes from the record of the
    // start, so the folder must already have this mode when the server begins to run, before any
    // credential is written to it.
    EXPECT_EQ(starts[0]["home_mode"], 0700);
    // CODEX_HOME must equal the folder the child was started in, and the inherited "/elsewhere"
    // must be replaced, not kept beside it: a second CODEX_HOME entry would make the sorted lists
    // differ.
    auto expected_env = fake.base_environment({"PATH=/usr/bin"});
    expected_env.push_back("CODEX_HOME=" + home);
    EXPECT_EQ(sorted(starts[0]["env"].get<std::vector<std::string>>()), sorted(expected_env));

    // The token reaches the CLI only through its input.
    const auto received = fake.received();
    // Four messages, one more than in a profile session: the login goes between "initialized" and
    // the rate-limit read. The ids belong to the kind of request and do not count up: the login
    // has id 2 although it is sent before the read, which has id 1.
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[0]["params"]["capabilities"], Json({{"experimentalApi", true}}));
    EXPECT_EQ(received[2], Json({{"id", 2},
                                 {"method", "account/login/start"},
                                 {"params",
                                  {{"type", "chatgptAuthTokens"},
                                   {"accessToken", kToken.access_token},
                                   {"chatgptAccountId", "acct-42"}}}}));
    EXPECT_EQ(received[3], Json({{"id", 1}, {"method", "account/rateLimits/read"}}));
    // The record holds the arguments, the environment and the working folder, so one search
    // through its dumped text covers all of these ways in which the token could have been passed.
    EXPECT_EQ(starts[0].dump().find(kToken.access_token), std::string::npos);
    expect_nothing_left(fake);
}

TEST(CodexQuotaSession, ATokenWithoutAccountIdSignsInWithoutTheMember) {
    FakeCodex fake;
    fake.script(Json::array({{{"await", "initialize"}},
                             {{"answer", {{"result", Json::object()}}}},
                             {{"await", "account/login/start"}},
                             {{"answer", {{"result", {{"type", "chatgptAuthTokens"}}}}}},
                             {{"await", "account/rateLimits/read"}},
                             {{"answer", {{"result", kRateLimits}}}}}));
    // Without an account id the member must be left out, not sent as null. The exact line is
    // compared below, so a "chatgptAccountId" of any value would fail the test.
    const AccountToken token{"chatgpt-access-token-123", std::nullopt};
    EXPECT_EQ(read_codex_quota_with_token(token, fake.settings()),
              CodexQuotaResult{CodexQuotaResult::Limits{kRateLimits}});
    const auto lines = fake.received_lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(
        lines[2],
        R"({"id":2,"method":"account/login/start","params":{"accessToken":"chatgpt-access-token-123","type":"chatgptAuthTokens"}})");
    expect_nothing_left(fake);
}

// `count` tiny notification lines.
std::string notifications(std::size_t count) {
    // An empty object has neither id nor method, so it counts as an unrelated message. At 3 bytes
    // a line, 256 of them are 768 bytes, far below the output budget, so it is the message count
    // and not the size that ends a flood.
    std::string lines;
    for (std::size_t i = 0; i < count; ++i) {
        lines += "{}\n";
    }
    return lines;
}

TEST(CodexQuotaSession, OutcomesOfTheExchange) {
    // The common beginning of most cases: the fake waits for initialize and answers it with an
    // empty result, so that what follows is tested on an initialized session.
    const Json init =
        Json::array({{{"await", "initialize"}}, {{"answer", {{"result", Json::object()}}}}});
    // Appends the steps one by one to a copy of init, which leaves init as it is for the next
    // case. Pushing the array as a whole would nest it as a single step.
    auto then = [&](Json more) {
        Json steps = init;
        for (auto& step : more) {
            steps.push_back(step);
        }
        return steps;
    };
    // An array of two steps. The case that uses it picks login_ok[0] and login_ok[1] singly, as
    // its own braces already build the surrounding array.
    const Json login_ok =
        Json::array({{{"await", "account/login/start"}},
                     {{"answer", {{"result", {{"type", "chatgptAuthTokens"}}}}}}});
    const Json await_read = {{"await", "account/rateLimits/read"}};

    // The flag `token` selects which of the two reads runs the steps. The expected value is
    // compared as a whole, so the kind of outcome and its message both have to match.
    struct Case {
        const char* name;
        Json steps;
        bool token;
        CodexQuotaResult expected;
    };
    const auto failed = [](std::string_view text) { return codex_quota_failed(text); };
    // The outcome for an answer that has the right id but no "result" member: it counts as
    // success, with JSON null as the limits.
    const auto limits_null = CodexQuotaResult{CodexQuotaResult::Limits{nullptr}};
    // Three cases worth tracing. In the noise case the ids 7, 1.0 and "1" all fail to match the
    // integer 1, so the type of an id counts as well as its value. In the restart case 255 + 255 =
    // 510 unrelated messages pass, because neither wait reaches 256 by itself. In the rate-limit
    // case the server asks for 5 seconds and the outcome says 30, so a very short wait is not
    // passed on as it came.
    const Case cases[] = {
        {"garbage", then({{{"raw", "this is not JSON\n"}}}), false,
         failed(kCodexUnsupportedResponseMessage)},
        {"an empty line", then({{{"raw", "\n"}}}), false, failed(kCodexUnsupportedResponseMessage)},
        {"invalid UTF-8 ends the reader", then({{{"raw_hex", "7b226d6574686f64223a22ff227d0a"}}}),
         false, failed(kCodexLookupIncompleteMessage)},
        {"the server exits early", Json::array({{{"await", "initialize"}}, {{"exit", 0}}}), false,
         failed(kCodexLookupIncompleteMessage)},
        {"one endless line", Json::array({{{"raw", std::string(kAppServerOutputBudget + 1, 'z')}}}),
         false, failed(kCodexOversizeMessage)},
        {"initialize refused",
         Json::array({{{"await", "initialize"}}, {{"answer", {{"error", nullptr}}}}}), false,
         failed(kCodexInitializeFailedMessage)},
        {"noise before the answer is ignored",
         then({await_read,
               {{"send", {{"method", "account/updated"}, {"params", Json::object()}}}},
               {{"send", {{"id", 7}, {"result", 1}}}},
               {{"send", {{"id", 1.0}, {"result", 1}}}},
               {{"send", {{"id", "1"}, {"result", 1}}}},
               {{"send", Json::array({1, 2})}},
               {{"answer", Json::object()}}}),
         false, limits_null},
        {"255 notifications before an answer are read",
         then({await_read,
               {{"raw", notifications(kMaxUnrelatedMessages - 1)}},
               {{"answer", Json::object()}}}),
         false, limits_null},
        {"a flood of notifications ends the session at the 256th",
         then({await_read,
               {{"raw", notifications(kMaxUnrelatedMessages)}},
               {{"answer", Json::object()}}}),
         false, failed(kCodexUnsupportedResponseMessage)},
        {"the count of unrelated messages starts again at each awaited answer",
         Json::array({{{"await", "initialize"}},
                      {{"raw", notifications(kMaxUnrelatedMessages - 1)}},
                      {{"answer", {{"result", Json::object()}}}},
                      await_read,
                      {{"raw", notifications(kMaxUnrelatedMessages - 1)}},
                      {{"answer", Json::object()}}}),
         false, limits_null},
        {"a login answer of another type",
         then({{{"await", "account/login/start"}},
               {{"answer", {{"result", {{"type", "apiKey"}}}}}}}),
         true, failed(kCodexTokenRefusedMessage)},
        {"a login answer without a type",
         then({{{"await", "account/login/start"}}, {{"answer", {{"result", Json::object()}}}}}),
         true, failed(kCodexTokenRefusedMessage)},
        {"a rate-limit error",
         then({await_read,
               {{"answer",
                 {{"error",
                   {{"code", -32603},
                    {"data", {{"httpStatusCode", 429}, {"retryAfterSeconds", 5}}}}}}}}}),
         false,
         CodexQuotaResult{
             CodexQuotaResult::RateLimited{30, std::string(kCodexRateLimitedMessage)}}},
        {"a sign-in error with a token",
         then({login_ok[0], login_ok[1], await_read, {{"answer", {{"error", {{"code", 401}}}}}}}),
         true, failed(kCodexTokenCannotReadMessage)},
    };
    // A new fake for each case keeps its starts and messages apart from those of the others, which
    // the count of exactly one start relies on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCodex fake;
        fake.script(c.steps);
        const auto settings = fake.settings();
        const auto result = c.token ? read_codex_quota_with_token(kToken, settings)
                                    : read_codex_quota(fake.profile(), settings);
        EXPECT_EQ(result, c.expected);
        // One start for failures too: a session that went wrong is not tried again behind the
        // caller's back.
        EXPECT_EQ(fake.starts().size(), 1u);
        expect_nothing_left(fake);
    }
}

TEST(CodexQuotaSession, TheTokenRefreshRequestIsAnsweredWithItsOwnId) {
    // The session engine alone, so the fake can finish reading before anyone kills it.
    FakeCodex fake;
    // The server's request arrives while the client still waits for the answer to initialize. The
    // last step waits for a method that is not sent, so the fake goes on reading, and records the
    // client's reply, until its input is closed.
    fake.script(
        Json::array({{{"await", "initialize"}},
                     {{"send", {{"id", "srv-1"}, {"method", "account/chatgptAuthTokens/refresh"}}}},
                     {{"await", "never"}}}));
    // The child is started here with its two pipes and not through read_codex_quota, so the test
    // owns it and decides when it ends.
    SpawnOptions options;
    options.program = FakeCodex::executable();
    options.env = fake.base_environment({});
    options.pipe_stdin = true;
    options.pipe_stdout = true;
    auto child = spawn_process(options);
    ASSERT_TRUE(child) << child.error();
    // A request to refresh the token ends the session with the message about an expired token,
    // long before the 20 seconds are over.
    EXPECT_EQ(run_codex_app_server(*child, std::chrono::seconds(20), std::nullopt),
              codex_quota_failed(kCodexTokenExpiredMessage));
    // Its input is closed now, which ends the fake.
    auto waited = child->wait_until(std::chrono::steady_clock::now() + std::chrono::seconds(20));
    // The first operand says that waiting itself did not fail, the second that the child ended in
    // time. The record is read only after this point, when the fake can add nothing more to it.
    ASSERT_TRUE(waited && *waited);
    const auto received = fake.received();
    // Just initialize and the reply. The request came before initialize was answered, so neither
    // "initialized" nor the rate-limit read was sent. The reply repeats the string id "srv-1" as
    // it was received.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(
        received[1],
        Json({{"id", "srv-1"},
              {"error",
               {{"code", -32000}, {"message", "Reconnect the account token in Tessaline."}}}}));
}

// Server output of exactly `total` bytes: the initialize answer, one padding notification and
// the rate-limit answer as the last line.
std::string output_of_size(std::size_t total) {
    // Initialize is answered with the id alone, without a result, which is enough for the session
    // to go on.
    const std::string init_line = R"({"id":0})"
                                  "\n";
    const std::string answer_line = R"({"id":1,"result":null})"
                                    "\n";
    // The head and the tail enclose the padding in one well-formed notification, so the bytes
    // count against the budget while only a single unrelated message is added.
    const std::string head = R"({"method":"pad","params":")";
    const std::string tail = "\"}\n";
    // The fixed parts take 9 + 23 + 26 + 3 = 61 bytes, so a total of 1,048,576 leaves 1,048,515
    // for the padding. The total must be at least 61: the subtraction is unsigned and would wrap
    // round to a huge length.
    const std::size_t fill =
        total - init_line.size() - answer_line.size() - head.size() - tail.size();
    // The answer comes last, so a session can succeed only if it accepts the output up to its
    // final byte.
    return init_line + head + std::string(fill, 'x') + tail + answer_line;
}

TEST(CodexQuotaSession, TheOutputBudgetCoversExactlyOneMebibyte) {
    struct Case {
        std::size_t total;
        CodexQuotaResult expected;
    };
    // The two sides of the limit: output of exactly the budget is still read to its answer, and
    // one byte more fails, although the same answer is in it.
    const Case cases[] = {
        {kAppServerOutputBudget, CodexQuotaResult{CodexQuotaResult::Limits{nullptr}}},
        {kAppServerOutputBudget + 1, codex_quota_failed(kCodexOversizeMessage)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        FakeCodex fake;
        const std::string output = output_of_size(c.total);
        // Guards the arithmetic of output_of_size: a total that is off by one would test the wrong
        // side of the limit.
        ASSERT_EQ(output.size(), c.total);
        // The fake writes everything after initialize in one piece, without waiting for the
        // rate-limit read. Its answer may therefore be in the pipe before the request is sent, and
        // is accepted all the same.
        fake.script(Json::array({{{"await", "initialize"}}, {{"raw", output}}}));
        EXPECT_EQ(read_codex_quota(fake.profile(), fake.settings()), c.expected);
        expect_nothing_left(fake);
    }
}

TEST(CodexQuotaSession, SilenceUntilTheDeadlineTimesOutAndKillsTheChild) {
    // Both kinds of read must keep the limit. The token read also has its private folder to remove
    // after the timeout, which the final check covers.
    for (bool token : {false, true}) {
        SCOPED_TRACE(token ? "token" : "profile");
        FakeCodex fake;
        fake.script(Json::array({{{"hang", true}}}));
        const auto settings = fake.settings({"PATH=/usr/bin"}, std::chrono::milliseconds(300));
        const auto result = token ? read_codex_quota_with_token(kToken, settings)
                                  : read_codex_quota(fake.profile(), settings);
        EXPECT_EQ(result, codex_quota_failed(kCodexTimedOutMessage));
        expect_nothing_left(fake);
    }
}

// Whether the helper `pid` was killed: the server's supervisor ends and reaps it, or it comes to
// this process (a child subreaper) once a group kill took the supervisor too. A helper that
// still runs is killed here, so a failing test leaves nothing behind.
bool helper_was_killed(pid_t pid) {
    // Waits for the end instead of looking once, because a killed process needs a moment to
    // disappear and be reaped.
    if (testing::ended_within(pid, kHelperWait)) {
        return true;
    }
    ::kill(pid, SIGKILL);
    (void)testing::reap_adopted(pid, kHelperWait);
    // The helper is gone by now, but it was this function that ended it, so the answer stays
    // false.
    return false;
}

// Becoming a subreaper is a setting of the whole process and lasts until it is changed, so it is
// still in force for tests that run later in the same process.
TEST(CodexQuotaSession, TheServersOwnHelpersEndWithTheSession) {
    // Orphaned helpers come to us, so the test can tell how they ended.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // The steps in after_helper decide how the session ends: by an answer, by its time limit or by
    // the server's own exit. The helper must be gone after each of them.
    struct Case {
        const char* name;
        Json after_helper;
        std::chrono::milliseconds time_limit;
        CodexQuotaResult expected;
    };
    const Case cases[] = {
        {"an answered session", answered_session({{"result", kRateLimits}}),
         std::chrono::seconds(20), CodexQuotaResult{CodexQuotaResult::Limits{kRateLimits}}},
        // Long enough for the helper to be running when the limit passes, even on a loaded
        // machine.
        {"a server that never answers", Json::array({{{"hang", true}}}), std::chrono::seconds(5),
         codex_quota_failed(kCodexTimedOutMessage)},
        {"a server that exits early", Json::array({{{"await", "initialize"}}, {{"exit", 1}}}),
         std::chrono::seconds(20), codex_quota_failed(kCodexLookupIncompleteMessage)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCodex fake;
        // The helper is started before any exchange, so it already exists whichever way the
        // session ends. The steps of the case are then appended one by one.
        Json steps = Json::array({fake.helper_step()});
        steps.insert(steps.end(), c.after_helper.begin(), c.after_helper.end());
        fake.script(steps);
        EXPECT_EQ(read_codex_quota(fake.profile(), fake.settings({"PATH=/usr/bin"}, c.time_limit)),
                  c.expected);
        const auto helpers = fake.helper_pids();
        // Without this check a helper that was never started would leave helpers[0] out of range.
        ASSERT_EQ(helpers.size(), 1u);
        EXPECT_TRUE(helper_was_killed(helpers[0]));
        expect_nothing_left(fake);
    }
}

TEST(CodexQuotaSession, AServerThatCannotBeEndedDoesNotHoldTheRead) {
    // Its supervisor stopped, or the server held by the kernel in a read that never answers
    // (state D, where SIGKILL waits too): the supervisor cannot finish, and the read answers
    // by its time limit plus the end grace all the same.
    for (bool in_state_d : {false, true}) {
        SCOPED_TRACE(in_state_d ? "server in state D" : "supervisor stopped");
        // Declared before the fake, so it is destroyed after it. It stays empty in the
        // stopped-supervisor case, where the later reset() calls do nothing.
        std::optional<testing::HungFile> hung;
        FakeCodex fake;
        if (in_state_d) { // the last case: a skip leaves none untried
            hung.emplace();
            if (!hung->unavailable().empty()) {
                GTEST_SKIP() << "server in state D: " << hung->unavailable();
            }
            fake.script(Json::array({{{"read_file", hung->path().string()}}}));
        } else {
            fake.script(Json::array({{{"hang", true}}}));
        }
        const auto settings = fake.settings({"PATH=/usr/bin"}, std::chrono::seconds(3));
        // The read runs on a thread of its own, so that this one can stop the supervisor
        // meanwhile. The future of std::async waits in its destructor, so an ASSERT that returns
        // early still lets the read finish before the settings and the fake it refers to are
        // destroyed.
        auto reading = std::async(std::launch::async,
                                  [&] { return read_codex_quota(fake.profile(), settings); });
        const auto started = std::chrono::steady_clock::now();
        // Waits for the start record, as the server's pid is needed below. The wait is bounded, so
        // a server that does not start fails the test instead of hanging it.
        while (fake.starts().empty() && std::chrono::steady_clock::now() - started < kHelperWait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(fake.starts().size(), 1u) << "the server did not start";
        const pid_t server = fake.starts()[0]["pid"].get<pid_t>();
        if (in_state_d) {
            // The server must really be inside the held read first; until then a SIGKILL would
            // still end it and the case would prove nothing.
            ASSERT_TRUE(hung->read_held_within(kHelperWait)) << "the server's read did not arrive";
        } else {
            ::kill(-::getpgid(server), SIGSTOP); // the supervisor leads the group
        }
        // The read's own limit is 3 seconds, so 60 leaves ample room for the end grace and a slow
        // machine, and only a read that is truly stuck fails here.
        const bool answered =
            reading.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        EXPECT_TRUE(answered) << "the read waited for a server that cannot be ended";
        // Removes whatever holds the read, so that reading.get() below can return and the failure
        // is reported instead of the test blocking.
        if (!answered) {
            ::kill(-::getpgid(server), SIGKILL);
            hung.reset();
        }
        EXPECT_EQ(reading.get(), codex_quota_failed(kCodexTimedOutMessage));
        // Releases the held file, so the kernel lets go of the server and a SIGKILL already sent
        // to it can take effect. The next line relies on this in the state D case.
        hung.reset();
        EXPECT_TRUE(testing::ended_within(server, kHelperWait));
    }
}

// The supervisor of a start that is still under way, a child of this process running
// `program`: the supervisor's argv names it (its argv[2]). -1 when there is none.
pid_t supervisor_of_start(const std::filesystem::path& program) {
    // Looks only at this process's own children. One that ends during the search has no readable
    // cmdline any more, yields an empty argv and is passed over.
    for (pid_t child : testing::children_of(::getpid())) {
        std::ifstream cmdline("/proc/" + std::to_string(child) + "/cmdline");
        std::vector<std::string> argv;
        // The kernel separates the arguments in cmdline with NUL bytes, so an argument that
        // contains spaces or line breaks is still read in one piece.
        for (std::string arg; std::getline(cmdline, arg, '\0');) {
            argv.push_back(arg);
        }
        // The size is checked first, as argv[2] exists only with three or more arguments. The path
        // must match the whole argument exactly, so give `program` as it was given to the start.
        if (argv.size() > 2 && argv[2] == program.string()) {
            return child;
        }
    }
    // Callers pass the result straight to pidfd_open, which refuses -1, so a supervisor that was
    // not found shows as an invalid descriptor.
    return -1;
}

// Whether the process `pidfd` names still runs.
bool still_runs(int pidfd) {
    // A pidfd becomes readable once its process has ended. With a timeout of 0, poll returns at
    // once: 0 means no event, so the process still runs, and 1 means it has ended.
    pollfd exited{pidfd, POLLIN, 0};
    return ::poll(&exited, 1, 0) == 0;
}

// A Codex CLI whose program file sits on a file system whose reads never answer: its start
// holds until the start limit. A start of one read holds no other read.
TEST(CodexQuotaSession, AHeldStartHoldsNoOtherProfilesRead) {
    testing::HungFile hung;
    if (!hung.unavailable().empty()) {
        GTEST_SKIP() << "a start held by a file needs FUSE: " << hung.unavailable();
    }
    FakeCodex held_profile;
    auto held_settings = held_profile.settings();
    // Stands in for the CLI search and ignores its deadline: the search succeeds at once, and the
    // hold begins only when the program is started.
    held_settings.find_cli = [&](SteadyInstant) -> CliSearch { return hung.path(); };
    auto held = std::async(std::launch::async,
                           [&] { return read_codex_quota(held_profile.profile(), held_settings); });
    // From here on the start is known to be stuck in its file, and its supervisor exists for the
    // search that follows.
    ASSERT_TRUE(hung.read_held_within(kHelperWait)) << "the CLI's start did not reach its file";
    // A pidfd keeps naming this very supervisor, even if its pid is used again after its end, so
    // the checks below cannot mistake another process for it.
    const UniqueFd held_start(
        static_cast<int>(::syscall(SYS_pidfd_open, supervisor_of_start(hung.path()), 0)));
    ASSERT_TRUE(held_start) << "the held start's supervisor was not found";

    FakeCodex other;
    other.script(answered_session({{"result", kRateLimits}}));
    EXPECT_EQ(read_codex_quota(other.profile(), other.settings()),
              CodexQuotaResult{CodexQuotaResult::Limits{kRateLimits}});
    // Checked after the other read has answered. If the held start were over by now, that read
    // might simply have waited for it, and its success would prove nothing.
    EXPECT_TRUE(still_runs(held_start.get()))
        << "the other profile's read answered only once the held start had ended";

    // The file system goes: the held start fails at once, and its supervisor with it.
    hung.release();
    ASSERT_EQ(held.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "the held read did not answer once its file went";
    // The failure is that of a start, not a timeout: the file went away before the held read
    // reached its limit.
    EXPECT_EQ(held.get(), codex_quota_failed(kCodexStartFailedMessage));
    EXPECT_FALSE(still_runs(held_start.get()));
}

// A read whose CLI's start is held (its program file on a drive that stopped answering) names
// the CLI and that drive at its limit, and so does the next read, at once, while the start is
// held; neither asks the user to look at an app-server that could not be started.
TEST(CodexQuotaSession, AHeldStartNamesTheCliAndTheNextReadAnswersSoAtOnce) {
    testing::HungFile hung;
    if (!hung.unavailable().empty()) {
        GTEST_SKIP() << "a start held by a file needs FUSE: " << hung.unavailable();
    }
    FakeCodex fake;
    auto settings = fake.settings({"PATH=/usr/bin"}, std::chrono::milliseconds(500));
    settings.find_cli = [&](SteadyInstant) -> CliSearch { return hung.path(); };
    // Both passes run the same code with the same settings; what differs is the state the first
    // one leaves behind, a start that is still held.
    for (const char* read : {"the read that waits for the start", "the next read"}) {
        SCOPED_TRACE(read);
        auto held = std::async(std::launch::async,
                               [&] { return read_codex_quota(fake.profile(), settings); });
        ASSERT_EQ(held.wait_for(std::chrono::seconds(60)), std::future_status::ready)
            << "the read waited for a CLI whose start is held";
        const auto result = held.get();
        // Only the kind of outcome is fixed here. The message is checked by a predicate that is
        // given the program's path, so it is fetched from the variant instead of compared as a
        // whole result.
        const auto* failed = std::get_if<CodexQuotaResult::Failed>(&result.outcome);
        ASSERT_NE(failed, nullptr);
        EXPECT_TRUE(testing::is_held_start_text(failed->message, hung.path())) << failed->message;
    }
    // The held start fails once its file system goes, and its supervisor ends with it.
    hung.release();
    // Neither read waited for the held start to end, so its supervisor may still be there after
    // both have answered. The test waits for it, so that no child is carried into later tests.
    EXPECT_TRUE(testing::all_children_ended_within(std::chrono::seconds(60)))
        << "the held start outlived its file system";
}

// A folder on PATH on a drive that stopped answering: the first read answers at its limit with
// the folder's name and starts no CLI; the next one passes the held folder over at once and
// reads the limits with the CLI of the next folder.
TEST(CodexQuotaSession, AFolderOnPathThatStoppedAnsweringIsNamedThenPassedOver) {
    testing::HungFile hung;
    if (!hung.unavailable().empty()) {
        GTEST_SKIP() << "a folder that stops answering needs FUSE: " << hung.unavailable();
    }
    // Gives the search a folder that works: its "codex" is a link to the fake, so a CLI found
    // there is recorded as a start.
    testing::TempDir tools;
    std::filesystem::create_directories(tools / "bin");
    std::filesystem::create_symlink(FakeCodex::executable(), tools / "bin/codex");
    CliSearchContext search;
    // The held folder comes first, so the search has to deal with it before it can reach the
    // working one.
    search.env = {"PATH=" + hung.folder().string() + ":" + (tools / "bin").string()};
    search.system_root = tools.path();
    hung.stop_answering();

    FakeCodex fake;
    fake.script(answered_session({{"result", kRateLimits}}));
    auto settings = fake.settings({"PATH=/usr/bin"}, std::chrono::milliseconds(300));
    // The context is copied into the function, and the read's deadline is passed on to the search.
    // That deadline is what lets the first read give up on the folder.
    settings.find_cli = [search](SteadyInstant deadline) {
        return find_codex_cli(search, deadline);
    };
    auto first =
        std::async(std::launch::async, [&] { return read_codex_quota(fake.profile(), settings); });
    ASSERT_EQ(first.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "the read waited for a folder on PATH that stopped answering";
    EXPECT_EQ(first.get(), codex_quota_failed(place_not_answering_text(hung.folder())));
    // The working folder stands second on PATH, yet the first read must not have gone on to it:
    // its time was used up at the first.
    EXPECT_TRUE(fake.starts().empty());

    // The first read needed a short limit to give up quickly; the second has to run a whole
    // session and gets 20 seconds, so a slow machine does not fail it.
    settings.profile_time_limit = std::chrono::seconds(20);
    EXPECT_EQ(read_codex_quota(fake.profile(), settings),
              CodexQuotaResult{CodexQuotaResult::Limits{kRateLimits}});
    EXPECT_EQ(fake.starts().size(), 1u);
    hung.release();
    // The worker stuck in the folder ends only after the release. Waiting for it leaves no place
    // marked as held when the test is over.
    EXPECT_TRUE(testing::came_true_within([&] { return !held_places().held(hung.folder()); },
                                          std::chrono::milliseconds(60'000)))
        << "the held worker did not end once its file system went";
}

// A token read whose temporary folder stopped answering names it at the read's limit, starts no
// CLI, and holds one worker there.
TEST(CodexQuotaSession, ATokenReadWhoseTemporaryFolderStoppedAnsweringNamesIt) {
    testing::HungFile hung;
    if (!hung.unavailable().empty()) {
        GTEST_SKIP() << "a folder that stops answering needs FUSE: " << hung.unavailable();
    }
    FakeCodex fake;
    // The fake could answer a session in full, so the failure expected below can only come from
    // the temporary folder.
    fake.script(answered_session({{"result", kRateLimits}}));
    auto settings = fake.settings({"PATH=/usr/bin"}, std::chrono::milliseconds(300));
    // Only the temporary folder is on the held file system; the search for the CLI keeps the
    // fake's settings, so the read gets as far as creating its private folder.
    settings.temp_folder = hung.folder();
    hung.stop_answering();
    auto read = std::async(std::launch::async,
                           [&] { return read_codex_quota_with_token(kToken, settings); });
    ASSERT_EQ(read.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "the read waited for a temporary folder that stopped answering";
    EXPECT_EQ(read.get(), codex_quota_failed(place_not_answering_text(hung.folder())));
    EXPECT_TRUE(fake.starts().empty());
    hung.release();
    EXPECT_TRUE(testing::came_true_within([&] { return !held_places().held(hung.folder()); },
                                          std::chrono::milliseconds(60'000)))
        << "the held worker did not end once its file system went";
}

// A token session's folder whose temporary folder stopped answering during the session: its
// removal, which ends every token read, gives up at its bound and holds one worker there.
TEST(CodexQuotaSession, ATokenFolderWhoseTemporaryFolderStoppedAnsweringHoldsNoRead) {
    testing::HungFile hung;
    if (!hung.unavailable().empty()) {
        GTEST_SKIP() << "a folder that stops answering needs FUSE: " << hung.unavailable();
    }
    hung.stop_answering();
    // Put together by hand, with the prefix of real session folders, and never created on disk:
    // the removal is to get stuck on the folder above it.
    const TokenSessionFolder folder{hung.folder() / (std::string(kTokenSessionPrefix) + "1.2-3-0"),
                                    hung.folder()};
    auto removal = std::async(std::launch::async, [&] { remove_token_session_folder(folder); });
    const bool answered = removal.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_TRUE(answered) << "the removal waited for a temporary folder that stopped answering";
    // The removal has returned but the worker it gave up on is still stuck, so the folder must be
    // listed as held until the release.
    EXPECT_TRUE(held_places().held(hung.folder()));
    // Released before get(), so that even a removal that failed the check above can finish and the
    // test does not block on it.
    hung.release();
    removal.get();
    EXPECT_TRUE(testing::came_true_within([&] { return !held_places().held(hung.folder()); },
                                          std::chrono::milliseconds(60'000)))
        << "the held worker did not end once its file system went";
}

// A child whose start ends after the exit kill is ended at once and never listed, so that no
// CLI outlives the application.
TEST(CodexQuotaSession, AChildStartedAfterTheExitKillIsEndedAndNotListed) {
    // An instance of its own, not the one the application uses: after an exit kill nothing can be
    // started, which would break every later test in this process.
    CodexSessionChildren children;
    pid_t started = -1;
    auto refused = children.start([&]() -> std::expected<ChildProcess, std::string> {
        // Called from inside the start function on the same thread. A lock that start() held
        // across this call and kill_all() also wanted would block here for good, so the start must
        // run outside such a lock.
        children.kill_all(); // the exit comes while the start is under way
        SpawnOptions options;
        options.program = "/bin/sleep";
        options.args = {"600"};
        options.new_process_group = true;
        auto child = spawn_process(options);
        if (child) {
            // The pid is noted here because start() hands out an error and not the child, and the
            // test still has to look the process up afterwards.
            started = child->pid();
        }
        return child;
    });
    // Comes first, since a child that could not be started would also give an error, and the
    // checks below would then pass or fail for the wrong reason.
    ASSERT_GT(started, 0) << "the child did not start";
    ASSERT_FALSE(refused) << "a child whose start ended after the exit kill was handed out";
    EXPECT_EQ(refused.error(), "The application is exiting.");
    EXPECT_EQ(children.size(), 0u) << "a child whose start ended after the exit kill was listed";
    // By the time start() has returned the child must be ended and reaped; there is no later step
    // that would do it, as the child was never listed.
    EXPECT_TRUE(process_gone(started)) << "a child started after the exit kill outlived its start";
}

TEST(CodexQuotaSession, AMissingCodexHomeAsksForASignInWithoutStartingTheCli) {
    FakeCodex fake;
    fake.script(answered_session({{"result", kRateLimits}}));
    // A regular file at the place of the home folder: a path that exists but is no folder must be
    // treated like a missing one.
    std::ofstream(fake.profile() / "not-a-folder") << "{}";
    for (const auto& folder : {fake.profile() / "missing", fake.profile() / "not-a-folder"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(read_codex_quota(folder, fake.settings()),
                  codex_quota_failed(kCodexSignInNeededMessage));
    }
    EXPECT_TRUE(fake.starts().empty());

    // Without a CLI, installing it comes first.
    auto settings = fake.settings();
    // The same missing home now gives a different message, which fixes the order of the two
    // answers: the missing CLI is reported ahead of the missing sign-in.
    settings.find_cli = [](SteadyInstant) -> CliSearch { return std::nullopt; };
    EXPECT_EQ(read_codex_quota(fake.profile() / "missing", settings),
              codex_quota_failed(kCodexCliMissingMessage));
}

TEST(CodexQuotaSession, MissingOrUnstartableCli) {
    FakeCodex fake;
    auto settings = fake.settings();
    settings.find_cli = [](SteadyInstant) -> CliSearch { return std::nullopt; };
    EXPECT_EQ(read_codex_quota(fake.profile(), settings),
              codex_quota_failed(kCodexCliMissingMessage));
    // The two reads word a missing CLI differently, so the token read is compared with a message
    // of its own.
    EXPECT_EQ(read_codex_quota_with_token(kToken, settings),
              codex_quota_failed(kCodexCliMissingForTokenMessage));

    // Here the search does give a path, but no program is there, so the failure moves from finding
    // the CLI to starting it.
    settings.find_cli = [](SteadyInstant) -> CliSearch {
        return std::filesystem::path("/nonexistent/codex");
    };
    EXPECT_EQ(read_codex_quota(fake.profile(), settings),
              codex_quota_failed(kCodexStartFailedMessage));
    EXPECT_EQ(read_codex_quota_with_token(kToken, settings),
              codex_quota_failed(kCodexStartFailedMessage));
    // The token read failed at the start of its CLI, and even so it must not leave a private
    // folder behind.
    EXPECT_TRUE(fake.token_folders().empty());

    // Back to a CLI that can be found and started, so that the missing temporary folder is the
    // only thing left to fail.
    settings = fake.settings();
    settings.temp_folder = fake.temp_folder() / "missing";
    EXPECT_EQ(read_codex_quota_with_token(kToken, settings),
              codex_quota_failed("A private Codex token session could not be created."));
    EXPECT_TRUE(fake.starts().empty());
}

TEST(CodexQuotaSessionDeathTest, ExitKillsTheRunningSessionChild) {
    // In this style the test program is run again for the death test, so the threads in the block
    // start in a fresh process. It also confines the exit kill, after which no session can start,
    // to that process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The limit of 5 minutes rules out a timeout as the cause of the end. The session is joined
    // before its result is read, and then five things must hold: the outcome is an incomplete
    // lookup, the server has ended, its folder is gone, a further read fails at its start, and the
    // count of starts is still one.
    EXPECT_EXIT(
        {
            FakeCodex fake;
            fake.script(Json::array({{{"hang", true}}}));
            const auto settings = fake.settings({"PATH=/usr/bin"}, std::chrono::minutes(5));
            CodexQuotaResult result;
            std::thread session([&] { result = read_codex_quota_with_token(kToken, settings); });
            while (fake.starts().empty()) {
                // The kill must meet a running server, so the block waits until the fake has
                // recorded its start.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            kill_codex_session_children();
            session.join();
            // The killed server's output ended: the session ends at once, cleaned up, and no
            // new session can start any more.
            const bool ok =
                result == codex_quota_failed(kCodexLookupIncompleteMessage) &&
                testing::ended_within(fake.starts()[0]["pid"].get<int>(), kHelperWait) &&
                fake.token_folders().empty() &&
                read_codex_quota(fake.profile(), settings) ==
                    codex_quota_failed(kCodexStartFailedMessage) &&
                fake.starts().size() == 1;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CodexQuotaSessionDeathTest, ExitKillsTheServersOwnHelpersToo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the server's group, and in a session of its own, where no group kill reaches it.
    for (bool own_session : {false, true}) {
        SCOPED_TRACE(own_session ? "in a session of its own" : "in the server's group");
        // The session thread is detached and uses the fake and the settings by reference. The
        // block therefore leaves through std::_Exit, which runs no destructors, so those objects
        // are not destroyed under the thread.
        EXPECT_EXIT(
            {
                if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
                    // Exit code 2 marks a setup that failed, apart from 1 for a helper that
                    // survived. Either one fails the test, which expects 0.
                    std::_Exit(2);
                }
                // The helper keeps the server's output open, so the session goes on until the
                // helper is gone: the exit's kill alone must reach it, as the application ends
                // without waiting for its sessions.
                FakeCodex fake;
                fake.script(Json::array({fake.helper_step(true, own_session), {{"hang", true}}}));
                const auto settings = fake.settings({"PATH=/usr/bin"}, std::chrono::minutes(1));
                std::thread session([&] { (void)read_codex_quota(fake.profile(), settings); });
                session.detach();
                while (fake.helper_pids().empty()) {
                    // Without a recorded pid there would be nothing to check, and the kill could
                    // come before the helper exists.
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                kill_codex_session_children();
                std::_Exit(helper_was_killed(fake.helper_pids()[0]) ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST(CodexQuotaSessionDeathTest, TheExitKillDoesNotWaitForAHeldStart) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    {
        // The probe runs in the parent, because a skip must be reported by the test itself and not
        // from the process of the death test. Its scope ends before the block below creates its
        // own held file.
        testing::HungFile probe;
        if (!probe.unavailable().empty()) {
            GTEST_SKIP() << "a start held by a file needs FUSE: " << probe.unavailable();
        }
    }
    EXPECT_EXIT(
        {
            auto fail = [](const char* why) {
                // Written to standard error, whose output is shown when a death test fails. The
                // line is flushed at once, as std::_Exit flushes no buffers.
                std::cerr << why << std::endl;
                std::_Exit(1);
            };
            testing::HungFile hung;
            FakeCodex fake;
            auto settings = fake.settings();
            settings.find_cli = [&](SteadyInstant) -> CliSearch { return hung.path(); };
            auto held = std::async(std::launch::async,
                                   [&] { return read_codex_quota(fake.profile(), settings); });
            if (!hung.read_held_within(kHelperWait)) {
                // The exit kill must come while a start is truly held; one that had not reached
                // its file yet would test a different moment.
                fail("the CLI's start did not reach its file");
            }
            const UniqueFd held_start(
                static_cast<int>(::syscall(SYS_pidfd_open, supervisor_of_start(hung.path()), 0)));
            if (!held_start) {
                fail("the held start's supervisor was not found");
            }
            kill_codex_session_children();
            if (!still_runs(held_start.get())) {
                // The supervisor must outlast the call. If it had ended by now, the exit kill
                // could have waited for it, and the application would hang on exit for as long as
                // a drive does not answer.
                fail("the exit kill returned only once the held start had ended");
            }
            // Nothing starts after the exit.
            FakeCodex later;
            later.script(answered_session({{"result", kRateLimits}}));
            if (read_codex_quota(later.profile(), later.settings()) !=
                    codex_quota_failed(kCodexStartFailedMessage) ||
                !later.starts().empty()) {
                // Two conditions lead here: the later read must report a failed start, and its
                // fake must have recorded none, since a CLI could have been started and then
                // killed.
                fail("a read after the exit kill started a CLI");
            }
            hung.release();
            if (held.wait_for(std::chrono::seconds(60)) != std::future_status::ready ||
                held.get() != codex_quota_failed(kCodexStartFailedMessage)) {
                // After the release the held read has to end by itself with a failed start. The
                // wait is bounded, so a read that is still stuck ends the process with this
                // message instead of blocking it.
                fail("the held read did not fail once its file went");
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace tessaline
