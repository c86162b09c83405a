// The real tessaline executable on a virtual display with a private session bus (CTest runs
// each test as `own_session.py --screen ... -- desktop_e2e_tests --gtest_filter=...`), each
// test with a fresh home folder. The page is driven through the test builds' page-script hook:
// TESSALINE_TEST_PAGE_SCRIPT is run in the panel's page once it has loaded, and what it passes
// to report(value) comes back as a line {"pageReport": value} on standard output.

#include "fixtures/child_output.h"
#include "fixtures/live_processes.h"
#include "fixtures/loopback_server.h"
#include "fixtures/minisign_keys.h"
#include "fixtures/temp_dir.h"
#include "shell/app_context.h"
#include "support/foreign_files.h"
#include "support/json.h"
#include "support/process.h"
#include "support/process_setup.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tessaline {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

// Room for a loaded machine; a fault shows as a wrong or missing line, never as a slow one.
SteadyInstant generous_deadline() {
    // The 90 seconds count from the moment of the call, so each wait that asks for a deadline gets
    // the full span and time spent in earlier steps is not taken from it.
    return std::chrono::steady_clock::now() + 90s;
}

// A fresh home folder and runtime folder, shared by the launches of one test.
class Session {
public:
    Session() {
        // Making "run" makes the home folder too, as its parent. The runtime folder is then set to
        // 0700 because the XDG base directory rules want it open to its owner alone, and
        // create_directories by itself would leave the mode to the umask.
        std::filesystem::create_directories(home() / "run");
        ::chmod((home() / "run").c_str(), 0700);
        // Web addresses open in the stand-in browser (tests/fakes/browser.cpp), never in a
        // browser of the machine: the session's default handler for https, and BROWSER besides.
        // Kept outside the home folder, whose folders the application makes itself.
        dir_.write(
            "xdg/config/mimeapps.list",
            "[Default Applications]\nx-scheme-handler/https=tessaline-test-browser.desktop\n");
        // The file name must equal the one mimeapps.list gives as the default for https. The entry
        // is looked up in an "applications" folder below XDG_DATA_DIRS, which environment() points
        // here, and "%u" hands the address to the program.
        dir_.write("xdg/data/applications/tessaline-test-browser.desktop",
                   "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + browser() +
                       " %u\nMimeType=x-scheme-handler/https;\n");
    }
    static std::string browser() { return std::string(TESSALINE_FAKE_BIN_DIR) + "/browser"; }
    // The home is a subfolder of the temporary folder. Tests put files the application should not
    // find in its home, such as logs, dialog answers and an install root, beside it through
    // home().parent_path().
    std::filesystem::path home() const { return dir_.path() / "home"; }
    // Writes a file of the application's cache folder.
    std::filesystem::path write_cache_file(const std::string& name,
                                           const std::string& content) const {
        // The path relies on environment() dropping XDG_CACHE_HOME: with that variable gone, the
        // cache folder falls back to ".cache" in the home folder.
        return dir_.write("home/.cache/app.tessaline.desktop/" + name, content);
    }

    // The environment of a launch: ours, with the fresh folders, the page script when given,
    // and without a display when asked.
    // The runtime folder, which is also the private temporary folder (TMPDIR is not passed on).
    std::filesystem::path runtime() const { return home() / "run"; }

    // Copies the test's own environment entry by entry, leaves out what could tie the launch to
    // the machine's user, and then appends the values of this session. Variables not filtered,
    // such as the address of the session bus, pass through, so a launch shares the test's bus.
    // Callers add their own hooks to the returned list.
    std::vector<std::string> environment(const std::optional<std::string>& page_script,
                                         bool with_display = true) const {
        // Entries are compared as prefixes. A key ending in "=" matches that one variable, while
        // "TESSALINE_" matches the whole family, so a hook set around the test run does not reach
        // the application. Dropping XDG_CURRENT_DESKTOP and DESKTOP_SESSION leaves the desktop
        // unnamed, on which the test of the notification settings depends.
        static const std::vector<std::string> dropped = {"HOME=",
                                                         "XDG_RUNTIME_DIR=",
                                                         "XDG_CACHE_HOME=",
                                                         "XDG_DATA_HOME=",
                                                         "XDG_CONFIG_HOME=",
                                                         "TMPDIR=",
                                                         "TESSALINE_",
                                                         "BROWSER=",
                                                         "XDG_CURRENT_DESKTOP=",
                                                         "DESKTOP_SESSION=",
                                                         "XDG_CONFIG_DIRS=",
                                                         "XDG_DATA_DIRS="};
        std::vector<std::string> env;
        for (const auto& entry : environment_snapshot()) {
            const bool drop = std::any_of(dropped.begin(), dropped.end(),
                                          [&](const auto& key) { return entry.starts_with(key); });
            // Both display variables are judged together. With with_display false neither is kept,
            // and a caller may then add a WAYLAND_DISPLAY of its own without a second entry of
            // that name in the list.
            const bool display =
                entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=");
            if (!drop && (with_display || !display)) {
                env.push_back(entry);
            }
        }
        // These are added after the filter has removed the inherited entries of the same names. A
        // name listed twice would leave it to the reader which value counts.
        env.push_back("HOME=" + home().string());
        env.push_back("XDG_RUNTIME_DIR=" + runtime().string());
        env.push_back("BROWSER=" + browser());
        env.push_back("XDG_CONFIG_DIRS=" + (dir_.path() / "xdg/config").string());
        // The session's folder comes first because earlier folders take precedence. The system's
        // folders stay behind it so that shared data installed on the machine is still found.
        env.push_back("XDG_DATA_DIRS=" + (dir_.path() / "xdg/data").string() +
                      ":/usr/local/share:/usr/share");
        if (page_script) {
            env.push_back("TESSALINE_TEST_PAGE_SCRIPT=" + *page_script);
        }
        return env;
    }

private:
    TempDir dir_;
};

// WebKit's web process shares our standard error. On a loaded machine it may outlive the
// application by a moment and then say so itself; that line is WebKit's, not ours.
std::string without_web_process_exit_note(std::string err) {
    constexpr std::string_view note = "WebProcess didn't exit as expected after the UI process "
                                      "connection was closed";
    for (auto at = err.find(note); at != std::string::npos; at = err.find(note)) {
        auto start = err.rfind("\n", at);
        start = start == std::string::npos ? 0 : start;
        auto end = err.find('\n', at);
        end = end == std::string::npos ? err.size() : end + 1;
        err.erase(start, end - start);
    }
    return err;
}

// One launch of the executable, its standard output and error piped to the test.
class Launch {
public:
    // Starts the program at once, with env as its environment. The program and its arguments can
    // be replaced, which lets a test run an installed copy or wrap the application in another
    // command.
    explicit Launch(std::vector<std::string> env, std::filesystem::path program = TESSALINE_APP_BIN,
                    std::vector<std::string> args = {}) {
        prepare_process();
        SpawnOptions options;
        options.program = std::move(program);
        options.args = std::move(args);
        options.env = std::move(env);
        options.pipe_stdout = true;
        options.pipe_stderr = true;
        auto child = spawn_process(options);
        if (!child) {
            // Google Test's fatal assertions return from the function and cannot be used in a
            // constructor. The exception ends the test instead, before any method could reach an
            // empty child_.
            throw std::runtime_error(child.error());
        }
        // The child has to be in place first: the line reader on the next line takes its
        // descriptor from child_.
        child_.emplace(std::move(*child));
        lines_.emplace(child_->stdout_fd());
    }

