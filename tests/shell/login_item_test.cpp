// Start at login: the installed-location rules, the repair decision, the first-launch default
// and the two commands' steps over a scripted login item, and the autostart entry itself in a
// temporary configuration folder.

#include "shell/login_item.h"

#include "fixtures/temp_dir.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace tessaline::shell {
namespace {

namespace fs = std::filesystem;
using platform::LoginItemFault;
using testing::read_file;
using testing::TempDir;

TEST(InstalledLocation, RefusesTemporaryRemovableAndBuildLocations) {
    struct Case {
        const char* path;
        bool unstable;
    };
    const Case cases[] = {
        {"/usr/bin/tessaline", false},
        {"/opt/Tessaline/tessaline", false},
        {"/home/ada/.local/bin/tessaline", false},
        {"/tmp/tessaline", true},
        {"/tmp", false}, // the whole prefix, final "/" included
        {"/tmpx/tessaline", false},
        {"/var/tmp/x/tessaline", true},
        {"/dev/shm/tessaline", true},
        {"/run/user/1000/app/tessaline", true},
        {"/media/ada/USB/tessaline", true},
        {"/run/media/ada/USB/tessaline", true},
        {"/mnt/disk/tessaline", true},
        {"/home/ada/project/target/release/tessaline", true},
        {"/home/ada/project/build/tessaline", true},
        {"/home/ada/project/build-release/src/tessaline", true},
        {"/home/ada/targets/tessaline", false},
        {"/home/ada/Target/tessaline", false},
        {"/home/ada/Build/tessaline", false},
        {"/home/ada/rebuild/tessaline", false},
        {"/home/ada/TMP/tessaline", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_unstable_location(c.path), c.unstable) << c.path;
    }
}

TEST(LaunchAgentRepair, RepairsOnlyAnEntryWhoseProgramMovedVanishedOrIsUnstable) {
    // Real files at stable places of this machine: /usr/bin/env is a regular file.
    struct Case {
        const char* registered;
        const char* current;
        bool repair;
    };
    const Case cases[] = {
        {"/opt/t/tessaline", "/opt/t/tessaline", false},
        {"/opt//t/tessaline/", "/opt/t/tessaline", false}, // compared component by component
        {"/opt/t/gone", "/tmp/x/tessaline", false},        // this copy is not installed
        {"/tmp/x/tessaline", "/opt/t/tessaline", true},    // the entry names an unstable copy
        {"/opt/no-such-tessaline/tessaline", "/opt/t/tessaline", true},
        {"/usr/bin", "/opt/t/tessaline", true},      // not a regular file
        {"/usr/bin/env", "/opt/t/tessaline", false}, // another existing copy stays
    };
    for (const auto& c : cases) {
        EXPECT_EQ(launch_agent_needs_repair(c.registered, c.current), c.repair)
            << c.registered << " for " << c.current;
    }
}

// A login item that answers from a script: each call takes the next answer of its queue (the
// last one repeats), and enable/disable change the state is_enabled reports by default.
class ScriptedLoginItem final : public platform::LoginItem {
public:
    std::deque<std::expected<bool, LoginItemFault>> enabled_answers;
    std::expected<void, LoginItemFault> enable_answer;
    std::expected<void, LoginItemFault> disable_answer;
    std::expected<std::optional<std::string>, LoginItemFault> program = std::nullopt;
    bool state = false;
    std::vector<fs::path> enabled_with;
    int disables = 0;

