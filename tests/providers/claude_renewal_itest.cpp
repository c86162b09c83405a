#include "providers/claude/renewal.h"

#include "fixtures/adopted_children.h"
#include "fixtures/fake_clock.h"
#include "fixtures/fake_secret_tool.h"
#include "fixtures/gate.h"
#include "fixtures/hung_file.h"
#include "fixtures/live_processes.h"
#include "fixtures/temp_dir.h"
#include "providers/claude_test_support.h"
#include "support/process.h"
#include "support/process_setup.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fstream>
#include <future>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tessaline {
namespace {

using namespace std::chrono_literals;
using testing::credential_document;
using testing::FakeClock;
using testing::kToken;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file_with_mode;

const std::filesystem::path kFakeClaude = TESSALINE_FAKE_BIN_DIR "/fake_claude";
constexpr std::string_view kRenewedToken = "sk-ant-oat01-renewed-by-fake-cli";

// Waits that should end at once get this much room, so a loaded machine never fails a test; a
// fault shows up as a wrong result, never as a slow one.
constexpr auto kGenerous = 60s;

// Generous deadlines for a CLI that renews or quits, short ones for a CLI that never does.
constexpr ClaudeRenewalTiming kPatient{
    .wait_limit = kGenerous, .poll_interval = 50ms, .stop_grace = kGenerous};
constexpr ClaudeRenewalTiming kImpatient{
    .wait_limit = 300ms, .poll_interval = 50ms, .stop_grace = 200ms};

// Variables the CLI must not see, with values the base environment gives them.
const std::vector<std::pair<std::string, std::string>> kForbidden{
    {"ANTHROPIC_API_KEY", "sk-ant-api03-secret"},
    {"ANTHROPIC_AUTH_TOKEN", "secret-auth-token"},
    {"ANTHROPIC_BASE_URL", "http://127.0.0.1:9"},
    {"CLAUDE_CODE_OAUTH_TOKEN", "sk-ant-oat01-from-environment"},
    {"CLAUDE_CODE_USE_BEDROCK", "1"},
    {"CLAUDE_CODE_USE_VERTEX", "1"},
    {"CLAUDE_CODE_USE_FOUNDRY", "1"}};
// The variables the renewal decides; everything else is passed on unchanged.
const std::vector<std::string> kDecided{
    "DISABLE_AUTOUPDATER",     "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC",
    "CLAUDE_CONFIG_DIR",       "ANTHROPIC_API_KEY",
    "ANTHROPIC_AUTH_TOKEN",    "ANTHROPIC_BASE_URL",
    "CLAUDE_CODE_OAUTH_TOKEN", "CLAUDE_CODE_USE_BEDROCK",
    "CLAUDE_CODE_USE_VERTEX",  "CLAUDE_CODE_USE_FOUNDRY"};

std::vector<std::string> sorted_without_decided(std::vector<std::string> env) {
    for (const auto& name : kDecided) {
        env_remove(env, name);
    }
    std::ranges::sort(env);
    return env;
}

bool group_is_gone(pid_t group) {
    return ::kill(-group, 0) == -1 && errno == ESRCH;
}

// A temporary home and temporary folder, a profile folder with an expired sign-in, and the
// fake CLI standing in for Claude Code.
class ClaudeRenewal : public ::testing::Test {
protected:
    ClaudeRenewal()
        : home_env_("HOME", (dir_.path() / "home").string()),
          tmp_env_("TMPDIR", (dir_.path() / "tmp").string()) {
        prepare_process(); // SIGPIPE ignored, as in the application
        std::filesystem::create_directories(home() / ".claude");
        std::filesystem::create_directories(tmp());
    }

    void SetUp() override {
        // Orphans of a killed CLI come to us, so a test can tell that they were killed too.
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    }

    std::filesystem::path home() const { return dir_.path() / "home"; }
    std::filesystem::path tmp() const { return dir_.path() / "tmp"; }
    std::filesystem::path record_file() const { return dir_.path() / "record.jsonl"; }