    // The value of the next {"pageReport": value} line; null when none comes.
    nlohmann::json next_report() {
        // Taken once before the loop, so lines that are no reports cannot push the deadline
        // further out.
        const auto deadline = generous_deadline();
        for (;;) {
            auto line = lines_->next(deadline);
            if (!line) {
                ADD_FAILURE() << "no report from the page: " << line.error();
                // Null is also a value a page may report, as the local storage test does on its
                // first launch. The recorded failure is what tells "no report" from "reported
                // null".
                return nullptr;
            }
            auto parsed = parse_json(*line);
            if (parsed && parsed->is_object() && parsed->contains("pageReport")) {
                return (*parsed)["pageReport"];
            }
            // A line that is no report fails the test, but reading goes on so that the reports
            // after it are still compared. Standard output must therefore carry page reports and
            // nothing else.
            ADD_FAILURE() << "unexpected output line: " << *line;
        }
    }

    struct Ended {
        // The starting value stays when the process is ended by a signal or has not ended by the
        // deadline, so neither can pass for exit status 0.
        int status = -1; // exit status, -1 when it did not exit normally
        std::string err;
    };

    // Waits for the process to end and takes what it wrote on standard error.
    Ended finish() {
        Ended ended;
        // Standard error is drained before the wait. A process that fills the pipe blocks until
        // someone reads, so waiting first could leave both sides waiting on each other. At most 1
        // << 20 bytes (1 MiB) are asked for.
        if (auto err = read_pipe_to_end(child_->stderr_fd(), 1 << 20)) {
            ended.err = without_web_process_exit_note(err->bytes);
        }
        auto status = child_->wait_until(generous_deadline());
        if (status && *status && WIFEXITED(**status)) {
            ended.status = WEXITSTATUS(**status);
        }
        return ended;
    }

private:
    // Members are destroyed in reverse order, so the reader in lines_ goes before the child whose
    // standard output it reads. Keep child_ declared first.
    std::optional<ChildProcess> child_;
    std::optional<testing::OutputLines> lines_;
};

// A page script that reports, then quits through the command boundary.
std::string report_then_quit(std::string_view body) {
    // The body goes in as an argument, so its own braces are left alone; only those of the
    // template are doubled to come out single. The quit comes after the body, so reports awaited
    // there are made before the application ends. An await that never settles keeps the
    // application running, and finish() then runs into its limits.
    return fmt::format("{}\nawait window.webkit.messageHandlers.tessaline.postMessage("
                       "{{cmd: \"quit_app\", args: {{}}}});",
                       body);
}

// The first report tells what the page sees of itself: its address, that it is hidden though
// loaded, that its origin counts as secure, and that the message bridge exists. The second makes
// one call over that bridge and gets the envelope back. The quit that follows must end the process
// with status 0 and nothing on standard error.
TEST(DesktopTest, StartsWithTheLoadedPageInTheHiddenPanelAndQuitsFromThePage) {
    Session session;
    Launch app(session.environment(report_then_quit(
        "report({href: location.href, visibility: document.visibilityState, "
        "secure: window.isSecureContext, bridge: typeof window.webkit.messageHandlers.tessaline});"
        "report(await window.webkit.messageHandlers.tessaline.postMessage("
        "{cmd: \"panel_pinned\", args: {}}));")));

    // The two sides are compared as parsed values, so key order and the line break inside the text
    // do not matter.
    EXPECT_EQ(app.next_report(), nlohmann::json::parse(R"({"href":"tessaline://app/index.html",
        "visibility":"hidden","secure":true,"bridge":"object"})"));
    EXPECT_EQ(app.next_report(), nlohmann::json::parse(R"({"ok":true,"value":false})"));
    const auto ended = app.finish();
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(ended.err, "");
}

// Both launches use the same Session and the same script, which reports the stored value before
// setting it. The first run therefore reports null and the second "yes", and only storage kept in
// the shared home folder can carry the value over.
TEST(DesktopTest, KeepsThePagesLocalStorageAcrossRestarts) {
    Session session;
    const std::string script = report_then_quit("report(localStorage.getItem('e2e.kept'));"
                                                "localStorage.setItem('e2e.kept', 'yes');");
    for (const auto& before : {nlohmann::json(nullptr), nlohmann::json("yes")}) {
        Launch app(session.environment(script));
        EXPECT_EQ(app.next_report(), before);
        // The first process must have ended before the loop goes on. A launch made while another
        // still runs in the same session hands over to it and would never run the script.
        EXPECT_EQ(app.finish().status, 0);
    }
}

TEST(DesktopTest, AnswersThePagesCallsWithTheEnvelopeAndExactRejections) {
    struct Call {
        // A JavaScript object literal, pasted into the script as it stands. The envelope below is
        // JSON, since it is parsed on the test's side.
        std::string message;
        std::string envelope;
    };
    // The rows sit next to the borders of what is accepted. "Quit_app" differs from quit_app by
    // one capital, "pt" is refused where "pt-BR" is taken, and 4294967296 is 2^32, one above the
    // largest id. Id 7 passes the argument check and is refused by the command itself, and the
    // last row has no cmd at all.
    const std::vector<Call> calls = {
        {R"({cmd: "Quit_app", args: {}})", R"({"ok":false,"error":"Command Quit_app not found"})"},
        {R"({cmd: "set_language", args: {language: "EN"}})",
         R"({"ok":false,"error":"Unsupported language"})"},
        {R"({cmd: "set_language", args: {language: "pt"}})",
         R"({"ok":false,"error":"Unsupported language"})"},
        {R"({cmd: "set_language", args: {language: "pt-BR"}})", R"({"ok":true,"value":null})"},
        {R"({cmd: "finish_connection_change", args: {id: 4294967296, saved: true}})",
         R"({"ok":false,"error":"invalid args `id` for command `finish_connection_change`: )"
         R"(invalid value: integer `4294967296`, expected an integer from 0 to 4294967295"})"},
        {R"({cmd: "set_panel_pinned", args: {}})",
         R"({"ok":false,"error":"invalid args `pinned` for command `set_panel_pinned`: )"
         R"(command set_panel_pinned missing required key pinned"})"},
        {R"({cmd: "set_panel_pinned", args: {pinned: "yes"}})",
         R"({"ok":false,"error":"invalid args `pinned` for command `set_panel_pinned`: )"
         R"(invalid type: string, expected a boolean"})"},
        {R"({cmd: "finish_connection_change", args: {id: 7, saved: true}})",
         R"({"ok":false,"error":"connection_settings_unavailable"})"},
        {R"({args: {}})", R"({"ok":false,"error":"Invalid command message"})"},
    };
    std::string script;
    // Each call is awaited before the next is made, so the reports arrive in table order and the
    // second loop can match them by position.
    for (const auto& call : calls) {
        script +=
            fmt::format("report(await window.webkit.messageHandlers.tessaline.postMessage({}));\n",
                        call.message);
    }
    Session session;
    Launch app(session.environment(report_then_quit(script)));
    for (const auto& call : calls) {
        EXPECT_EQ(app.next_report(), nlohmann::json::parse(call.envelope)) << call.message;
    }
    EXPECT_EQ(app.finish().status, 0);
}

