// startup_enabled and set_startup_enabled through the driver, against a real autostart folder in
// the driver's home. The driver takes a file under its test root as its own executable, so that
// the root's "/opt" is an installed location and its "/media" a removable disk.

#include "fixtures/dispatch_driver.h"
#include "fixtures/temp_dir.h"
#include "platform/login_item.h"
#include "support/paths.h"
#include "support/process.h"

#include <filesystem>
#include <fstream>
#include <sys/wait.h>

#include <gtest/gtest.h>

namespace tessaline {
namespace {

namespace fs = std::filesystem;
using testing::DispatchDriver;
using testing::read_file;
using testing::rejection;
using testing::request;
using testing::resolution;
using testing::TempDir;

class StartAtLogin : public ::testing::Test {
protected:
    DispatchDriver start_driver(const std::string& executable) {
        const fs::path program = root() / executable;
        fs::create_directories(program.parent_path());
        std::ofstream(program) << "program";
        auto env = testing::driver_environment(home());
        env_set(env, "TESSALINE_TEST_FILESYSTEM_ROOT", root().string());
        env_set(env, "TESSALINE_TEST_EXECUTABLE", program.string());
        return DispatchDriver(std::move(env));
    }
    fs::path home() const { return dir_.path() / "home"; }
    fs::path root() const { return dir_.path() / "root"; }
    fs::path entry() const { return home() / ".config/autostart/app.tessaline.desktop.desktop"; }

    TempDir dir_;
};

TEST_F(StartAtLogin, SwitchesTheEntryOnForTheInstalledProgramAndOffAgain) {
    auto driver = start_driver("opt/Tessaline/tessaline");
    driver.send(request(1, "startup_enabled", "null"));
    EXPECT_EQ(driver.read_line(), resolution(1, "false"));
    driver.send(request(2, "set_startup_enabled", R"({"enabled":true})"));
    EXPECT_EQ(driver.read_line(), resolution(2, "true"));
    const auto program = canonical_path(root() / "opt/Tessaline/tessaline");
    ASSERT_TRUE(program);
    EXPECT_NE(read_file(entry()).find("\nExec=\"" + program->string() + "\"\n"), std::string::npos)
        << read_file(entry());
    driver.send(request(3, "startup_enabled", "{}"));
    EXPECT_EQ(driver.read_line(), resolution(3, "true"));
    driver.send(request(4, "set_startup_enabled", R"({"enabled":false})"));
    EXPECT_EQ(driver.read_line(), resolution(4, "false"));
    EXPECT_FALSE(fs::exists(entry()));
    driver.send(request(5, "set_startup_enabled", "{}"));
    EXPECT_EQ(driver.read_line(),
              rejection(5, "invalid args `enabled` for command `set_startup_enabled`: command "
                           "set_startup_enabled missing required key enabled"));
    EXPECT_EQ(driver.finish().second, 0);
}

TEST_F(StartAtLogin, ACopyOnARemovableDiskCannotSwitchItOnButCanSwitchItOff) {
    fs::create_directories(entry().parent_path());
    std::ofstream(entry()) << "[Desktop Entry]\nExec=/usr/bin/tessaline\n";
    auto driver = start_driver("media/ada/USB/tessaline");
    driver.send(request(1, "set_startup_enabled", R"({"enabled":true})"));
    EXPECT_EQ(driver.read_line(),
              rejection(1, "Open the installed app before enabling Start at login."));
    EXPECT_EQ(read_file(entry()), "[Desktop Entry]\nExec=/usr/bin/tessaline\n");
    driver.send(request(2, "set_startup_enabled", R"({"enabled":false})"));
    EXPECT_EQ(driver.read_line(), resolution(2, "false"));
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_EQ(driver.finish().second, 0);
}

TEST_F(StartAtLogin, AnEntryThatCannotBeReadGivesTheReadingText) {
    fs::create_directories(entry());
    auto driver = start_driver("opt/Tessaline/tessaline");
    driver.send(request(1, "startup_enabled", "null"));
    EXPECT_EQ(driver.read_line(), rejection(1, "The system login setting could not be read."));
    driver.send(request(2, "set_startup_enabled", R"({"enabled":true})"));
    EXPECT_EQ(driver.read_line(),
              rejection(2, "The system login setting could not be changed. Check your system "
                           "permissions."));
    EXPECT_EQ(driver.finish().second, 0);
}

// dex, which starts the autostart entries at login where the session has no starter of its own
// (i3, sway), read like xfce4-session and Plasma read them: an entry whose TryExec program is
// missing is passed over; nothing else checks the program.
constexpr const char* kAutostartStarter = "/usr/bin/dex";

// The commands the starter would run at login for the entries in `config`'s autostart folder.
std::string autostart_commands(const fs::path& config) {
    SpawnOptions options;
    options.program = kAutostartStarter;
    options.args = {"--autostart", "--dry-run"};
    options.env = {"XDG_CONFIG_HOME=" + config.string(), "XDG_CONFIG_DIRS=/nonexistent",
                   "PATH=/usr/bin:/bin"};
    const auto run = run_with_deadline(options, std::nullopt, std::chrono::seconds(60), 65'536);
    if (!run || !run->status || !WIFEXITED(*run->status) || WEXITSTATUS(*run->status) != 0 ||
        !run->out) {
        ADD_FAILURE() << kAutostartStarter << " did not finish within a minute or failed";
        return {};
    }
    return run->out->bytes;
}

TEST(AutostartEntryAtLogin, StartsTheInstalledProgramAndIsPassedOverOnceItIsGone) {
    ASSERT_TRUE(fs::exists(kAutostartStarter))
        << kAutostartStarter << " is missing (Debian's dex, installed by scripts/deps test)";
    TempDir dir;
    const fs::path program = dir.path() / "opt/Tessaline 1/tessaline";
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
    const fs::path config = dir.path() / "config";
    const fs::path entry = config / "autostart" / platform::kAutostartEntryName;
    platform::XdgAutostartLoginItem item(entry);
    ASSERT_TRUE(item.enable(program));
    EXPECT_EQ(autostart_commands(config), "Executing command: " + program.string() + "\n")
        << read_file(entry);
    // The package removed (and purged): the entry stays in the home folder, but starts nothing.
    fs::remove(program);
    EXPECT_EQ(autostart_commands(config), "") << read_file(entry);
}

} // namespace
} // namespace tessaline