    std::filesystem::path expired_profile(const std::filesystem::path& folder) {
        write_file_with_mode(folder / ".credentials.json", credential_document(1'000), 0600);
        return folder;
    }

    std::vector<std::string> base_environment(const std::string& scenario) const {
        std::vector<std::string> env = environment_snapshot();
        env_set(env, "HOME", home().string());
        env_set(env, "TMPDIR", tmp().string());
        env_set(env, "FAKE_CLAUDE_RECORD", record_file().string());
        env_set(env, "FAKE_CLAUDE_SCENARIO", scenario);
        env_set(env, "CLAUDE_CONFIG_DIR", "/nonexistent/elsewhere");
        env_set(env, "DISABLE_AUTOUPDATER", "0");
        for (const auto& [name, value] : kForbidden) {
            env_set(env, name, value);
        }
        return env;
    }

    // Waits until the fake CLI has recorded `name`; false when it never does.
    bool await_event(std::string_view name) const {
        const auto give_up = std::chrono::steady_clock::now() + kGenerous;
        while (events_named(name).empty()) {
            if (std::chrono::steady_clock::now() >= give_up) {
                return false;
            }
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    // With `ready_event`, a sign-in read while the CLI runs first waits until the CLI has
    // recorded that event, so that even a short wait limit cannot pass before the CLI got going
    // on a loaded machine.
    ClaudeRenewalContext context(const std::string& scenario, ClaudeRenewalTiming timing,
                                 std::filesystem::path cli = kFakeClaude,
                                 std::string ready_event = "") {
        return ClaudeRenewalContext{
            .credentials = {[this, ready_event](std::string_view, SteadyInstant)
                                -> std::expected<std::string, std::string> {
                                if (!ready_event.empty() && groups_.size() > 0) {
                                    await_event(ready_event);
                                }
                                return std::unexpected(std::string("no item"));
                            },
                            &system_clock()},
            .find_cli = [cli](SteadyInstant) -> CliSearch { return cli; },
            .clock = &clock_,
            .attempts = &attempts_,
            .groups = &groups_,
            .environment = base_environment(scenario),
            .timing = timing,
        };
    }

    std::vector<nlohmann::json> records() const {
        std::vector<nlohmann::json> events;
        std::istringstream lines(testing::read_file(record_file()));
        for (std::string line; std::getline(lines, line);) {
            events.push_back(nlohmann::json::parse(line));
        }
        return events;
    }

    std::vector<nlohmann::json> events_named(std::string_view name) const {
        std::vector<nlohmann::json> found;
        for (auto& event : records()) {
            if (event.at("event") == name) {
                found.push_back(event);
            }
        }
        return found;
    }

    std::size_t starts() const { return events_named("start").size(); }

    std::vector<std::string> leftover_workspaces() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(tmp())) {
            if (entry.path().filename().string().starts_with("tessaline-claude-renew-")) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    // Nothing of a finished renewal may remain: no listed group, no process of its group, no
    // working folder.
    void expect_nothing_left(pid_t group) {
        EXPECT_EQ(groups_.size(), 0U);
        EXPECT_TRUE(group_is_gone(group));
        EXPECT_EQ(leftover_workspaces(), std::vector<std::string>{});
    }

    TempDir dir_;
    ScopedEnv home_env_;
    ScopedEnv tmp_env_;
    FakeClock clock_;
    RenewalAttempts attempts_;
    ChildProcessGroups groups_;
};

TEST_F(ClaudeRenewal, RenewsThroughTheCliWithFixedArgumentsAndACleanedEnvironment) {
    struct Case {
        std::string name;
        std::filesystem::path folder;
        bool default_profile;
        std::string scenario;
        std::optional<std::string> config_dir; // what the CLI must be given
    };
    const auto named = dir_.path() / "work profile";
    const std::vector<Case> cases{
        {"named folder", named, false, "renew", named.string()},
        {"default folder", home() / ".claude", true, "renew", std::nullopt},
        {"default folder named by the request", home() / ".claude", false, "renew", std::nullopt},
        {"a CLI that fills its terminal first", named, false, "chatty", named.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(record_file());
        expired_profile(c.folder);
        const auto ctx = context(c.scenario, kPatient);

        auto renewed = obtain_claude_credentials(c.folder, c.default_profile, ctx);
        ASSERT_TRUE(renewed) << renewed.error();
        EXPECT_EQ(renewed->access_token, kRenewedToken);
        EXPECT_EQ(renewed->plan, "Max");

        auto started = events_named("start");
        ASSERT_EQ(started.size(), 1U);
        const auto& start = started[0];
        const std::vector<std::string> expected_argv{
            kFakeClaude.string(),
            "--safe-mode",
            "--tools",
            "",
            "--strict-mcp-config",
            "--mcp-config",
            R"({"mcpServers":{}})",
            "--setting-sources",
            "",
            "--settings",
            R"({"cleanupPeriodDays":1000000,"disableAllHooks":true})"};
        EXPECT_EQ(start.at("argv").get<std::vector<std::string>>(), expected_argv);

        const auto env = start.at("env").get<std::vector<std::string>>();
        EXPECT_EQ(env_get(env, "DISABLE_AUTOUPDATER"), "1");
        EXPECT_EQ(env_get(env, "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC"), "1");
        EXPECT_EQ(env_get(env, "CLAUDE_CONFIG_DIR"), c.config_dir);
        for (const auto& [name, value] : kForbidden) {
            EXPECT_EQ(env_get(env, name), std::nullopt) << name;
        }
        EXPECT_EQ(sorted_without_decided(env), sorted_without_decided(ctx.environment));
        // The CLI renews from its own store; it is never handed a token.
        for (const auto& text : start.at("argv").get<std::vector<std::string>>()) {
            EXPECT_EQ(text.find(kToken), std::string::npos);
        }
        for (const auto& entry : env) {
            EXPECT_EQ(entry.find(kToken), std::string::npos) << entry;
            EXPECT_EQ(entry.find(kRenewedToken), std::string::npos) << entry;
        }

        // A private, new working folder in the temporary folder, named after this process.
        const std::filesystem::path cwd = start.at("cwd").get<std::string>();
        EXPECT_EQ(cwd.parent_path(), tmp());
        EXPECT_TRUE(cwd.filename().string().starts_with("tessaline-claude-renew-" +
                                                        std::to_string(::getpid()) + "."));

        // The CLI runs in a session and process group of its own run (its supervisor leads
        // them), on its own terminal.
        const pid_t group = start.at("pgid").get<pid_t>();
        EXPECT_EQ(start.at("sid").get<pid_t>(), group);
        EXPECT_NE(group, ::getsid(0));
        EXPECT_EQ(start.at("tty"), nlohmann::json({true, true, true}));
        EXPECT_EQ(start.at("ctty"), true);

        // Stopped by ESC on its terminal, not killed.
        EXPECT_EQ(events_named("esc").size(), 1U);
        expect_nothing_left(group);
        // A success forgets the folder's attempts: the next expiry may renew at once.
        EXPECT_EQ(attempts_.begin_attempt(c.folder, clock_.now_instant()),
                  RenewalAttempts::Decision::start);
        forget_renewal_attempt(attempts_, c.folder);
    }
}

TEST_F(ClaudeRenewal, ACliThatNeverRenewsEndsWithNothingLeftBehind) {
    // A CLI that quits is waited for; one that stays is given a short wait limit.
    struct Case {
        std::string scenario;
        ClaudeRenewalTiming timing;
        std::string ready_event;
        bool leaves_helper;
    };
    for (const auto& c :
         {Case{"exit", kPatient, "", false}, Case{"idle", kImpatient, "ready", false},
          Case{"hang", kImpatient, "grandchild", true}}) {
        SCOPED_TRACE(c.scenario);
        std::filesystem::remove(record_file());
        const auto folder = expired_profile(dir_.path() / c.scenario);

        auto result = obtain_claude_credentials(
            folder, false, context(c.scenario, c.timing, kFakeClaude, c.ready_event));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), kClaudeRenewalNotYet);

        auto started = events_named("start");
        ASSERT_EQ(started.size(), 1U);
        const pid_t group = started[0].at("pgid").get<pid_t>();
        if (c.leaves_helper) {
            auto helpers = events_named("grandchild");
            ASSERT_EQ(helpers.size(), 1U);
            EXPECT_TRUE(testing::ended_within(helpers[0].at("pid").get<pid_t>(), kGenerous));
        }
        expect_nothing_left(group);
    }
}

TEST_F(ClaudeRenewal, AFailedAttemptIsRepeatedOnlyAfterItsBackOff) {
    const auto folder = expired_profile(dir_.path() / "profile");
    const auto ctx = context("exit", kPatient);
    auto attempt = [&] {
        auto result = obtain_claude_credentials(folder, false, ctx);
        EXPECT_FALSE(result);
        return result ? std::string() : result.error();
    };
    // Minutes after the previous attempt, and whether the CLI runs again then.
    struct Step {
        std::chrono::seconds after;
        bool runs;
    };
    const std::vector<Step> steps{{0s, true},    {30s, false}, {30s, true},
                                  {119s, false}, {1s, true},   {299s, false}};
    std::size_t expected_starts = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        clock_.advance(steps[i].after);
        EXPECT_EQ(attempt(), kClaudeRenewalNotYet) << "step " << i;
        expected_starts += steps[i].runs ? 1 : 0;
        EXPECT_EQ(starts(), expected_starts) << "step " << i;
    }
    EXPECT_EQ(leftover_workspaces(), std::vector<std::string>{});
}

TEST_F(ClaudeRenewal, ACliThatCannotStartCountsAsAnAttempt) {
    const auto folder = expired_profile(dir_.path() / "profile");
    // A regular file that may not be executed passes the CLI search but cannot start.
    const auto cli = write_file_with_mode(dir_.path() / "bin/claude",
                                          "\x7f"
                                          "ELF",
                                          0600);
    const auto ctx = context("renew", kImpatient, cli);

    auto first = obtain_claude_credentials(folder, false, ctx);
    ASSERT_FALSE(first);
    EXPECT_EQ(
        first.error(),
        "Claude Code could not start automatic renewal. Update the official Claude Code CLI.");
    auto second = obtain_claude_credentials(folder, false, ctx);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), kClaudeRenewalNotYet);
    EXPECT_EQ(groups_.size(), 0U);
    EXPECT_EQ(leftover_workspaces(), std::vector<std::string>{});
}

// Every secret-store lookup of one read shares one limit: a lookup tool that never answers is
// started once, and not again for the next item nor for the renewal's own read of the sign-in.
TEST_F(ClaudeRenewal, TheLookupsOfOneReadShareOneLimit) {
    const auto folder = expired_profile(home() / ".claude");
    nlohmann::json items = nlohmann::json::object();
    for (const auto& service : claude_keychain_services(folder, true)) {
        items[service] = {{"sleep_ms", 600'000}};
    }
    const testing::FakeSecretTool store(items);
    std::atomic<int> lookups = 0;
    auto ctx = context("renew", kImpatient);
    ctx.credentials.read_keychain_password =
        [&lookups, tool = store.tool()](std::string_view service, SteadyInstant deadline) {
            ++lookups;
            return read_keychain_password_until(service, deadline, tool);
        };
    ctx.find_cli = [](SteadyInstant) -> CliSearch { return std::nullopt; };
    ctx.timing.keyring_limit = 500ms;

    auto read = std::async(std::launch::async,
                           [&] { return obtain_claude_credentials(folder, true, ctx); });
    ASSERT_EQ(read.wait_for(kGenerous), std::future_status::ready)
        << "the read waited for every lookup's own limit";
    const auto result = read.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kClaudeRenewalCliMissing);
    EXPECT_EQ(store.runs().size(), 1u) << "the lookup tool was started again after its limit";
    EXPECT_EQ(lookups, 2) << "a lookup followed one that did not run to an answer in the same read";
}

// A CLI whose start is held (its file on a drive that stopped answering) never ran: the text
// says so and names it, instead of asking for an update; so does the renewal of another profile
// that the held start refuses at once.
TEST_F(ClaudeRenewal, ACliWhoseStartIsHeldIsNamedNotCalledOutdated) {
    testing::HungFile hung;
    if (!hung.unavailable().empty()) {
        GTEST_SKIP() << "a start held by a file needs FUSE: " << hung.unavailable();
    }
    const auto folder = expired_profile(dir_.path() / "profile");
    auto ctx = context("renew", kImpatient, hung.path());
    ctx.timing.start_limit = 300ms;

    auto read = std::async(std::launch::async,
                           [&] { return obtain_claude_credentials(folder, false, ctx); });
    ASSERT_EQ(read.wait_for(kGenerous), std::future_status::ready)
        << "the renewal waited for a CLI whose start is held";
    const auto result = read.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "The program \"" + hung.path().string() +
                                  "\" has not started after 0.3 s. The drive or network share it "
                                  "is on may have stopped responding.");

    const auto other = expired_profile(dir_.path() / "other profile");
    auto refused = std::async(std::launch::async,
                              [&] { return obtain_claude_credentials(other, false, ctx); });
    ASSERT_EQ(refused.wait_for(kGenerous), std::future_status::ready)
        << "the renewal waited for a CLI whose start is held";
    const auto at_once = refused.get();
    ASSERT_FALSE(at_once);
    EXPECT_TRUE(testing::is_held_start_text(at_once.error(), hung.path())) << at_once.error();
    EXPECT_EQ(groups_.size(), 0U);
    EXPECT_EQ(leftover_workspaces(), std::vector<std::string>{});
    hung.release();
    // The CLI the kernel held in its start past its supervisor's end comes to us once it can end.
    EXPECT_TRUE(testing::all_children_ended_within(kGenerous)) << "the held CLI lives on";
}

TEST_F(ClaudeRenewal, TheExitKillEndsARunningRenewalAndItsWholeGroup) {
    const auto folder = expired_profile(dir_.path() / "profile");
    const auto ctx = context("hang", kPatient);

    std::expected<ClaudeCredential, std::string> result;
    std::thread renewal([&] { result = obtain_claude_credentials(folder, false, ctx); });
    // Until the CLI has started its helper, so that there is a group of two to kill.
    ASSERT_TRUE(await_event("grandchild"));
    EXPECT_EQ(groups_.size(), 1U);

    groups_.kill_all();
    renewal.join();

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kClaudeRenewalNotYet);
    // The CLI and its helper were killed with the supervisor between us, so they come to this
    // process (a child subreaper) to be reaped.
    for (const char* event : {"start", "grandchild"}) {
        EXPECT_TRUE(testing::ended_within(events_named(event)[0].at("pid").get<pid_t>(), kGenerous))
            << event;
    }
    expect_nothing_left(events_named("start")[0].at("pgid").get<pid_t>());
}

