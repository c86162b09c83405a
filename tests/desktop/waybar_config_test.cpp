// waybar's configuration: which bar holds the tray, on which outputs, and files that tell nothing.

#include "desktop/waybar_config.h"

#include "fixtures/fake_proc.h"
#include "fixtures/temp_dir.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tessaline::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;
using testing::FakeProc;
using testing::TempDir;

// Two bars as users write them: comments of both kinds, a comma before a closing bracket, the
// clock at the top and the tray at the bottom, the second bar on one output only.
constexpr const char* kTwoBars = R"(// bars of my own
[
  {
    "position": "top", // clock only
    "modules-right": ["clock",],
  },
  {
    /* the tray's bar */
    "position": "bottom",
    "output": "HDMI-A-1",
    "modules-left": ["sway/workspaces"],
    "modules-right": ["clock", "tray#main"],
    "format": "http://not/a/comment",
  },
]
)";

TEST(WaybarConfig, ReadsEachBarsEdgeOutputsAndTray) {
    EXPECT_EQ(waybar_bars(kTwoBars),
              (std::vector<ScreenBar>{
                  {.position = ScreenEdge::Top, .outputs = {}, .holds_tray = false},
                  {.position = ScreenEdge::Bottom, .outputs = {"HDMI-A-1"}, .holds_tray = true},
              }));
    // One bar alone is an object; waybar's default edge is the top.
    EXPECT_EQ(waybar_bars(R"({"modules-right": ["tray"], "output": ["DP-1", "DP-2"]})"),
              (std::vector<ScreenBar>{
                  {.position = ScreenEdge::Top, .outputs = {"DP-1", "DP-2"}, .holds_tray = true}}));
    EXPECT_EQ(waybar_bars(R"([{"position": "left", "modules-center": ["traything"]}])"),
              (std::vector<ScreenBar>{{.position = ScreenEdge::Left}}));
}

TEST(WaybarConfig, TextsWaybarCannotReadTellNothing) {
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"not JSON", "position: top"},
        {"cut short", R"([{"position": "bottom")"},
        {"a comment that never ends", R"({"position": "bottom"} /* )"},
        {"an unended string", R"({"position": "bottom)"},
        {"a number", "42"},
        {"a list holding a number", R"([{"position": "bottom"}, 7])"},
        {"an edge that is not one", R"({"position": "middle"})"},
        {"an edge that is not a text", R"({"position": 1})"},
        {"an output that is a number", R"({"output": 1})"},
        {"an output list holding a number", R"({"output": ["DP-1", 2]})"},
        {"modules that are not a list", R"({"modules-right": "tray"})"},
        {"nested past any configuration", deep},
        {"two values", R"({"position": "top"} {"position": "bottom"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(waybar_bars(c.text), std::nullopt);
    }
}

TEST(WaybarConfig, BarsShowOnTheOutputsTheyName) {
    const auto on = [](std::vector<std::string> outputs, const char* name) {
        return shows_on(ScreenBar{.outputs = std::move(outputs)}, name, "Acme Screen 42");
    };
    EXPECT_TRUE(on({}, "DP-1"));
    EXPECT_TRUE(on({"DP-1"}, "DP-1"));
    EXPECT_FALSE(on({"DP-1"}, "DP-2"));
    EXPECT_TRUE(on({"Acme Screen 42"}, "DP-2"));
    EXPECT_FALSE(on({"!DP-1"}, "DP-1"));
    EXPECT_TRUE(on({"!DP-1"}, "DP-2"));
    EXPECT_TRUE(on({"DP-2", "DP-1"}, "DP-1"));
    EXPECT_FALSE(on({"DP-2", "HDMI-A-1"}, "DP-1"));
    EXPECT_FALSE(on({"!DP-1", "*"}, "DP-1"));
    EXPECT_TRUE(on({"!DP-1", "*"}, "DP-2"));
    // A list that starts with "!" is a list, not one name left out: an output it does not
    // name has no bar.
    EXPECT_FALSE(on({"!DP-1", "DP-3"}, "DP-2"))
        << "a list starting with \"!\" was read as that one name left out";
    EXPECT_TRUE(on({"!DP-1", "DP-3"}, "DP-3"));
}

