// Opening the desktop's notification settings through the driver on an Xfce desktop: the real
// settings program (xfce4-notifyd-config) on a display and a session bus of the test's own.

#include "fixtures/dispatch_driver.h"
#include "fixtures/temp_dir.h"
#include "private_bus.h"
#include "private_display.h"
#include "support/process.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tessaline {
namespace {

using namespace std::chrono_literals;
using testing::DispatchDriver;
using testing::PrivateBus;
using testing::PrivateDisplay;
using testing::request;
using testing::resolution;
using testing::TempDir;

constexpr const char* kSettingsProgram = "/usr/bin/xfce4-notifyd-config";

// What /proc/<pid>/stat says of a process: its state letter, its parent and when it started.
struct ProcessStat {
    char state = '?';
    pid_t parent = 0;
    unsigned long long start = 0;
};

std::optional<ProcessStat> process_stat(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(file, text)) {
        return std::nullopt;
    }
    // The command name, in parentheses, may hold spaces: the fields start after its last ')'.
    const auto name_end = text.rfind(')');
    if (name_end == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(text.substr(name_end + 2));
    ProcessStat stat;
    fields >> stat.state >> stat.parent;
    std::string skipped;
    for (int field = 5; field < 22; ++field) {
        fields >> skipped;
    }
    fields >> stat.start;
    return fields ? std::optional(stat) : std::nullopt;
}

// The same process (not a later one given its pid) is still known to the system, as a running
// process or as a zombie nobody reaped.
bool still_known(pid_t pid, const ProcessStat& seen) {
    const auto now = process_stat(pid);
    return now && now->start == seen.start;
}

TEST(NotificationSettings, AnswerOnceTheSettingsProgramRunsAndReapItWhenItEnds) {
    if (auto tool = testing::missing_bus_tool()) {
        GTEST_SKIP() << *tool << " is not installed";
    }
    if (auto tool = testing::missing_display_tool()) {
        GTEST_SKIP() << *tool << " is not installed";
    }
    if (::access(kSettingsProgram, X_OK) != 0) {
        GTEST_SKIP() << kSettingsProgram << " is not installed";
    }
    PrivateDisplay display(1280, 720);
    ASSERT_TRUE(display.name()) << "the display did not start";
    // The settings program keeps its settings on the session bus; it gets one that starts no
    // services instead of launching a bus of its own.
    PrivateBus bus;
    ASSERT_TRUE(bus.address()) << "the private bus did not start";

    TempDir dir;
    auto env = testing::driver_environment(dir.path() / "home");
    env_set(env, "DISPLAY", *display.name());
    env_set(env, "XDG_CURRENT_DESKTOP", "XFCE");
    env_set(env, "DBUS_SESSION_BUS_ADDRESS", *bus.address());
    env_set(env, "NO_AT_BRIDGE", "1");
    // The system's data folders, where the program finds its icons and interface files.
    env_remove(env, "XDG_DATA_DIRS");
    DispatchDriver driver(std::move(env));
    driver.send(request(1, "open_notification_settings", "{}"));

    // The settings window comes up on the display, drawn by the program the driver started.
    auto window = display.wait_for_window({"--class", "^xfce4-notifyd-config$"});
    ASSERT_TRUE(window) << window.error();
    auto pid_text = display.run_tool("/usr/bin/xdotool", {"getwindowpid", *window});
    ASSERT_TRUE(pid_text) << pid_text.error();
    const pid_t pid = std::stoi(*pid_text);
    const auto started = process_stat(pid);
    ASSERT_TRUE(started);
    // Whatever fails below, the program does not outlive the test.
    const testing::AtScopeEnd ender([pid, seen = *started] {
        if (still_known(pid, seen)) {
            ::kill(pid, SIGKILL);
        }
    });
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe"),
              kSettingsProgram);
    const auto driver_stat = process_stat(started->parent);
    ASSERT_TRUE(driver_stat);
    EXPECT_EQ(driver_stat->parent, ::getpid()) << "the program is not the driver's child";
    display.picture(std::filesystem::path(TESSALINE_TEST_ARTIFACT_DIR) /
                    "notification-settings-open.png");

    // The command has answered while the program goes on running, its window still open.
    EXPECT_EQ(driver.read_line(), resolution(1, "null"));
    const auto running = process_stat(pid);
    ASSERT_TRUE(running && running->start == started->start) << "the program ended";
    EXPECT_NE(running->state, 'Z') << "the program ended";
    EXPECT_TRUE(display.geometry(*window)) << "the settings window went away";

    // When the program ends, whenever that is, the driver reaps it: no zombie stays.
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const auto patience = std::chrono::steady_clock::now() + PrivateDisplay::kPatience;
    while (still_known(pid, *started) && std::chrono::steady_clock::now() < patience) {
        std::this_thread::sleep_for(10ms);
    }
    const auto left = process_stat(pid);
    EXPECT_FALSE(left && left->start == started->start)
        << "the ended program is still there, in state " << left->state;

    EXPECT_EQ(driver.finish().second, 0);
}

} // namespace
} // namespace tessaline