TEST_F(ClaudeRenewal, TheExitKillEndsAHelperThatLeftTheCliSession) {
    const auto folder = expired_profile(dir_.path() / "profile");
    const auto ctx = context("hang-escaping", kPatient);

    std::expected<ClaudeCredential, std::string> result;
    std::thread renewal([&] { result = obtain_claude_credentials(folder, false, ctx); });
    ASSERT_TRUE(await_event("grandchild"));
    groups_.kill_all();
    renewal.join();

    // No group kill reaches it: only the supervisor, asked to end everything, can.
    const pid_t helper = events_named("grandchild")[0].at("pid").get<pid_t>();
    if (!testing::ended_within(helper, kGenerous)) {
        ADD_FAILURE() << "the helper in a session of its own outlived the exit";
        ::kill(helper, SIGKILL);
        EXPECT_TRUE(testing::ended_within(helper, kGenerous));
    }
    expect_nothing_left(events_named("start")[0].at("pgid").get<pid_t>());
}

// A start that takes long (a CLI on a file system that stops answering takes its whole start
// limit) holds neither another renewal's start nor the exit kill; a child whose start ends after
// the exit kill is ended at once.
TEST_F(ClaudeRenewal, AHeldStartHoldsNeitherAnotherRenewalNorTheExitKill) {
    const PtySpawnOptions sleeper{TESSALINE_FAKE_BIN_DIR "/scripted_cli",
                                  {"--sleep", "600000"},
                                  environment_snapshot(),
                                  std::nullopt};
    testing::Gate gate;
    std::promise<void> at_gate;
    pid_t held_pid = -1;
    auto held = std::async(std::launch::async, [&] {
        return groups_.start([&]() -> std::expected<PtyProcess, std::string> {
            at_gate.set_value();
            gate.pass();
            auto child = spawn_pty_process(sleeper);
            if (child) {
                held_pid = child->pid();
            }
            return child;
        });
    });
    std::future<std::expected<PtyProcess, std::string>> other;
    std::future<void> killing;
    // Whatever fails below, the held start goes on, so that no wait for it hangs.
    struct OpenAtEnd {
        testing::Gate& gate;
        ~OpenAtEnd() { gate.open(); }
    } open_at_end{gate};
    ASSERT_EQ(at_gate.get_future().wait_for(kGenerous), std::future_status::ready);

    other = std::async(std::launch::async,
                       [&] { return groups_.start([&] { return spawn_pty_process(sleeper); }); });
    ASSERT_EQ(other.wait_for(kGenerous), std::future_status::ready)
        << "another renewal's start waited for the held one";
    auto other_child = other.get();
    ASSERT_TRUE(other_child) << other_child.error();
    EXPECT_EQ(groups_.size(), 1U);
    const pid_t other_pid = other_child->pid();

    killing = std::async(std::launch::async, [&] { groups_.kill_all(); });
    ASSERT_EQ(killing.wait_for(kGenerous), std::future_status::ready)
        << "the exit kill waited for the held start";
    EXPECT_EQ(groups_.size(), 0U);
    auto other_exited = other_child->wait_exit_until(std::chrono::steady_clock::now() + kGenerous);
    EXPECT_TRUE(other_exited && *other_exited) << "the exit kill did not end the listed renewal";
    groups_.release(*other_child);
    EXPECT_TRUE(testing::ended_within(other_pid, kGenerous));

    // The held start ends after the exit kill: its child is ended at once, never listed.
    gate.open();
    ASSERT_EQ(held.wait_for(kGenerous), std::future_status::ready);
    auto refused = held.get();
    ASSERT_FALSE(refused) << "a child whose start ended after the exit kill was listed";
    EXPECT_EQ(refused.error(), kClaudeRenewalUnavailable);
    ASSERT_GT(held_pid, 0) << "the held start started no child";
    EXPECT_TRUE(testing::ended_within(held_pid, kGenerous))
        << "a child started after the exit kill outlived its start";
    EXPECT_EQ(groups_.size(), 0U);

    // Nothing starts after the exit kill.
    bool started = false;
    auto later = groups_.start([&]() -> std::expected<PtyProcess, std::string> {
        started = true;
        return spawn_pty_process(sleeper);
    });
    ASSERT_FALSE(later);
    EXPECT_EQ(later.error(), kClaudeRenewalUnavailable);
    EXPECT_FALSE(started);
}