    std::expected<bool, LoginItemFault> is_enabled() override {
        if (enabled_answers.empty()) {
            return state;
        }
        auto answer = enabled_answers.front();
        enabled_answers.pop_front();
        return answer;
    }
    std::expected<void, LoginItemFault> enable(const fs::path& path) override {
        enabled_with.push_back(path);
        if (enable_answer) {
            state = true;
        }
        return enable_answer;
    }
    std::expected<void, LoginItemFault> disable() override {
        ++disables;
        if (disable_answer) {
            state = false;
        }
        return disable_answer;
    }
    std::expected<std::optional<std::string>, LoginItemFault> registered_program() override {
        return program;
    }
};

const auto kFailed = std::unexpected(LoginItemFault::failed);

TEST(StartupDefault, EnablesConfirmsAndMarksOnceThenLeavesTheChoiceAlone) {
    TempDir dir;
    const fs::path marker = dir / "startup-default-v1";
    ScriptedLoginItem item;
    ASSERT_TRUE(apply_startup_default(item, marker, "/opt/t/tessaline"));
    EXPECT_EQ(item.enabled_with, std::vector<fs::path>{"/opt/t/tessaline"});
    EXPECT_EQ(read_file(marker), "initialized\n");
    // The user switched it off since: the marker keeps it off.
    item.state = false;
    ASSERT_TRUE(apply_startup_default(item, marker, "/opt/t/tessaline"));
    EXPECT_EQ(item.enabled_with.size(), 1u);
    EXPECT_FALSE(item.state);
}

TEST(StartupDefault, ReportsEachFailingStepAndWritesNoMarker) {
    struct Case {
        const char* name;
        std::deque<std::expected<bool, LoginItemFault>> enabled_answers;
        bool enable_fails;
        std::string_view text;
    };
    const Case cases[] = {
        {"state unreadable", {kFailed}, false, kLoginSettingUnreadableText},
        {"enable fails", {false}, true, kStartAtLoginNotEnabledText},
        {"state unreadable afterwards", {false, kFailed}, false, kLoginSettingUnverifiedText},
        {"still off afterwards", {false, false}, false, kStartAtLoginUnconfirmedText},
    };
    for (const auto& c : cases) {
        TempDir dir;
        ScriptedLoginItem item;
        item.enabled_answers = c.enabled_answers;
        if (c.enable_fails) {
            item.enable_answer = kFailed;
        }
        EXPECT_EQ(apply_startup_default(item, dir / "marker", "/opt/t/tessaline"),
                  std::unexpected(std::string(c.text)))
            << c.name;
        EXPECT_FALSE(fs::exists(dir / "marker")) << c.name;
    }
    // Already on: no enable, and the marker is written.
    TempDir dir;
    ScriptedLoginItem item;
    item.state = true;
    ASSERT_TRUE(apply_startup_default(item, dir / "marker", "/opt/t/tessaline"));
    EXPECT_TRUE(item.enabled_with.empty());
    EXPECT_TRUE(fs::exists(dir / "marker"));
    // A marker that cannot be written.
    EXPECT_EQ(apply_startup_default(item, dir / "no-folder" / "marker", "/opt/t/tessaline"),
              std::unexpected(std::string(kLoginDefaultNotSavedText)));
}

TEST(StartupCommands, ReadAndChangeAnswerTheStateReadBack) {
    ScriptedLoginItem item;
    EXPECT_EQ(read_startup_state(item), false);
    item.enabled_answers = {kFailed};
    EXPECT_EQ(read_startup_state(item), std::unexpected(std::string(kLoginSettingUnreadableText)));

    // Switching off needs no location; a failure and an unreadable result have their texts.
    item.state = true;
    EXPECT_EQ(change_startup_state(item, false), false);
    item.disable_answer = kFailed;
    EXPECT_EQ(change_startup_state(item, false),
              std::unexpected(std::string(kLoginSettingNotChangedText)));
    item.disable_answer = {};
    item.enabled_answers = {kFailed};
    EXPECT_EQ(change_startup_state(item, false),
              std::unexpected(std::string(kChangedLoginSettingUnverifiedText)));
    // The state read back is the answer, even when it is not what was asked for.
    item.enabled_answers = {true};
    EXPECT_EQ(change_startup_state(item, false), true);
    EXPECT_EQ(item.disables, 4);
}

// The entry in a temporary configuration folder.
class AutostartEntry : public ::testing::Test {
protected:
    fs::path entry() const { return dir_ / "config/autostart/app.tessaline.desktop.desktop"; }
    void write_entry(const std::string& text) const {
        fs::create_directories(entry().parent_path());
        std::ofstream(entry()) << text;
    }

    TempDir dir_;
    platform::XdgAutostartLoginItem item_{entry()};
};

TEST_F(AutostartEntry, IsWrittenForTheProgramAndRemovedAgain) {
    EXPECT_EQ(item_.is_enabled(), false);
    EXPECT_EQ(item_.registered_program(), std::nullopt);
    ASSERT_TRUE(item_.enable("/opt/Tessaline 1/tessaline"));
    EXPECT_EQ(item_.is_enabled(), true);
    EXPECT_EQ(item_.registered_program(), "/opt/Tessaline 1/tessaline");
    const std::string text = read_file(entry());
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\nType=Application\n")) << text;
    EXPECT_NE(text.find("\nExec=\"/opt/Tessaline 1/tessaline\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nTryExec=/opt/Tessaline 1/tessaline\n"), std::string::npos) << text;
    ASSERT_TRUE(item_.disable());
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_EQ(item_.is_enabled(), false);
    EXPECT_TRUE(item_.disable()); // nothing left to remove
}

TEST_F(AutostartEntry, QuotesEveryPathSoThatItReadsBackTheSame) {
    const std::string paths[] = {
        "/opt/t/tessaline",      "/opt/a b/tessaline",   "/opt/100%/tessaline",
        "/opt/%%u/tessaline",    "/opt/\"q\"/tessaline", "/opt/$HOME/`x`/tessaline",
        "/opt/back\\slash/t",    "/opt/line\nfeed/t",    "/opt/tab\there/t",
        "/opt/\\s\\n/tessaline",
    };
    for (const auto& path : paths) {
        ASSERT_TRUE(item_.enable(path)) << path;
        EXPECT_EQ(item_.registered_program(), path) << read_file(entry());
        // One line: nothing of the path can start a key of its own.
        const std::string text = read_file(entry());
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9) << text;
    }
    EXPECT_EQ(platform::autostart_exec_value("/opt/100%/a\"b"), R"("/opt/100%%/a\\"b")");
}