TEST(WaybarConfig, TraysShowWhereTheirBarAndTrayOutputsSay) {
    const ScreenBar bar{.outputs = {"DP-1", "DP-2"}, .holds_tray = true, .tray_outputs = {"DP-2"}};
    EXPECT_FALSE(shows_tray_on(bar, "DP-1", "Acme Screen 1"));
    EXPECT_TRUE(shows_tray_on(bar, "DP-2", "Acme Screen 2"));
    EXPECT_FALSE(shows_tray_on({.outputs = {"DP-1"}, .holds_tray = true, .tray_outputs = {"DP-2"}},
                               "DP-2", "Acme Screen 2"));
    EXPECT_TRUE(shows_tray_on({.holds_tray = true, .tray_outputs = {"Acme Screen 2"}}, "DP-2",
                              "Acme Screen 2"));
    EXPECT_TRUE(shows_tray_on({.holds_tray = true}, "DP-9", "Acme Screen 9"));
    EXPECT_FALSE(shows_tray_on({}, "DP-9", "Acme Screen 9"));
}

TEST(WaybarConfig, FindsTheFileWaybarReads) {
    TempDir home;
    const auto folders = waybar_config_folders((home / "xdg").c_str(), home.path().c_str());
    EXPECT_EQ(folders, (std::vector<fs::path>{home / "xdg/waybar", home / ".config/waybar",
                                              home / "waybar", "/etc/xdg/waybar"}));
    const std::vector<fs::path> own(folders.begin(), folders.end() - 1);
    const std::vector<std::string> plain = {"waybar"};
    EXPECT_EQ(waybar_config_path(plain, "/", own), std::nullopt);
    home.write("waybar/config.jsonc", "{}");
    EXPECT_EQ(waybar_config_path(plain, "/", own), home / "waybar/config.jsonc");
    home.write(".config/waybar/config.jsonc", "{}");
    EXPECT_EQ(waybar_config_path(plain, "/", own), home / ".config/waybar/config.jsonc");
    home.write(".config/waybar/config", "{}");
    EXPECT_EQ(waybar_config_path(plain, "/", own), home / ".config/waybar/config");

    // A file given on the command line, relative to waybar's working folder.
    const struct {
        std::vector<std::string> arguments;
        fs::path found;
    } given[] = {
        {{"waybar", "-c", "/etc/bars.json"}, "/etc/bars.json"},
        {{"waybar", "-l", "debug", "--config", "bars.json"}, "/home/me/bars.json"},
        {{"waybar", "--config=bars.json", "-s", "style.css"}, "/home/me/bars.json"},
    };
    for (const auto& c : given) {
        EXPECT_EQ(waybar_config_path(c.arguments, "/home/me", own), c.found);
    }
}

constexpr const char* kOurSway = "/run/user/1000/sway-ipc.1000.7.sock";

TEST(WaybarConfig, RunningWaybarsTellTheirOwnFiles) {
    using namespace std::string_literals;
    FakeProc proc;
    TempDir files;
    files.write("top.json", R"({"position": "top", "modules-right": ["clock"]})");
    files.write("tray.json", R"({"position": "right", "modules-right": ["tray"]})");
    files.write("xdg/waybar/config.jsonc", R"({"position": "bottom", "modules-right": ["tray"]})");
    files.write("other.json", R"({"position": "left", "modules-right": ["tray"]})");
    const WaybarSearch search{.proc = proc.path(), .swaysock = kOurSway};
    const std::string ours = "SWAYSOCK="s + kOurSway + '\0';

    // None runs: no bars of waybar's, whatever configuration lies about.
    EXPECT_EQ(running_waybar_bars(search), std::vector<ScreenBar>{});

    // Three run on our sway: with a file of their own (one relative to its folder, one given to
    // a waybar whose environment names no sway), or the one they find with their environment;
    // one runs on another sway, and another program is no waybar.
    proc.add("100", "waybar", "waybar\0-c\0"s + (files / "top.json").string() + '\0',
             "HOME=/h\0"s + ours);
    proc.add("200", "waybar", "waybar\0--config\0tray.json\0"s, "HOME=/h\0"s, files.path());
    proc.add("300", "waybar", "waybar\0"s,
             "XDG_CONFIG_HOME="s + (files / "xdg").string() + '\0' + ours);
    proc.add("400", "waybar", "waybar\0-c\0other.json\0"s,
             "SWAYSOCK=/run/user/1000/sway-ipc.1000.8.sock\0"s, files.path());
    proc.add("500", "swaybar", "swaybar\0-c\0other.json\0"s, ours, files.path());
    auto bars = running_waybar_bars(search);
    ASSERT_TRUE(bars);
    std::ranges::sort(*bars, {}, &ScreenBar::position);
    EXPECT_EQ(*bars, (std::vector<ScreenBar>{{.position = ScreenEdge::Top},
                                             {.position = ScreenEdge::Bottom, .holds_tray = true},
                                             {.position = ScreenEdge::Right, .holds_tray = true}}));
}