TEST(DesktopTest, ASecondLaunchHandsOverToTheFirstWhichShowsItsPanel) {
    Session session;
    // 'ready' is reported and the listener attached with no await between them. The page handles
    // no event in that stretch, so a second launch made after 'ready' cannot show the panel before
    // someone listens.
    Launch first(session.environment(report_then_quit(
        "report('ready');"
        "await new Promise((shown) => document.addEventListener('visibilitychange', () => {"
        "  if (document.visibilityState === 'visible') shown(); }));"
        "report('shown');")));
    // Fatal on purpose: the second launch proves something only if the first is already running
    // with its page loaded.
    ASSERT_EQ(first.next_report(), "ready");

    // No page script is given, so nothing would make this process report or quit by itself. Its
    // ending with status 0 shows that it handed over.
    Launch second(session.environment(std::nullopt));
    const auto second_ended = second.finish();
    EXPECT_EQ(second_ended.status, 0);
    EXPECT_EQ(second_ended.err, "");

    // The second process has already ended here, so this report shows that the request reached the
    // first one, whose panel turned visible.
    EXPECT_EQ(first.next_report(), "shown");
    const auto first_ended = first.finish();
    EXPECT_EQ(first_ended.status, 0);
    EXPECT_EQ(first_ended.err, "");
}

TEST(DesktopTest, WithoutAUsableDisplayItExitsOneSayingWhatIsMissing) {
    // Not a fault to report to support: the message says what the session lacks.
    const struct {
        // Null leaves both display variables unset. A name sets WAYLAND_DISPLAY to a socket that
        // nobody serves, still without DISPLAY to fall back on.
        const char* wayland_display;
        const char* message;
    } cases[] = {
        {nullptr, "Tessaline could not start: no display is available (neither WAYLAND_DISPLAY "
                  "nor DISPLAY is set). Start Tessaline from within a desktop session.\n"},
        {"tessaline-test-no-compositor",
         "Tessaline could not start: the Wayland display \"tessaline-test-no-compositor\" could "
         "not be reached, and DISPLAY is not set for an X11 display.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Session session;
        auto environment = session.environment(std::nullopt, false);
        if (c.wayland_display != nullptr) {
            environment.push_back(std::string("WAYLAND_DISPLAY=") + c.wayland_display);
        }
        Launch app(environment);
        const auto ended = app.finish();
        EXPECT_EQ(ended.status, 1);
        // The comparison covers the whole of standard error with its final line break, so any
        // further line, from the application or from a library, fails the test.
        EXPECT_EQ(ended.err, c.message);
    }
}

// A snapshot cache entry fetched `age_ms` ago, with a window that resets in an hour.
std::string snapshot_cache_text(std::int64_t age_ms) {
    // The cache file holds times as milliseconds since the epoch, so the wall clock is used here
    // and not the steady clock of the deadlines.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // The reset time lies 3'600'000 ms, one hour, in the future, so fetchedAt is the only old time
    // in the entry. The fingerprint is a list of 32 numbers, and the braces are doubled because
    // the text is a format string.
    return fmt::format(
        R"({{"entries":{{"claude:0a1b":{{"fingerprint":[{}],"snapshot":{{"id":"claude",)"
        R"("name":"Claude","plan":"Max 5x","color":"#515157","initials":"C","spendToday":null,)"
        R"("metrics":[{{"label":"Session","usedPercent":42.0,"resetAt":{}}}],"fetchedAt":{}}}}}}}}})",
        fmt::join(std::vector<int>(32, 7), ","), now + 3'600'000, now - age_ms);
}

TEST(DesktopTest, PrunesAStaleSnapshotCacheAtStartAndLeavesAnOversizedOneAlone) {
    struct Case {
        std::string name;
        std::string cache;
        std::string after; // the file once the page has loaded
    };
    // Padded with white space to a size; read at all, the day-old entry would be pruned.
    const std::string day_old = snapshot_cache_text(86'400'000 + 60'000);
    // White space after a JSON value does not change it, so padding alters the size and not the
    // meaning. The size must be at least that of the unpadded text: the subtraction is unsigned
    // and would wrap around below it. The smallest size used, 400, leaves room.
    auto stale = [&](std::size_t size) {
        std::string text = day_old;
        text.append(size - text.size(), ' ');
        return text;
    };
    // 1'048'576 is 1024 * 1024. At that size the file is read and its entry pruned, leaving an
    // empty list of entries; with one space more it must come back byte for byte as it was
    // written.
    const std::vector<Case> cases = {
        {"only day-old entries: pruned and rewritten", stale(400), R"({"entries":{}})"},
        {"exactly at the limit: read", stale(1'048'576), R"({"entries":{}})"},
        {"a byte over the limit: untouched", stale(1'048'577), stale(1'048'577)},
    };
    for (const auto& c : cases) {
        Session session;
        const auto path = session.write_cache_file("quota-snapshots-v1.json", c.cache);
        Launch app(session.environment(report_then_quit("report('ready');")));
        EXPECT_EQ(app.next_report(), "ready") << c.name;
        EXPECT_EQ(app.finish().status, 0) << c.name;
        const std::string after = testing::read_file(path);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts, a megabyte each,
        // on a mismatch. The message gives the size and the first 80 bytes instead.
        EXPECT_TRUE(after == c.after)
            << c.name << ": " << after.size() << " bytes, starting " << after.substr(0, 80);
    }
}

TEST(DesktopTest, ServesOnlyItsOwnAssetsUnderItsPolicy) {
    // Answers what the page must not load, so that only the policy can keep it out.
    testing::LoopbackServer outside;
    outside.handle("GET", "/image.svg", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"(<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>)",
                        "image/svg+xml");
    });
    outside.handle("GET", "/script.js", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("window.remoteScriptRan = true;", "text/javascript");
    });
    // The script makes three reports: a missing asset, the index with its policy header, and the
    // outcome of two loads from outside. loads() attaches its handlers and then adds the element
    // to the page, so a blocked load settles as 'blocked' rather than leaving the await pending.
    // {0} and {1} take the outside addresses, and the other braces are doubled.
    const std::string script = fmt::format(
        R"(const missing = await fetch('/assets/missing-0000.js');
report({{status: missing.status, text: await missing.text()}});
const index = await fetch('/');
report({{status: index.status, policy: index.headers.get('content-security-policy')}});
const loads = (element) => new Promise((settled) => {{
  element.onload = () => settled('loaded'); element.onerror = () => settled('blocked');
  document.body.appendChild(element); }});
const image = document.createElement('img'); image.src = '{0}';
const remote = document.createElement('script'); remote.src = '{1}';
report({{image: await loads(image), script: await loads(remote),
         ran: window.remoteScriptRan === true}});)",
        outside.url("/image.svg"), outside.url("/script.js"));
    Session session;
    Launch app(session.environment(report_then_quit(script)));

    EXPECT_EQ(app.next_report(), nlohmann::json::parse(R"({"status":404,"text":"not found"})"));
    // The header is compared with the constant the application is built with, so a change of the
    // policy needs no change here, while a response sent without it fails.
    nlohmann::json index = {{"status", 200},
                            {"policy", std::string(shell::kContentSecurityPolicy)}};
    EXPECT_EQ(app.next_report(), index);
    EXPECT_EQ(app.next_report(),
              nlohmann::json::parse(R"({"image":"blocked","script":"blocked","ran":false})"));
    EXPECT_EQ(app.finish().status, 0);
    // An error event in the page could also follow a request that went out and was refused
    // afterwards. The server's empty list shows that none arrived.
    EXPECT_TRUE(outside.requests().empty()) << "the page reached an outside address";
}