// The Exec line as the file holds it: inside the quotes `"`, `` ` ``, `$` and `\` take a
// backslash, `%` is doubled, then the value's own escapes double every backslash. The TryExec
// line holds the path with only the value's own escapes.
TEST_F(AutostartEntry, ExecLinesHoldTheEscapedPathLiterally) {
    struct Case {
        std::string path;
        std::string exec;
        std::string try_exec;
    };
    const Case cases[] = {
        {"/opt/a b/tessaline", R"(Exec="/opt/a b/tessaline")", "TryExec=/opt/a b/tessaline"},
        {"/opt/$HOME/`x`/tessaline", R"(Exec="/opt/\\$HOME/\\`x\\`/tessaline")",
         "TryExec=/opt/$HOME/`x`/tessaline"},
        {"/opt/100%/a\"b", R"(Exec="/opt/100%%/a\\"b")", "TryExec=/opt/100%/a\"b"},
        {"/opt/back\\slash/t", R"(Exec="/opt/back\\\\slash/t")", R"(TryExec=/opt/back\\slash/t)"},
        {"/opt/line\nfeed/t", R"(Exec="/opt/line\nfeed/t")", R"(TryExec=/opt/line\nfeed/t)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(item_.enable(c.path));
        const std::string text = read_file(entry());
        EXPECT_NE(text.find("\n" + c.exec + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\n" + c.try_exec + "\n"), std::string::npos) << text;
    }
}

TEST_F(AutostartEntry, ReadsEntriesWrittenByOthersAndRefusesThoseWithoutAProgram) {
    using Program = std::expected<std::optional<std::string>, LoginItemFault>;
    const auto unreadable = std::unexpected(LoginItemFault::failed);
    struct Case {
        const char* text;
        Program program;
        bool enabled;
    };
    const Case cases[] = {
        {"[Desktop Entry]\nExec=/usr/bin/tessaline --flag\n", "/usr/bin/tessaline", true},
        {"# comment\n[Desktop Entry]\nName=T\nExec = \"/a b/t\" %U\n", "/a b/t", true},
        // Switched off in the desktop's settings: not started, so not ours to repair.
        {"[Desktop Entry]\nExec=/usr/bin/t\nHidden=true\n", std::nullopt, false},
        {"[Desktop Entry]\nExec=/usr/bin/t\nX-GNOME-Autostart-enabled=false\n", std::nullopt,
         false},
        {"[Other]\nExec=/usr/bin/t\n[Desktop Entry]\nName=T\n", unreadable, true},
        {"[Desktop Entry]\nExec=\n", unreadable, true},
        {"[Desktop Entry]\nExec=\"/unclosed\n", unreadable, true},
    };
    for (const auto& c : cases) {
        write_entry(c.text);
        EXPECT_EQ(item_.registered_program(), c.program) << c.text;
        EXPECT_EQ(item_.is_enabled(), c.enabled) << c.text;
    }
}

TEST_F(AutostartEntry, AnEntryThatIsNoFileOrWithoutAFolderIsAFault) {
    fs::create_directories(entry());
    EXPECT_EQ(item_.is_enabled(), std::unexpected(LoginItemFault::failed));
    EXPECT_EQ(item_.registered_program(), std::unexpected(LoginItemFault::failed));
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    platform::XdgAutostartLoginItem fifo(dir_ / "fifo");
    EXPECT_EQ(fifo.is_enabled(), std::unexpected(LoginItemFault::failed));
    platform::XdgAutostartLoginItem nowhere(std::nullopt);
    EXPECT_EQ(nowhere.is_enabled(), std::unexpected(LoginItemFault::no_folder));
    EXPECT_EQ(nowhere.enable("/opt/t"), std::unexpected(LoginItemFault::no_folder));
}

} // namespace
} // namespace tessaline::shell
