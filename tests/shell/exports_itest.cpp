// The export and import commands through the headless driver, with dialogs answered from a file.

#include "fixtures/dispatch_driver.h"
#include "fixtures/temp_dir.h"
#include "shell/exports.h"
#include "support/atomic_file.h"
#include "support/process.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessaline {
namespace {

namespace fs = std::filesystem;
using testing::rejection;
using testing::request;
using testing::resolution;
using testing::TempDir;

// A driver whose dialogs answer from `answers`; what they show is logged beside it.
class AnsweredDriver {
public:
    AnsweredDriver() : driver_(environment()) {}
    // A driver that may write files of at most `blocks` 512-byte blocks: a larger write kills it
    // (SIGXFSZ) in the middle, as a kill at that moment would.
    explicit AnsweredDriver(int blocks)
        : driver_(environment(), "/bin/sh",
                  {"-c", "ulimit -f " + std::to_string(blocks) + R"( && exec "$0")",
                   TESSALINE_DISPATCH_BIN}) {}

    // The driver process learns the path of this file once, from its environment, so a test
    // changes the next answer by rewriting the file. An answer is not used up: it serves later
    // dialogs until it is replaced.
    void answer(const std::string& text) const { dir_.write("answers", text); }
    // Sends one request and waits for one line, so it suits only requests that get a reply. A test
    // that expects the driver to die uses `driver()` directly.
    std::string call(int id, std::string_view cmd, std::string_view args) {
        driver_.send(request(id, cmd, args));
        return driver_.read_line();
    }
    // Reads one JSON object per line, in the order the dialogs were shown. If the log does not
    // exist yet, the first `getline` fails and the result is empty, which is how a test sees that
    // no dialog appeared.
    std::vector<nlohmann::json> shown() const {
        std::vector<nlohmann::json> dialogs;
        std::ifstream log(dir_ / "answers.log");
        for (std::string line; std::getline(log, line);) {
            dialogs.push_back(nlohmann::json::parse(line));
        }
        return dialogs;
    }
    const TempDir& dir() const { return dir_; }
    testing::DispatchDriver& driver() { return driver_; }

private:
    // Runs while `driver_` is being initialised, so it may use only members declared before it.
    std::vector<std::string> environment() {
        auto env = testing::driver_environment(home_.path());
        env_set(env, "TESSALINE_FILE_DIALOGS", (dir_ / "answers").string());
        return env;
    }
    // The order of these members matters: `environment()` needs both directories before the driver
    // starts, and destruction in reverse order ends the driver object before its directories go.
    TempDir home_;
    TempDir dir_;
    testing::DispatchDriver driver_;
};

TEST(ExportCommandsTest, UsageExportIsWrittenAndReadBackThroughTheImport) {
    AnsweredDriver driver;
    const fs::path target = driver.dir() / "usage.json";
    driver.answer(target.string());
    const nlohmann::json content = R"({"rows":[{"day":"2025-03-01","tokens":12}]})";
    const std::string text = content.dump();
    EXPECT_EQ(driver.call(1, "save_usage_export",
                          nlohmann::json{{"format", "json"}, {"content", text}}.dump()),
              resolution(1, "true"));
    EXPECT_EQ(testing::read_file(target), text);
    EXPECT_EQ(testing::permission_bits(target), 0600u);

    // The answers file still names the export's target, so the import opens what was just written.
    // It resolves to the file's text as one JSON string, hence the second `dump()`.
    EXPECT_EQ(driver.call(2, "open_preferences_import", "{}"),
              resolution(2, nlohmann::json(text).dump()));

    // Dismissing a dialog is a normal result, not a rejection: the import resolves to null and the
    // save to false.
    driver.answer("cancel");
    EXPECT_EQ(driver.call(3, "open_preferences_import", "{}"), resolution(3, "null"));
    EXPECT_EQ(driver.call(4, "save_support_export", R"({"kind":"diagnostics","content":"{}"})"),
              resolution(4, "false"));

    // Cancelled dialogs are logged too, so four calls give four entries; index 2 is the cancelled
    // import.
    const auto shown = driver.shown();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0]["dialog"], "save");
    EXPECT_EQ(shown[0]["title"], "Export Tessaline usage");
    EXPECT_EQ(shown[0]["window"], "quick");
    EXPECT_EQ(shown[1]["dialog"], "open");
    EXPECT_EQ(shown[1]["title"], "Import Tessaline preferences");
    EXPECT_EQ(shown[3]["title"], "Export Tessaline diagnostics");
    EXPECT_TRUE(shown[3]["name"].get<std::string>().starts_with("Tessaline-diagnostics-"));
}