TEST(DesktopTest, ARefreshFromThePanelAnswersWithTheErrorRecordAndWakesThePage) {
    Session session;
    // The wake listener is attached before the refresh is asked for, so an event sent while the
    // answer is still on its way is not lost. The second report waits for that event, and a
    // refresh that wakes nobody shows as a missing report.
    Launch app(session.environment(report_then_quit(
        "const woken = new Promise((done) => "
        "  window.addEventListener('tessaline-usage-wake', () => done('woken'), {once: true}));"
        "report(await window.webkit.messageHandlers.tessaline.postMessage("
        "  {cmd: 'refresh_provider', args: {providerId: 'claude'}}));"
        "report(await woken);")));
    // The fresh home has no live usage enabled, so the refresh is refused. Its error is an object
    // with a code, a kind and a message, where the other commands tested here answer with a plain
    // text.
    EXPECT_EQ(app.next_report(),
              nlohmann::json::parse(R"({"ok":false,"error":{"code":"unavailable","kind":"other",
        "message":"Enable live Claude usage in Connections to read live limits. Local history remains available.",
        "retryAt":null,"lastSnapshot":null}})"));
    EXPECT_EQ(app.next_report(), "woken");
    EXPECT_EQ(app.finish().status, 0);
}

TEST(DesktopTest, StartsSilentlyOnTheDefaultListWhenTheCachedListDoesNotVerify) {
    const testing::MinisignKeyPair key;
    const std::string list = R"({"schema":1,"version":3,"providers":[]})";
    // The signature is made with the right key but over the list with one space added. It is thus
    // well formed and fails only because the signed text is not the cached one.
    const std::string cached =
        nlohmann::json{{"list", list}, {"signature", key.list_signature(list + " ")}}.dump();
    Session session;
    const auto path = session.write_cache_file("provider-list-v1.json", cached);
    auto env = session.environment(report_then_quit("report('ready');"));
    // Added after environment() has run, which drops inherited names starting with "TESSALINE_".
    // The application then checks against the key made for this test, so the mismatch lies in the
    // signed text and not in the key.
    env.push_back("TESSALINE_LIST_PUBLIC_KEY=" + key.public_key());
    Launch app(std::move(env));
    EXPECT_EQ(app.next_report(), "ready");
    const auto ended = app.finish();
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(ended.err, "") << "a list that does not verify is set aside without a word";
    EXPECT_EQ(testing::read_file(path), cached) << "the set-up only reads the cached list";
}

// A database in write-ahead-log mode whose log was left without its shared-memory file, in
// `folder`: what is read from a copy.
std::filesystem::path leave_database_with_orphan_log(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    fs::create_directories(folder / "elsewhere");
    // Runs the statements on a new connection and returns it still open. The caller decides when
    // to close it, and that moment matters below: closing the last connection writes the log back
    // into the database and removes it.
    const auto exec = [](const fs::path& path, const std::vector<std::string>& statements) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        for (const auto& sql : statements) {
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        }
        return db;
    };
    // Closed at once, so 'saved' ends up in the main file and no log remains, while the file
    // itself stays marked as using write-ahead logging.
    sqlite3_close(
        exec(folder / "state.vscdb", {"PRAGMA journal_mode=WAL", "CREATE TABLE t (v TEXT)",
                                      "INSERT INTO t VALUES ('saved')"}));
    fs::copy_file(folder / "state.vscdb", folder / "elsewhere/state.vscdb");
    // With automatic checkpoints off, the update to 'logged' stays in the log of the second copy
    // and does not reach its main file.
    sqlite3* open = exec(folder / "elsewhere/state.vscdb",
                         {"PRAGMA wal_autocheckpoint=0", "UPDATE t SET v = 'logged'"});
    // The log must be copied while the connection is open, since closing it would fold the log in
    // and delete it. The first folder then holds a database saying 'saved' and a log saying
    // 'logged', with no shared-memory file beside them.
    fs::copy_file(folder / "elsewhere/state.vscdb-wal", folder / "state.vscdb-wal");
    sqlite3_close(open);
    return folder / "state.vscdb";
}

// What runs killed at the wrong moment left in the runtime folder goes at the next start: a Codex
// token session's private home with its token, a Claude renewal's workspace, and the copy of
// another tool's database that a read held when it was killed. What is not ours stays.
TEST(DesktopTest, RemovesWhatKilledRunsLeftInTheRuntimeFolderAtStart) {
    Session session;
    namespace fs = std::filesystem;
    // The folder names carry the id of a process that has ended, so that they read as left by a
    // run that is over.
    const std::string ended = std::to_string(testing::ended_process_id());
    const fs::path stale =
        session.runtime() / ("tessaline-token-" + ended + "-1700000000000000000-0");
    const fs::path workspace =
        session.runtime() / ("tessaline-claude-renew-" + ended + "-1700000000000000000");
    fs::create_directories(stale);
    fs::create_directories(workspace);
    testing::TempDir outside;
    {
        std::ofstream(stale / "auth.json") << R"({"tokens":{"access_token":"secret"}})";
        std::ofstream(outside.path() / "kept.txt") << "not ours to remove";
    }
    // A read of another tool's database, killed while it held the copy.
    const fs::path database = leave_database_with_orphan_log(outside.path() / "tool");
    // The read happens in a forked child because it has to die in the middle. The changed
    // XDG_RUNTIME_DIR and the step hook exist in that child alone and leave the test's own process
    // as it was.
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        ::setenv("XDG_RUNTIME_DIR", session.runtime().c_str(), 1);
        // The hook raises SIGKILL at the step where the copy has been taken. The signal cannot be
        // caught and no destructor runs, so the copy stays behind. Should that step never come,
        // the child ends with status 0, and the check on the signal below fails.
        set_foreign_database_step_hook([](ForeignDatabaseStep step, const fs::path&) {
            if (step == ForeignDatabaseStep::copy_taken) {
                ::raise(SIGKILL);
            }
        });
        (void)open_foreign_database(database);
        ::_exit(0);
    }
    int status = 0;
    // Waiting also reaps the child. Until then its process id would still exist, and the copy
    // could pass for that of a running reader.
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // The reader chose the name of its copy, so it is found by its prefix. Exactly one is required
    // before the launch; otherwise the later check that it is gone would prove nothing.
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(session.runtime())) {
        if (entry.path().filename().string().starts_with("tessaline-database-")) {
            copies.push_back(entry.path());
        }
    }
    ASSERT_EQ(copies.size(), 1u) << "the killed read left no copy";
    ASSERT_TRUE(fs::exists(copies[0] / "db"));
    // Not ours to sweep: a file under the prefix, a link under the prefix to a folder
    // elsewhere, and another folder.
    std::ofstream(session.runtime() / "tessaline-token-notes") << "a file";
    // If the clean-up followed this link, it would delete what lies in `outside`, including
    // kept.txt and the database. The checks after the launch look at the link and at those files
    // separately.
    fs::create_directory_symlink(outside.path(), session.runtime() / "tessaline-token-link");
    fs::create_directories(session.runtime() / "other-folder");

    Launch app(session.environment(report_then_quit("report('ready');")));
    EXPECT_EQ(app.next_report(), "ready");
    // symlink_status looks at the entry itself and does not follow a link, so a leftover that had
    // become a dangling link would still be counted as present.
    EXPECT_FALSE(fs::exists(fs::symlink_status(stale)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(workspace)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(copies[0])));
    EXPECT_TRUE(fs::is_regular_file(session.runtime() / "tessaline-token-notes"));
    EXPECT_TRUE(fs::is_symlink(session.runtime() / "tessaline-token-link"));
    EXPECT_TRUE(fs::exists(outside.path() / "kept.txt"));
    EXPECT_TRUE(fs::exists(database));
    EXPECT_TRUE(fs::is_directory(session.runtime() / "other-folder"));
    const auto ended_app = app.finish();
    EXPECT_EQ(ended_app.status, 0);
    EXPECT_EQ(ended_app.err, "");
}

