// startup_enabled and set_startup_enabled through the driver, against a real autostart folder in
// the driver's home. The driver takes a file under its test root as its own executable, so that
// the root's "/opt" is an installed location and its "/media" a removable disk.

#include "fixtures/dispatch_driver.h"
#include "fixtures/temp_dir.h"
#include "support/paths.h"
#include "support/process.h"

#include <filesystem>
#include <fstream>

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

} // namespace
} // namespace tessaline