// Reading the command line or the environment of a process held in the kernel waits with it:
// of another program, only the name is read. Its command line and environment here are FIFOs
// that nobody writes, which hold whoever opens them as such a process would.
TEST(WaybarConfig, OnlyWaybarsCommandLinesAreRead) {
    using namespace std::string_literals;
    FakeProc proc;
    proc.add("100", "waybar", "waybar\0-c\0bars.json\0"s,
             "HOME=/h\0XDG_CONFIG_HOME=/x\0SWAYSOCK="s + kOurSway + '\0');
    TempDir held;
    held.write("200/comm", "held\n");
    const fs::path texts[] = {held / "200/cmdline", held / "200/environ"};
    for (const fs::path& text : texts) {
        ASSERT_EQ(::mkfifo(text.c_str(), 0600), 0);
    }
    fs::rename(held / "200", proc.path() / "200");

    // On a thread of its own, which a read of the FIFOs would hold past the test.
    const WaybarSearch search{.proc = proc.path(), .swaysock = kOurSway};
    auto answer = std::make_shared<std::promise<std::vector<WaybarProcess>>>();
    auto found = answer->get_future();
    std::thread([answer, search] { answer->set_value(running_waybars(search)); }).detach();
    ASSERT_EQ(found.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "the command line or environment of a process that is no waybar was read";
    EXPECT_EQ(found.get(),
              (std::vector<WaybarProcess>{{.entry = proc.path() / "100",
                                           .arguments = {"waybar", "-c", "bars.json"},
                                           .folders = waybar_config_folders("/x", "/h")}}));
}

// Another program's file that is huge, no regular file, a loop of links or malformed tells
// nothing, and the panel opens as if there were no such file. (One that never answers holds
// only the reader that reads it: sway_work_area_test.cpp.)
TEST(WaybarConfig, HostileFilesTellNothing) {
    TempDir folder;
    // The bars of a waybar on our sway that looks for its configuration in `name`/waybar first,
    // then in its home, which holds a bar at the left.
    const auto bars_in = [&folder](const std::string& name) {
        FakeProc proc;
        proc.add("100", "waybar", std::string("waybar\0", 7),
                 "XDG_CONFIG_HOME=" + (folder / name).string() + '\0' +
                     "HOME=" + (folder / "home").string() + '\0' + "SWAYSOCK=" + kOurSway);
        return running_waybar_bars({.proc = proc.path(), .swaysock = kOurSway});
    };
    folder.write("home/.config/waybar/config", R"({"position": "left"})");
    const std::vector<ScreenBar> at_home = {{.position = ScreenEdge::Left}};
    const std::string tray = R"([{"position": "bottom", "modules-right": ["tray"]}])";
    // Read up to its bound, a huge file would pass for the bars it starts with.
    folder.write("huge/waybar/config", tray + std::string(kMaxWaybarConfigBytes, ' '));
    fs::create_directories(folder / "fifo/waybar");
    ASSERT_EQ(::mkfifo((folder / "fifo/waybar/config").c_str(), 0600), 0);
    fs::create_directories(folder / "loop/waybar");
    fs::create_symlink("config.jsonc", folder / "loop/waybar/config");
    fs::create_symlink("config", folder / "loop/waybar/config.jsonc");
    fs::create_directories(folder / "folder/waybar/config");
    folder.write("malformed/waybar/config", tray.substr(0, tray.size() - 1));
    folder.write("fine/waybar/config", tray);
    for (const char* name : {"huge", "fifo", "folder", "malformed"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(bars_in(name), std::nullopt);
    }
    // Where there is no file to open, waybar looks further, and so does the reading.
    EXPECT_EQ(bars_in("loop"), at_home);
    EXPECT_EQ(bars_in("absent"), at_home);
    EXPECT_EQ(bars_in("fine"),
              (std::vector<ScreenBar>{{.position = ScreenEdge::Bottom, .holds_tray = true}}));
}

} // namespace
} // namespace tessaline::platform::linux_desktop