// The folders it makes under the XDG base folders are the owner's alone (0700), those that were
// there keep their mode. Without a runtime folder the instance lock is made in the data folder,
// before the page's storage is.
TEST(DesktopTest, MakesItsFoldersOwnerOnlyAndLeavesExistingOnesAlone) {
    struct Case {
        const char* name;
        bool runtime_folder;
        std::vector<std::string> existing; // made 0755 beforehand
    };
    const Case cases[] = {
        {"a fresh home", true, {}},
        {"a fresh home without a runtime folder", false, {}},
        {"existing base folders", true, {".cache", ".local", ".local/share"}},
    };
    const std::vector<std::string> bases = {".cache", ".local", ".local/share"};
    // The application's own folders, expected at 0700 in each of the three cases, also where the
    // folders above them existed beforehand with a wider mode.
    const std::vector<std::string> ours = {
        ".cache/app.tessaline.desktop",
        ".cache/app.tessaline.desktop/history-extract-v1",
        ".cache/app.tessaline.desktop/webkit",
        ".local/share/app.tessaline.desktop",
        ".local/share/app.tessaline.desktop/webkit",
    };
    const testing::CommonUmask umask; // the launches inherit it
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        for (const auto& folder : c.existing) {
            // The mode is set by a separate chmod because the umask would cut the one given at
            // creation. Parents come before children in the list, so ".local" has its mode before
            // ".local/share" is made in it.
            std::filesystem::create_directories(session.home() / folder);
            ::chmod((session.home() / folder).c_str(), 0755);
        }
        auto env = session.environment(report_then_quit("report('ready');"));
        if (!c.runtime_folder) {
            std::erase_if(env,
                          [](const auto& entry) { return entry.starts_with("XDG_RUNTIME_DIR="); });
        }
        Launch app(env);
        EXPECT_EQ(app.next_report(), "ready");
        EXPECT_EQ(app.finish().status, 0);

        for (const auto& folder : bases) {
            // A base folder that was there must still have 0755, and one the application had to
            // make must have 0700. In the third case all three existed, in the first two none did.
            const bool existed = std::ranges::find(c.existing, folder) != c.existing.end();
            EXPECT_EQ(testing::permission_bits(session.home() / folder), existed ? 0755U : 0700U)
                << folder;
        }
        for (const auto& folder : ours) {
            EXPECT_EQ(testing::permission_bits(session.home() / folder), 0700U) << folder;
        }
    }
}

// Installs the build's executable, desktop entry and icon under `prefix`, as a user would.
void install_into(const std::filesystem::path& prefix) {
    // Runs "cmake --install" on the build folder with `prefix` as its target, for two minutes at
    // most. The assertion at the end is fatal only to this function: the caller records the
    // failure and carries on.
    SpawnOptions options;
    options.program = TESSALINE_CMAKE_COMMAND;
    options.args = {"--install", TESSALINE_BUILD_DIR, "--prefix", prefix.string()};
    options.env = environment_snapshot();
    auto run = run_with_deadline(options, std::nullopt, std::chrono::minutes(2), 1 << 20);
    ASSERT_TRUE(run && run->status && WIFEXITED(*run->status) && WEXITSTATUS(*run->status) == 0)
        << (run && run->out ? run->out->bytes : std::string("cmake could not run"));
}

// Four launches share one home folder and each finds what the one before left: no entry and no
// marker, then a marker without an entry, then an entry whose program is gone, then an entry with
// no program at all. The order of the blocks is part of the test.
TEST(DesktopTest, StartAtLoginIsOnAfterTheFirstInstalledLaunchOffOnRequestAndRepaired) {
    Session session;
    // The test's root stands for the file system's: its /usr is an installed location.
    const auto root = session.home().parent_path() / "root";
    install_into(root / "usr");
    const auto installed = root / "usr/bin/tessaline";
    const auto entry = session.home() / ".config/autostart/app.tessaline.desktop.desktop";
    const auto marker = session.home() / ".local/share/app.tessaline.desktop/startup-default-v1";
    // Cuts the Exec line out of the entry without its line breaks. In "[Desktop Entry]\nExec=x\n"
    // the search finds 15 and the next line break is at 22, so 22 - 15 - 1 = 6 characters from 16
    // give "Exec=x". Without such a line the whole text is returned, so that a failed comparison
    // shows it.
    const auto exec_line = [&] {
        const std::string text = testing::read_file(entry);
        const auto at = text.find("\nExec=");
        return at == std::string::npos ? text
                                       : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    };
    // Starts the installed copy rather than the one in the build folder, and names `root` as the
    // root of the file system, so that its path counts as /usr/bin/tessaline.
    const auto launch = [&](std::string_view body) {
        auto env = session.environment(report_then_quit(body));
        env.push_back("TESSALINE_TEST_FILESYSTEM_ROOT=" + root.string());
        return std::make_unique<Launch>(std::move(env), installed);
    };
    const std::string read_state = "report(await window.webkit.messageHandlers.tessaline"
                                   ".postMessage({cmd: 'startup_enabled', args: {}}));";
    const nlohmann::json on = {{"ok", true}, {"value", true}};
    const nlohmann::json off = {{"ok", true}, {"value", false}};

    // First launch: switched on for the installed executable, and remembered.
    {
        // The state is read first and reported as on without anyone having asked for it; then it
        // is switched off in the same run. The setting call answers with the new state, hence the
        // second report is `off`.
        auto app = launch(read_state + "report(await window.webkit.messageHandlers.tessaline"
                                       ".postMessage({cmd: 'set_startup_enabled', "
                                       "args: {enabled: false}}));");
        EXPECT_EQ(app->next_report(), on);
        EXPECT_EQ(app->next_report(), off);
        const auto ended = app->finish();
        EXPECT_EQ(ended.status, 0);
        EXPECT_EQ(ended.err, "");
    }
    // The marker outlives the removed entry. It is what lets the next start tell "switched off by
    // the user" from "never set up", two states in which the entry is equally absent.
    EXPECT_EQ(testing::read_file(marker), "initialized\n");
    EXPECT_FALSE(std::filesystem::exists(entry));
    // Switched off by the user: it stays off at the next start.
    {
        auto app = launch(read_state);
        EXPECT_EQ(app->next_report(), off);
        EXPECT_EQ(app->finish().status, 0);
    }
    EXPECT_FALSE(std::filesystem::exists(entry));
    // An entry whose program is gone is pointed at the installed executable again.
    std::filesystem::create_directories(entry.parent_path());
    // The path points below `root` to a program that was never installed. The entry exists this
    // time, so start at login counts as wanted and the broken path is what needs mending.
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nExec=\""
                         << (root / "opt/gone/tessaline").string() << "\"\n";
    {
        auto app = launch(read_state);
        EXPECT_EQ(app->next_report(), on);
        EXPECT_EQ(app->finish().status, 0);
    }
    // The expected path is resolved with canonical, because the entry must name the real location
    // even when the temporary folder is reached through a link.
    EXPECT_EQ(exec_line(), "Exec=\"" + std::filesystem::canonical(installed).string() + "\"");
    // An entry without a program is reported, and the start goes on.
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\n";
    {
        auto app = launch("report('ready');");
        EXPECT_EQ(app->next_report(), "ready");
        const auto ended = app->finish();
        EXPECT_EQ(ended.status, 0);
        EXPECT_EQ(ended.err, "Could not initialize Start at login: The system login setting could "
                             "not be read.\n");
    }
}