TEST(ExportCommandsTest, AKillWhileTheExportIsWrittenLeavesNothingInTheChosenFolder) {
    // 128 blocks of 512 bytes are 65,536 bytes, far below the 1,048,576 bytes of content sent
    // below. The shell replaces itself through `exec`, so the status collected later is the
    // driver's own.
    AnsweredDriver driver(128);
    // The answers file and its log live in `dir()` itself, so the export needs a subfolder of its
    // own that can be expected to end up empty.
    const fs::path folder = driver.dir() / "chosen";
    fs::create_directory(folder);
    driver.answer((folder / "usage.json").string());
    // Not `call()`, which would wait for a reply that a killed driver cannot give.
    driver.driver().send(
        request(1, "save_usage_export",
                nlohmann::json{{"format", "json"}, {"content", std::string(1 << 20, 'x')}}.dump()));
    const auto [lines, status] = driver.driver().finish();
    EXPECT_TRUE(lines.empty());
    // An empty folder proves something only if the write really was cut short, so the test stops
    // here on a normal exit or another signal.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_TRUE(left.empty()) << left.front();
}

// Where a folder cannot hold unnamed files (FAT and exFAT, some network file systems) the
// content is written under a hidden name first. Such a folder cannot be mounted without
// privileges, so a child of this test writes through the named path that the export falls back
// to there, and is killed by its file size limit in the middle, as a kill at that moment would.
TEST(ExportCommandsTest, ALaterExportRemovesWhatAKilledNamedWriteLeftOnceItIsOld) {
    // Before the driver and its threads exist: the child allocates.
    const TempDir chosen;
    const fs::path folder = chosen.path();
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    // The child must not return into the test framework. It ends by the signal or, if the write
    // was not stopped, through `_exit`, which runs no destructors and so leaves the parent's
    // `TempDir` alone; the parent then fails on the exit status.
    if (writer == 0) {
        // `setrlimit` counts in bytes, unlike the shell's blocks, and is called in the child only,
        // so the parent and the driver it starts later keep their own limit.
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const fs::path temp = folder / (std::string(shell::kExportTemporaryPrefix) +
                                        std::to_string(::getpid()) + "-1");
        (void)replace_file_through(temp, folder / "usage.json", std::string(1 << 20, 'x'),
                                   {.sync = true, .exclusive = true});
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    // The child built its name from `getpid()`, which equals the value `fork` returned here, so
    // the parent can work out the leftover's name without searching for it.
    const std::string left =
        std::string(shell::kExportTemporaryPrefix) + std::to_string(writer) + "-1";
    // Lists the folder afresh on every call. A set is used because directory iteration has no
    // fixed order.
    const auto entries = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    };
    ASSERT_EQ(entries(), std::set<std::string>{left});
    // The system lets a write fill the file up to the limit and raises the signal on the next one,
    // so exactly 65,536 bytes remain.
    EXPECT_EQ(fs::file_size(folder / left), 64u * 1024u);

    // Just left, it might still be another machine's export into a shared folder: it stays.
    AnsweredDriver driver;
    driver.answer((folder / "usage.json").string());
    const auto save = [&](int id, const std::string& content) {
        return driver.call(id, "save_usage_export",
                           nlohmann::json{{"format", "json"}, {"content", content}}.dump());
    };
    EXPECT_EQ(save(1, "[1]"), resolution(1, "true"));
    EXPECT_EQ(entries(), (std::set<std::string>{left, "usage.json"}));

    // Backdating the file avoids a real wait. Time passes before the next export looks at it, so
    // by then its age is at least `kAbandonedExportAge`.
    fs::last_write_time(folder / left,
                        fs::file_time_type::clock::now() - shell::kAbandonedExportAge);
    // Nothing else runs between the two listings, so the export itself must do the cleanup,
    // besides replacing "[1]" with "[2]".
    EXPECT_EQ(save(2, "[2]"), resolution(2, "true"));
    EXPECT_EQ(entries(), std::set<std::string>{"usage.json"});
    EXPECT_EQ(testing::read_file(folder / "usage.json"), "[2]");
}