// A renewal killed while the CLI ran leaves its working folder; the next start removes it, and
// only folders of that exact name whose process is gone.
TEST(RenewalWorkspaceSweep, RemovesTheFoldersOfKilledRenewalsOnly) {
    TempDir temp;
    TempDir outside;
    const auto kept_outside = outside.write("kept.txt", "x");
    const ScopedEnv tmp_env("TMPDIR", temp.path().string());
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        auto workspace = create_renewal_workspace();
        if (workspace) {
            std::ofstream(workspace->path() / "left-by-the-cli") << "x";
            ::raise(SIGKILL);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    const testing::OtherProgram other;
    ASSERT_TRUE(other.ready()) << "cat did not start";
    const testing::RunningCopy copy;
    ASSERT_GT(copy.pid(), 0);
    const std::string ended = std::to_string(testing::ended_process_id());
    const std::string prefix = "tessaline-claude-renew-";
    const auto folder = [&](const std::string& name) {
        std::filesystem::create_directory(temp / name);
        return temp / name;
    };
    const std::vector<std::filesystem::path> swept = {
        temp / (prefix + std::to_string(killed) + "-1"), // renamed below to a known name
        folder(prefix + ended + "-1734400000000000000"),
        // the id now runs another process, started after the one that named the folder
        folder(prefix + std::to_string(other.pid()) + "." +
               std::to_string(testing::start_time_of(other.pid()).value_or(0) + 1) + "-2"),
    };
    std::vector<std::filesystem::path> leftovers;
    for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
        leftovers.push_back(entry.path());
    }
    ASSERT_EQ(leftovers.size(), 3u);
    const auto left = std::ranges::find_if(leftovers, [&](const auto& path) {
        return path.filename().string().starts_with(prefix + std::to_string(killed) + ".");
    });
    ASSERT_NE(left, leftovers.end());
    EXPECT_TRUE(std::filesystem::exists(*left / "left-by-the-cli"));
    std::filesystem::rename(*left, swept[0]);

    const std::vector<std::filesystem::path> kept = {
        folder(prefix + std::to_string(::getpid()) + "-3"), // ours, in use
        folder(prefix + std::to_string(copy.pid()) + "-4"), // a running instance's
        folder(prefix + ended),
        folder(prefix + ended + "-5x"),
        folder("tessaline-claude-renewal-" + ended + "-6"),
        temp.write(prefix + ended + "-7", "a file"),
        temp / (prefix + ended + "-8"),
    };
    std::filesystem::create_directory_symlink(outside.path(), temp / (prefix + ended + "-8"));

    sweep_abandoned_renewal_workspaces(temp.path());

    for (const auto& path : swept) {
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path))) << path;
    }
    for (const auto& path : kept) {
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path))) << path;
    }
    EXPECT_TRUE(std::filesystem::exists(kept_outside));
    sweep_abandoned_renewal_workspaces(temp / "missing"); // nothing to sweep, no failure
}

} // namespace
} // namespace tessaline