// The page's call of `command` with `args` (a JavaScript object literal), reported.
std::string report_call(std::string_view command, std::string_view args = "{}") {
    // `args` goes into the script unquoted, so it may hold any JavaScript expression, such as
    // 'x'.repeat(65536), which keeps long contents out of the environment variable that carries
    // the script.
    return fmt::format("report(await window.webkit.messageHandlers.tessaline.postMessage("
                       "{{cmd: '{}', args: {}}}));",
                       command, args);
}

// The label holds "<", ">" and "&", the characters that markup treats specially, so a body sent
// without escaping would show up as altered. The id is 64 characters long.
constexpr std::string_view kNoticeArgs =
    "{notices: [{id: 'a'.repeat(64), providerId: 'claude', metricLabel: '<5h> & co', "
    "kind: 'low'}]}";

// Runs a desktop tool on the test's bus and display; its standard output.
std::string run_tool(const std::string& program, std::vector<std::string> args) {
    SpawnOptions options;
    options.program = program;
    options.args = std::move(args);
    options.env = environment_snapshot();
    auto run = run_with_deadline(options, std::nullopt, std::chrono::seconds(30), 1 << 20);
    // A failing tool is recorded without ending the test; the caller gets whatever was printed, or
    // an empty text when there is no result.
    EXPECT_TRUE(run && run->status && WIFEXITED(*run->status) && WEXITSTATUS(*run->status) == 0)
        << program;
    return run && run->out ? run->out->bytes : std::string();
}

std::string without_markup_entities(std::string text) {
    // "&amp;" has to come last. Taken first, it would turn "&amp;lt;" into "&lt;" and the next
    // pass into "<", undoing two levels of escaping instead of one.
    const std::pair<std::string_view, std::string_view> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities) {
        for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at)) {
            text.replace(at, entity.size(), character);
            // Continues after the inserted character. Otherwise the "&" made from "&amp;amp;"
            // would join the rest to form a new "&amp;" and be replaced again.
            at += character.size();
        }
    }
    return text;
}

TEST(DesktopTest, AUsageNotificationReachesTheNotificationServerAsWritten) {
    Session session;
    // The test's bus starts dunst, the desktop's server, when the application first calls it.
    Launch app(session.environment(report_then_quit(
        report_call("notification_permission") + report_call("request_notification_permission") +
        report_call("queue_usage_notification", kNoticeArgs))));
    EXPECT_EQ(app.next_report(), nlohmann::json::parse(R"({"ok":true,"value":"authorized"})"));
    EXPECT_EQ(app.next_report(), nlohmann::json::parse(R"({"ok":true,"value":"authorized"})"));
    EXPECT_EQ(app.next_report(), nlohmann::json::parse(R"({"ok":true,"value":null})"));
    EXPECT_EQ(app.finish().status, 0);

    // dunst keeps what it showed once it is closed.
    run_tool("/usr/bin/dunstctl", {"close-all"});
    nlohmann::json history;
    // The closed notification may take a moment to reach the history, so it is asked for every 50
    // ms until an entry appears or the deadline passes. An empty result falls through to the size
    // check below, which then fails with the history printed.
    for (const auto deadline = generous_deadline();
         history.empty() && std::chrono::steady_clock::now() < deadline;) {
        const auto parsed = parse_json(run_tool("/usr/bin/dunstctl", {"history"}));
        if (parsed && (*parsed)["data"].is_array() && !(*parsed)["data"][0].empty()) {
            history = (*parsed)["data"][0];
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ASSERT_EQ(history.size(), 1u) << history.dump();
    EXPECT_EQ(history[0]["summary"]["data"], "Tessaline usage");
    EXPECT_EQ(history[0]["appname"]["data"], "Tessaline");
    // dunst reads bodies as markup: the label came escaped, so that it shows as written.
    const std::string body = history[0]["body"]["data"];
    EXPECT_EQ(body.find('<'), std::string::npos) << body;
    // With one level of entities undone, the body must be the label exactly as the page gave it,
    // which rules out both a missing and a doubled escape.
    EXPECT_EQ(without_markup_entities(body), "Claude · <5h> & co: under 10% allowance left.");
}

// A notification server of the test's own (stalling or refusing) on the test's bus.
class FakeNotificationServer {
public:
    // Returns only once the script has printed "ready", so that an application started afterwards
    // finds this server on the bus. If no line comes, the reader's error text takes its place in
    // the comparison and shows up in the failure.
    explicit FakeNotificationServer(std::string_view mode) {
        SpawnOptions options;
        options.program = "/usr/bin/python3";
        options.args = {TESSALINE_SOURCE_DIR "/tests/e2e/fake_notification_server.py",
                        std::string(mode)};
        options.env = environment_snapshot();
        options.pipe_stdout = true;
        auto child = spawn_process(options);
        if (!child) {
            throw std::runtime_error(child.error());
        }
        child_.emplace(std::move(*child));
        testing::OutputLines lines(child_->stdout_fd());
        const auto ready = lines.next(generous_deadline());
        EXPECT_EQ(ready.value_or(ready.error()), "ready");
    }

private:
    std::optional<ChildProcess> child_; // killed and reaped when the test ends
};

TEST(DesktopTest, AServerThatRefusesOrNeverAnswersGivesItsTextAfterTheServersWait) {
    Session session;
    {
        // The refusing server lives in a block of its own, so it is gone before the stalling one
        // starts on the same bus.
        FakeNotificationServer server("error");
        Launch app(session.environment(
            report_then_quit(report_call("queue_usage_notification", kNoticeArgs))));
        EXPECT_EQ(app.next_report(),
                  nlohmann::json::parse(R"({"ok":false,"error":"Your desktop did not accept the )"
                                        R"(usage notification."})"));
        EXPECT_EQ(app.finish().status, 0);
    }
    FakeNotificationServer server("stall");
    // The page measures the wait around the call itself, which leaves the start of the application
    // out of it. Seconds are rounded to whole numbers, so a wait of 10 s reports 10 and lies
    // within the accepted 9 to 19, while a wait of 25 s would not.
    Launch app(session.environment(report_then_quit(
        fmt::format("const started = performance.now();"
                    "const reply = await window.webkit.messageHandlers.tessaline.postMessage("
                    "{{cmd: 'queue_usage_notification', args: {}}});"
                    "report({{reply, seconds: Math.round((performance.now() - started) / 1000)}});"
                    // The panel kept answering meanwhile.
                    "{}",
                    kNoticeArgs, report_call("panel_pinned")))));
    const auto report = app.next_report();
    EXPECT_EQ(report["reply"],
              nlohmann::json::parse(R"({"ok":false,"error":"Your desktop did not confirm the )"
                                    R"(usage notification. Check its notification settings."})"));
    // The server's wait is ours (10 s), not the bus library's default of 25 s.
    EXPECT_GE(report["seconds"].get<int>(), 9) << report;
    EXPECT_LT(report["seconds"].get<int>(), 20) << report;
    EXPECT_EQ(app.next_report(), nlohmann::json::parse(R"({"ok":true,"value":false})"));
    EXPECT_EQ(app.finish().status, 0);
}