TEST(ExportCommandsTest, OversizedFilesAreRefusedAndSupportExportsBeforeAnyDialog) {
    AnsweredDriver driver;
    // One byte more than 64 KiB (65,536), the smallest size that must be refused.
    const std::string over(65'537, ' ');
    driver.answer(driver.dir().write("big.json", over).string());
    EXPECT_EQ(driver.call(1, "save_support_export",
                          nlohmann::json{{"kind", "preferences"}, {"content", over}}.dump()),
              rejection(1, "The support export exceeds 64 KiB."));
    EXPECT_TRUE(driver.shown().empty());
    EXPECT_EQ(testing::read_file(driver.dir() / "big.json"), over);

    // The import can learn the size only after a file is chosen, so here one dialog is shown
    // before the rejection.
    EXPECT_EQ(driver.call(2, "open_preferences_import", "{}"),
              rejection(2, "Choose a JSON file up to 64 KiB."));
    EXPECT_EQ(driver.shown().size(), 1u);
}

TEST(ExportCommandsTest, EachCommandAnswersItsErrorTexts) {
    AnsweredDriver driver;
    fs::create_directory(driver.dir() / "folder.json");
    // `answer` is what a dialog would return. Rows about bad arguments use "cancel", which makes a
    // support export resolve to false, so a rejection there cannot stem from the chosen file.
    struct Case {
        std::string answer;
        std::string cmd;
        std::string args;
        std::string error;
    };
    // A directory with a JSON file's name: an export cannot replace it with a file, and the import
    // refuses it as not regular.
    const std::string folder = (driver.dir() / "folder.json").string();
    // Building the table also writes `latin1.json`, whose last byte, 0xE9, opens a three-byte
    // UTF-8 sequence that never continues.
    const std::vector<Case> cases = {
        {"cancel", "save_usage_export", R"({"format":"CSV","content":""})",
         "The export format or size is invalid."},
        {"cancel", "save_usage_export", R"({"format":"csv"})",
         "invalid args `content` for command `save_usage_export`: command save_usage_export "
         "missing required key content"},
        {"cancel", "save_support_export", R"({"content":"{}"})",
         "invalid args `kind` for command `save_support_export`: command save_support_export "
         "missing required key kind"},
        {"cancel", "save_support_export", R"({"kind":"backup","content":"{}"})",
         "invalid args `kind` for command `save_support_export`: expected a support export kind: "
         "\"preferences\" or \"diagnostics\""},
        {"cancel", "save_support_export", R"({"kind":1,"content":"{}"})",
         "invalid args `kind` for command `save_support_export`: invalid type: integer `1`, "
         "expected \"preferences\" or \"diagnostics\""},
        {"uri:sftp://host/usage.csv", "save_usage_export", R"({"format":"csv","content":""})",
         "Choose a local file for the export."},
        {(driver.dir() / "missing" / "x.json").string(), "save_support_export",
         R"({"kind":"preferences","content":"{}"})",
         "The export could not be created in this folder."},
        {folder, "save_usage_export", R"({"format":"json","content":"[]"})",
         "The export could not be saved. The previous file was kept."},
        {"uri:sftp://host/prefs.json", "open_preferences_import", "{}",
         "Choose a local preferences file."},
        {folder, "open_preferences_import", "{}", "Choose a regular JSON file."},
        {(driver.dir() / "missing.json").string(), "open_preferences_import", "{}",
         "The preferences file could not be checked."},
        {driver.dir().write("latin1.json", "caf\xE9").string(), "open_preferences_import", "{}",
         "The preferences file is not UTF-8 JSON."},
    };
    // One driver serves all rows, so a rejected command must leave it able to take the next. The
    // rising id ties each reply to its own request.
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmd + " " + c.args + " <- " + c.answer);
        driver.answer(c.answer);
        ++id;
        EXPECT_EQ(driver.call(id, c.cmd, c.args), rejection(id, c.error));
    }
}

} // namespace
} // namespace tessaline