TEST(DesktopTest, WithoutANotificationServerNotificationsAreUnavailable) {
    Session session;
    // A bus of its own that starts no services: nobody provides notifications on it.
    Launch app(
        session.environment(report_then_quit(report_call("notification_permission") +
                                             report_call("request_notification_permission") +
                                             report_call("queue_usage_notification", kNoticeArgs))),
        "/usr/bin/dbus-run-session",
        {"--config-file=" TESSALINE_SOURCE_DIR "/tests/fixtures/bare_session_bus.conf",
         "--dbus-daemon=" TESSALINE_SOURCE_DIR "/tests/fixtures/session_bus_daemon", "--",
         TESSALINE_APP_BIN});
    // The answers differ from the test with a real server in the value alone: asking for the
    // permission is still answered with ok, and only the attempt to queue a notification is an
    // error.
    EXPECT_EQ(app.next_report(), nlohmann::json::parse(R"({"ok":true,"value":"unavailable"})"));
    EXPECT_EQ(app.next_report(), nlohmann::json::parse(R"({"ok":true,"value":"unavailable"})"));
    EXPECT_EQ(app.next_report(),
              nlohmann::json::parse(R"({"ok":false,"error":"Notifications are not allowed. )"
                                    R"(Check your desktop's notification settings before )"
                                    R"(trying again."})"));
    // The process waited for is dbus-run-session, which exits with the status of the program it
    // ran. Its bus shares the same standard error, so that text is shown on failure but not
    // compared.
    const auto ended = app.finish();
    EXPECT_EQ(ended.status, 0) << ended.err;
}

TEST(DesktopTest, ThePanelShortcutShowsThePanelFromAnyApplication) {
    Session session;
    // The shortcut is set and its answer awaited before anything else, and the promise for the
    // visible panel is made before the 'hidden' report. Once the test has read that report, the
    // key is registered and the page is listening, so the key press below cannot come too early.
    Launch app(session.environment(report_then_quit(
        report_call("set_panel_shortcut", "{shortcut: 'CommandOrControl+Shift+K'}") +
        "const shown = new Promise((resolve) => document.addEventListener('visibilitychange', "
        "() => { if (document.visibilityState === 'visible') resolve(); }));"
        "report(document.visibilityState);"
        "await shown;"
        "report(document.visibilityState);")));
    EXPECT_EQ(app.next_report(),
              nlohmann::json::parse(R"({"ok":true,"value":"CommandOrControl+Shift+K"})"));
    EXPECT_EQ(app.next_report(), "hidden");
    // Pressed as the keyboard would, with no window of ours focused.
    run_tool("/usr/bin/xdotool", {"key", "ctrl+shift+k"});
    EXPECT_EQ(app.next_report(), "visible");
    const auto ended = app.finish();
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(ended.err, "");
}

TEST(DesktopTest, OpensProviderPagesInTheBrowserAndTheSettingsOnlyOnAKnownDesktop) {
    Session session;
    const auto log = session.home().parent_path() / "opened.log";
    auto env = session.environment(
        report_then_quit(report_call("open_provider_page", "{providerId: 'codex', page: 'usage'}") +
                         report_call("open_provider_page", "{providerId: 'muse', page: 'usage'}") +
                         report_call("open_notification_settings")));
    env.push_back("FAKE_BROWSER_LOG=" + log.string());
    // The answer waits for the opener to end, so the browser has written its line by then.
    env.push_back("TESSALINE_TEST_OPENER_WAIT_MS=90000");
    Launch app(std::move(env));
    EXPECT_EQ(app.next_report(), nlohmann::json::parse(R"({"ok":true,"value":null})"));
    EXPECT_EQ(app.next_report(),
              nlohmann::json::parse(R"({"ok":false,"error":"Unknown provider page"})"));
    // No desktop named: there are no settings of its own to open.
    EXPECT_EQ(app.next_report(),
              nlohmann::json::parse(R"({"ok":false,"error":"Your desktop's notification )"
                                    R"(settings could not be opened."})"));
    EXPECT_EQ(app.finish().status, 0);
    // The log must hold this one line and no more, which also proves that the unknown provider and
    // the settings call opened nothing in the browser.
    EXPECT_EQ(testing::read_file(log), std::string(TESSALINE_TEST_CODEX_USAGE_PAGE) + "\n");
}

// The page's call of `command` with `args`, reported as its outcome and the length of its text
// and whether that text is `expected` (a JavaScript expression), so that long texts stay off
// the output.
std::string report_text_call(std::string_view command, std::string_view args,
                             std::string_view expected) {
    // The outer braces make each call a block of its own, so that several can stand in one script
    // and each declare `reply`. A refused call is reported as it came, with its error, and only a
    // successful one is reduced to length and equality.
    return fmt::format("{{ const reply = await window.webkit.messageHandlers.tessaline.postMessage("
                       "{{cmd: '{}', args: {}}});"
                       "report(reply.ok ? {{ok: true, length: reply.value.length, "
                       "same: reply.value === ({})}} : reply); }}",
                       command, args, expected);
}

// The JSON lines the test's file dialogs logged, one a dialog shown.
std::vector<nlohmann::json> shown_dialogs(const std::filesystem::path& answers) {
    // The log's name is that of the answers file with ".log" added. If no dialog was shown there
    // is no such file, the stream does not open and the list is empty, which the case that expects
    // 0 dialogs relies on.
    std::vector<nlohmann::json> shown;
    std::ifstream log(answers.string() + ".log");
    for (std::string line; std::getline(log, line);) {
        shown.push_back(nlohmann::json::parse(line));
    }
    return shown;
}

std::string local_date() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char date[16] = "";
    // The same form as in the suggested file names. Ten characters and the closing null fit the 16
    // bytes.
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    return date;
}

TEST(DesktopTest, ExportsAreWrittenOwnerOnlyAndReadBackByTheImportUpTo64KiB) {
    Session session;
    const auto folder = session.home().parent_path() / "exports";
    std::filesystem::create_directories(folder);
    const auto target = folder / "chosen.json";
    const auto answers = session.home().parent_path() / "dialog-answers";
    std::ofstream(answers) << target.string() << "\n";
    // Every dialog chooses `target`: each export replaces it, and the import reads it back.
    const std::string largest = "'x'.repeat(65536)";
    const std::string too_large = "'y'.repeat(65537)";
    // Seven calls run on one file. A short export is written and read back, a support export of
    // 65537 characters is refused, one of 65536 is written and read back, then a usage export of
    // 65537 is written because the 64 KiB limit is not applied to usage, and the import refuses to
    // read that file.
    auto env = session.environment(report_then_quit(
        report_call("save_usage_export", "{format: 'json', content: '{\"used\": 42}'}") +
        report_text_call("open_preferences_import", "{}", "'{\"used\": 42}'") +
        report_call("save_support_export", "{kind: 'preferences', content: " + too_large + "}") +
        report_call("save_support_export", "{kind: 'diagnostics', content: " + largest + "}") +
        report_text_call("open_preferences_import", "{}", largest) +
        report_call("save_usage_export", "{format: 'csv', content: " + too_large + "}") +
        report_call("open_preferences_import")));
    env.push_back("TESSALINE_FILE_DIALOGS=" + answers.string());
    Launch app(std::move(env));
    EXPECT_EQ(app.next_report(), nlohmann::json::parse(R"({"ok":true,"value":true})"));
    EXPECT_EQ(app.next_report(), nlohmann::json::parse(R"({"ok":true,"length":12,"same":true})"));
    EXPECT_EQ(
        app.next_report(),
        nlohmann::json::parse(R"({"ok":false,"error":"The support export exceeds 64 KiB."})"));
    EXPECT_EQ(app.next_report(), nlohmann::json::parse(R"({"ok":true,"value":true})"));
    EXPECT_EQ(app.next_report(),
              nlohmann::json::parse(R"({"ok":true,"length":65536,"same":true})"));
    EXPECT_EQ(app.next_report(), nlohmann::json::parse(R"({"ok":true,"value":true})"));
    EXPECT_EQ(app.next_report(),
              nlohmann::json::parse(R"({"ok":false,"error":"Choose a JSON file up to 64 KiB."})"));
    EXPECT_EQ(app.finish().status, 0);

    // The refused import leaves the file alone, so it still holds the last export, which has
    // replaced the longer and shorter ones before it completely.
    EXPECT_EQ(testing::read_file(target), std::string(65537, 'y'));
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    // The mask 07777 takes in the permission bits with the set-id and sticky bits, so 0600 means
    // that no other bit is set.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    // Nothing but the chosen file is left in its folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);

    // The oversized support export was refused before its dialog opened.
    const auto shown = shown_dialogs(answers);
    std::vector<std::string> kinds;
    for (const auto& dialog : shown) {
        kinds.push_back(dialog["dialog"]);
    }
    // Six dialogs for seven calls: the third call is the one missing. The sixth is there because
    // the import learns the size of the file only after it has been chosen.
    EXPECT_EQ(kinds, (std::vector<std::string>{"save", "open", "save", "open", "save", "open"}));
    // Fatal, since the checks below reach into the list by position.
    ASSERT_EQ(shown.size(), 6u);
    const auto date = local_date();
    EXPECT_EQ(shown[0], nlohmann::json({{"dialog", "save"},
                                        {"window", "quick"},
                                        {"title", "Export Tessaline usage"},
                                        {"name", "Tessaline-usage-" + date + ".json"},
                                        {"filter", "Tessaline export"},
                                        {"extensions", {"json"}}}));
    EXPECT_EQ(shown[1], nlohmann::json({{"dialog", "open"},
                                        {"window", "quick"},
                                        {"title", "Import Tessaline preferences"},
                                        {"filter", "Preferences JSON"},
                                        {"extensions", {"json"}}}));
    EXPECT_EQ(shown[2]["title"], "Export Tessaline diagnostics");
    EXPECT_EQ(shown[2]["name"], "Tessaline-diagnostics-" + date + ".json");
    EXPECT_EQ(shown[4]["name"], "Tessaline-usage-" + date + ".csv");
    EXPECT_EQ(shown[4]["extensions"], nlohmann::json({"csv"}));
}

TEST(DesktopTest, CancelledOrNonLocalDialogsAndBadExportArgumentsAnswerTheirTexts) {
    struct Case {
        std::string answer; // what every dialog of the launch chooses
        std::vector<std::pair<std::string, std::string>> calls; // page call, envelope
        // Tells a refusal made before the dialog from one made after it: the non-local address
        // needs a dialog to be chosen and counts 3, bad arguments count 0.
        std::size_t dialogs;
    };
    const std::string usage = report_call("save_usage_export", "{format: 'json', content: '{}'}");
    const std::string support =
        report_call("save_support_export", "{kind: 'preferences', content: '{}'}");
    const std::string import = report_call("open_preferences_import");
    // A cancelled dialog is no error: the exports answer false and the import null. In the last
    // row 8388609 is 8 * 1024 * 1024 + 1, one character over the limit of a usage export, and an
    // unknown kind and a missing kind get different texts.
    const std::vector<Case> cases = {
        {"cancel",
         {{usage, R"({"ok":true,"value":false})"},
          {support, R"({"ok":true,"value":false})"},
          {import, R"({"ok":true,"value":null})"}},
         3},
        {"uri:smb://server/share/chosen.json",
         {{usage, R"({"ok":false,"error":"Choose a local file for the export."})"},
          {support, R"({"ok":false,"error":"Choose a local file for the export."})"},
          {import, R"({"ok":false,"error":"Choose a local preferences file."})"}},
         3},
        // Refused before any dialog opens.
        {"cancel",
         {{report_call("save_usage_export", "{format: 'xml', content: '{}'}"),
           R"({"ok":false,"error":"The export format or size is invalid."})"},
          {report_call("save_usage_export", "{format: 'csv', content: 'z'.repeat(8388609)}"),
           R"({"ok":false,"error":"The export format or size is invalid."})"},
          {report_call("save_support_export", "{kind: 'usage', content: '{}'}"),
           R"({"ok":false,"error":"invalid args `kind` for command `save_support_export`: )"
           R"(expected a support export kind: \"preferences\" or \"diagnostics\""})"},
          {report_call("save_support_export", "{content: '{}'}"),
           R"({"ok":false,"error":"invalid args `kind` for command `save_support_export`: )"
           R"(command save_support_export missing required key kind"})"}},
         0},
    };
    // Each case has its own session and answers file, so the dialogs counted at the end are those
    // of that case alone. They are counted after the application has ended, when no further dialog
    // can be logged.
    for (const auto& one : cases) {
        Session session;
        const auto answers = session.home().parent_path() / "dialog-answers";
        std::ofstream(answers) << one.answer << "\n";
        std::string script;
        for (const auto& call : one.calls) {
            script += call.first;
        }
        auto env = session.environment(report_then_quit(script));
        env.push_back("TESSALINE_FILE_DIALOGS=" + answers.string());
        Launch app(std::move(env));
        for (const auto& call : one.calls) {
            EXPECT_EQ(app.next_report(), nlohmann::json::parse(call.second))
                << one.answer << ": " << call.first;
        }
        EXPECT_EQ(app.finish().status, 0);
        EXPECT_EQ(shown_dialogs(answers).size(), one.dialogs) << one.answer;
    }
}

} // namespace
} // namespace tessaline
