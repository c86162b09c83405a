// What sway tells of its outputs and the room its bars leave on each.

#include "desktop/sway_work_area.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tessaline::platform::linux_desktop {
namespace {

// As sway 1.7 answers, cut to the fields read: a 1920 x 1080 output with a 34-point bar at the
// bottom and a 40-point bar at the left, a second output to its right showing workspace "2",
// and a third one switched off.
constexpr const char* kOutputs = R"([
  {"name": "HEADLESS-1", "active": true, "current_workspace": "1",
   "rect": {"x": 0, "y": 0, "width": 1920, "height": 1080}},
  {"name": "HEADLESS-2", "active": true, "current_workspace": "2",
   "rect": {"x": 1920, "y": 0, "width": 1280, "height": 720}},
  {"name": "HEADLESS-3", "active": false,
   "rect": {"x": 0, "y": 0, "width": 0, "height": 0}}
])";
constexpr const char* kWorkspaces = R"([
  {"name": "1", "output": "HEADLESS-1", "rect": {"x": 40, "y": 0, "width": 1880, "height": 1046}},
  {"name": "3", "output": "HEADLESS-1", "rect": {"x": 0, "y": 0, "width": 10, "height": 10}},
  {"name": "2", "output": "HEADLESS-2", "rect": {"x": 1920, "y": 30, "width": 1280, "height": 690}}
])";

TEST(SwayWorkArea, EachActiveOutputGetsTheRectOfTheWorkspaceItShows) {
    EXPECT_EQ(sway_free_areas(kOutputs, kWorkspaces),
              (std::vector<MonitorArea>{
                  {.bounds = {0, 0, 1920, 1080}, .work_area = {40, 0, 1920, 1046}},
                  {.bounds = {1920, 0, 3200, 720}, .work_area = {1920, 30, 3200, 720}}}));
}

// sway keeps its gaps inside the workspace's rectangle, on every side alike: only what a side
// keeps beyond them is a bar's.
TEST(SwayWorkArea, GapsAreNotTakenForBars) {
    const std::string output = R"([{"name": "A", "active": true, "current_workspace": "1",
        "rect": {"x": 0, "y": 0, "width": 1920, "height": 1080}}])";
    const auto workspace = [](int x, int y, int width, int height) {
        return R"([{"name": "1", "output": "A", "rect": {"x": )" + std::to_string(x) +
               R"(, "y": )" + std::to_string(y) + R"(, "width": )" + std::to_string(width) +
               R"(, "height": )" + std::to_string(height) + "}}]";
    };
    const struct {
        const char* name;
        std::string workspaces;
        Rect free;
    } cases[] = {
        // `gaps inner 10`, a 30-point bar at the bottom.
        {"gaps and a bottom bar", workspace(10, 10, 1900, 1030), {0, 0, 1920, 1050}},
        // `gaps inner 10`, a 56-point bar at the left.
        {"gaps and a left bar", workspace(66, 10, 1844, 1060), {56, 0, 1920, 1080}},
        // `gaps inner 5` and `gaps outer 7`, bars at the top (30) and the right (40).
        {"inner and outer gaps, two bars", workspace(12, 42, 1856, 1026), {0, 30, 1880, 1080}},
        // `smart_gaps on` with one window: no gaps at all.
        {"smart gaps with one window", workspace(0, 0, 1920, 1050), {0, 0, 1920, 1050}},
        {"no bar, only gaps", workspace(10, 10, 1900, 1060), {0, 0, 1920, 1080}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sway_free_areas(output, c.workspaces),
                  (std::vector<MonitorArea>{{.bounds = {0, 0, 1920, 1080}, .work_area = c.free}}));
    }
}

// As sway 1.7 answers with `gaps top 40` (a gap on one side only), two outputs, the second at
// the left and focused, and a 30-point waybar at the bottom of each.
constexpr const char* kTwoOutputs = R"([
  {"name": "HEADLESS-1", "active": true, "current_workspace": "1", "focused": false,
   "make": "headless", "model": "headless", "serial": "1",
   "rect": {"x": 1280, "y": 0, "width": 1920, "height": 1080}},
  {"name": "HEADLESS-2", "active": true, "current_workspace": "2", "focused": true,
   "make": "headless", "model": "headless", "serial": "2",
   "rect": {"x": 0, "y": 0, "width": 1280, "height": 1024}}
])";
constexpr const char* kGapAtTheTop = R"([
  {"name": "1", "output": "HEADLESS-1", "rect": {"x": 1280, "y": 40, "width": 1920, "height": 1010}},
  {"name": "2", "output": "HEADLESS-2", "rect": {"x": 0, "y": 40, "width": 1280, "height": 954}}
])";

// waybar's bars tell which edges hold a bar (a gap elsewhere is none) and where the tray is.
TEST(SwayWorkArea, WaybarsBarsTellTheBarredEdgesAndTheTray) {
    using Bars = std::vector<ScreenBar>;
    const Bars bottom_tray = {{.position = ScreenEdge::Bottom, .holds_tray = true}};
    // The gap taken for a bar, as long as nothing tells where the bars are.
    EXPECT_EQ(
        sway_free_areas(kTwoOutputs, kGapAtTheTop),
        (std::vector<MonitorArea>{
            {.bounds = {1280, 0, 3200, 1080}, .work_area = {1280, 40, 3200, 1050}},
            {.bounds = {0, 0, 1280, 1024}, .work_area = {0, 40, 1280, 994}, .focused = true}}));
    EXPECT_EQ(sway_free_areas(kTwoOutputs, kGapAtTheTop, bottom_tray),
              (std::vector<MonitorArea>{{.bounds = {1280, 0, 3200, 1080},
                                         .work_area = {1280, 0, 3200, 1050},
                                         .tray_edge = ScreenEdge::Bottom},
                                        {.bounds = {0, 0, 1280, 1024},
                                         .work_area = {0, 0, 1280, 994},
                                         .tray_edge = ScreenEdge::Bottom,
                                         .focused = true}}));

    // The tray's bar on the left output alone (named by its description), a bar with a clock
    // on both, at the top: the top stays barred on both, the tray's edge is known on one.
    const Bars on_the_left = {
        {.position = ScreenEdge::Top},
        {.position = ScreenEdge::Bottom, .outputs = {"headless headless 2"}, .holds_tray = true},
        {.position = ScreenEdge::Right, .outputs = {"!HEADLESS-1"}, .holds_tray = true},
    };
    const auto areas = sway_free_areas(kTwoOutputs, kGapAtTheTop, on_the_left);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].work_area, (Rect{1280, 40, 3200, 1080}));
    EXPECT_EQ(areas[0].tray_edge, std::nullopt);
    EXPECT_EQ(areas[1].work_area, (Rect{0, 40, 1280, 994}));
    EXPECT_EQ(areas[1].tray_edge, ScreenEdge::Bottom);
}

// As sway 1.7 answers "get_bar_config" with a bar's id, cut to the fields read: the two
// swaybars of `bar { position top; tray_output none }` and `bar { position bottom;
// tray_output * }`, and a bar that runs waybar.
constexpr const char* kTopBarWithoutTray =
    R"({"id": "bar-0", "mode": "dock", "hidden_state": "hide", "position": "top",
        "status_command": "while date; do sleep 1; done", "tray_outputs": ["none"]})";
constexpr const char* kBottomBarWithTray =
    R"({"id": "bar-1", "mode": "dock", "hidden_state": "hide", "position": "bottom"})";
constexpr const char* kWaybarBlock =
    R"({"id": "bar-2", "mode": "dock", "position": "bottom", "swaybar_command": "/usr/bin/waybar -b bar-2"})";

TEST(SwayWorkArea, SwaybarsAreReadFromSwaysBarBlocks) {
    using Bars = std::vector<ScreenBar>;
    const auto bars = [](std::vector<std::string> configs) { return swaybar_bars(configs); };
    // swaybar sends a click on its tray as a point on the screen.
    EXPECT_EQ(
        bars({kTopBarWithoutTray, kBottomBarWithTray}),
        (Bars{{.position = ScreenEdge::Top, .tray_outputs = {"none"}, .clicks_on_screen = true},
              {.position = ScreenEdge::Bottom, .holds_tray = true, .clicks_on_screen = true}}));
    EXPECT_EQ(bars({}), Bars{});
    // waybar draws a block that runs it as its own file says.
    EXPECT_EQ(
        bars({kWaybarBlock, kBottomBarWithTray}),
        (Bars{{.position = ScreenEdge::Bottom, .holds_tray = true, .clicks_on_screen = true}}));
    const struct {
        const char* name;
        std::string config;
        std::optional<Bars> read;
    } cases[] = {
        {"the tray on one output, the bar on two",
         R"({"position": "top", "outputs": ["DP-1", "DP-2"], "tray_outputs": ["DP-2"]})",
         Bars{{.position = ScreenEdge::Top,
               .outputs = {"DP-1", "DP-2"},
               .holds_tray = true,
               .tray_outputs = {"DP-2"},
               .clicks_on_screen = true}}},
        {"every output", R"({"position": "top", "outputs": ["*"]})",
         Bars{{.position = ScreenEdge::Top, .holds_tray = true, .clicks_on_screen = true}}},
        {"hidden until the modifier is held",
         R"({"position": "bottom", "mode": "hide", "hidden_state": "hide"})",
         Bars{{.position = ScreenEdge::Bottom,
               .holds_tray = true,
               .takes_room = false,
               .clicks_on_screen = true}}},
        {"over the windows", R"({"position": "bottom", "mode": "overlay"})",
         Bars{{.position = ScreenEdge::Bottom,
               .holds_tray = true,
               .takes_room = false,
               .clicks_on_screen = true}}},
        {"never shown", R"({"position": "bottom", "mode": "invisible"})", Bars{}},
        {"swaybar by its path", R"({"position": "top", "swaybar_command": "/usr/bin/swaybar"})",
         Bars{{.position = ScreenEdge::Top, .holds_tray = true, .clicks_on_screen = true}}},
        {"another program's bar", R"({"position": "top", "swaybar_command": "yambar"})",
         std::nullopt},
        {"a position swaybar has not", R"({"position": "left"})", std::nullopt},
        {"outputs that are no list", R"({"position": "top", "outputs": "DP-1"})", std::nullopt},
        {"not an object", "[]", std::nullopt},
        {"a mode of another type", R"({"position": "top", "mode": 1})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bars({c.config}), c.read);
    }
}

// Two swaybars at the top (no tray) and the bottom (the tray), each 24 points thick: the tray's
// edge is the bottom, and sway's focused output is where the panel goes.
TEST(SwayWorkArea, SwaybarsTellTheTraysEdgeOnEveryOutput) {
    const std::vector<std::string> configs = {kTopBarWithoutTray, kBottomBarWithTray};
    const auto bars = known_bars(swaybar_bars(configs), std::vector<ScreenBar>{});
    const std::string workspaces = R"([
      {"name": "1", "output": "HEADLESS-1", "rect": {"x": 1280, "y": 24, "width": 1920, "height": 1032}},
      {"name": "2", "output": "HEADLESS-2", "rect": {"x": 0, "y": 24, "width": 1280, "height": 976}}
    ])";
    EXPECT_EQ(sway_free_areas(kTwoOutputs, workspaces, bars),
              (std::vector<MonitorArea>{{.bounds = {1280, 0, 3200, 1080},
                                         .work_area = {1280, 24, 3200, 1056},
                                         .tray_edge = ScreenEdge::Bottom},
                                        {.bounds = {0, 0, 1280, 1024},
                                         .work_area = {0, 24, 1280, 1000},
                                         .tray_edge = ScreenEdge::Bottom,
                                         .focused = true}}));
    // The tray on the left output only: the right one has none.
    const std::vector<std::string> left_tray = {
        kTopBarWithoutTray, R"({"position": "bottom", "tray_outputs": ["headless headless 2"]})"};
    const auto areas = sway_free_areas(
        kTwoOutputs, workspaces, known_bars(swaybar_bars(left_tray), std::vector<ScreenBar>{}));
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].tray_edge, std::nullopt);
    EXPECT_EQ(areas[1].tray_edge, ScreenEdge::Bottom);
    // A bar that hides takes no room: the gap at the bottom is no bar.
    const std::vector<std::string> hiding = {R"({"position": "bottom", "mode": "hide"})"};
    const std::string gapped = R"([
      {"name": "1", "output": "HEADLESS-1", "rect": {"x": 1290, "y": 10, "width": 1900, "height": 1060}},
      {"name": "2", "output": "HEADLESS-2", "rect": {"x": 10, "y": 10, "width": 1260, "height": 1004}}
    ])";
    const auto hidden = sway_free_areas(kTwoOutputs, gapped,
                                        known_bars(swaybar_bars(hiding), std::vector<ScreenBar>{}));
    ASSERT_EQ(hidden.size(), 2u);
    EXPECT_EQ(hidden[0].work_area, (Rect{1280, 0, 3200, 1080}));
    EXPECT_EQ(hidden[0].tray_edge, ScreenEdge::Bottom);
}

// A tray on both of two bars (sway shows one on every bar without `tray_output`): the point
// swaybar sends with a click, on the screen, tells which bar was clicked, and the tray's edge
// on the output clicked is that bar's. waybar's point, inside its icon, tells nothing: where a
// waybar holds a tray, the first bar's edge stays, as without a click.
TEST(SwayWorkArea, ASwaybarsClickTellsWhichOfTwoTraysWasClicked) {
    using Bars = std::vector<ScreenBar>;
    using Edges = std::vector<std::optional<ScreenEdge>>;
    constexpr auto kTop = ScreenEdge::Top;
    constexpr auto kBottom = ScreenEdge::Bottom;
    const auto swaybars = [](std::vector<std::string> configs) { return *swaybar_bars(configs); };
    const std::string top = R"({"position": "top"})";
    const std::string bottom = R"({"position": "bottom"})";
    const Bars both = swaybars({top, bottom});
    // As waybar_bars reads two waybars with a tray each.
    const Bars waybar_top = {{.position = kTop, .holds_tray = true}};
    const Bars waybar_bottom = {{.position = kBottom, .holds_tray = true}};
    const auto with = [](Bars bars, const Bars& more) {
        bars.insert(bars.end(), more.begin(), more.end());
        return bars;
    };
    // 24-point bars at the top and the bottom of both outputs: HEADLESS-1 at 1280..3200 x
    // 0..1080, HEADLESS-2 at 0..1280 x 0..1024.
    const std::string workspaces = R"([
      {"name": "1", "output": "HEADLESS-1", "rect": {"x": 1280, "y": 24, "width": 1920, "height": 1032}},
      {"name": "2", "output": "HEADLESS-2", "rect": {"x": 0, "y": 24, "width": 1280, "height": 976}}
    ])";
    const struct {
        const char* name;
        Bars bars;
        std::optional<Point> click;
        Edges edges; // HEADLESS-1's, HEADLESS-2's
    } cases[] = {
        {"no click yet: the first bar in sway's list", both, std::nullopt, {kTop, kTop}},
        {"the bottom tray at the bottom right", both, Point{3173, 1066}, {kBottom, kTop}},
        {"the bottom tray's last row", both, Point{3199, 1079}, {kBottom, kTop}},
        {"the top tray", both, Point{3173, 12}, {kTop, kTop}},
        {"the bottom tray of the other output", both, Point{1253, 1010}, {kTop, kBottom}},
        {"bars listed bottom first, the top tray clicked",
         swaybars({bottom, top}),
         Point{3173, 12},
         {kTop, kBottom}},
        {"a point off every output", both, Point{5000, 1066}, {kTop, kTop}},
        {"the top bar without a tray",
         swaybars({R"({"position": "top", "tray_outputs": ["none"]})", bottom}),
         Point{3173, 12},
         {kBottom, kBottom}},
        {"the bottom bar's tray on the other output only",
         swaybars({top, R"({"position": "bottom", "tray_outputs": ["HEADLESS-2"]})"}),
         Point{3173, 1066},
         {kTop, kTop}},
        {"a waybar's tray besides: no point tells",
         with(both, waybar_bottom),
         Point{3173, 1066},
         {kTop, kTop}},
        {"two waybars, a point inside the icon",
         with(waybar_top, waybar_bottom),
         Point{11, 15},
         {kTop, kTop}},
        {"two waybars listed bottom first",
         with(waybar_bottom, waybar_top),
         Point{11, 15},
         {kBottom, kBottom}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto areas = sway_free_areas(kTwoOutputs, workspaces, c.bars, c.click);
        Edges edges;
        for (const MonitorArea& area : areas) {
            edges.push_back(area.tray_edge);
        }
        EXPECT_EQ(edges, c.edges);
    }
}

// The bars are known only when both swaybar's and waybar's are, and some bar is drawn.
TEST(SwayWorkArea, BarsAreKnownWhenEverySourceIsRead) {
    using Bars = std::vector<ScreenBar>;
    const Bars top = {{.position = ScreenEdge::Top}};
    const Bars bottom = {{.position = ScreenEdge::Bottom, .holds_tray = true}};
    const struct {
        const char* name;
        std::optional<Bars> swaybars, waybars, known;
    } cases[] = {
        {"both", top, bottom, Bars{top[0], bottom[0]}},
        {"swaybar alone", top, Bars{}, top},
        {"waybar alone", Bars{}, bottom, bottom},
        {"no bar at all: another program may draw one", Bars{}, Bars{}, std::nullopt},
        {"waybar's file unread", top, std::nullopt, std::nullopt},
        {"a bar block of another program", std::nullopt, bottom, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(known_bars(c.swaybars, c.waybars), c.known);
    }
}

TEST(SwayWorkArea, AnswersThatCannotBeReadGiveNothing) {
    const struct {
        const char* name;
        std::string outputs;
        std::string workspaces;
    } cases[] = {
        {"not JSON", "{", kWorkspaces},
        {"not a list", R"({"name": "HEADLESS-1"})", kWorkspaces},
        {"workspaces not JSON", kOutputs, "]"},
        {"the shown workspace is not listed", kOutputs, "[]"},
        {"a rect without its height",
         R"([{"name": "A", "active": true, "current_workspace": "1",
              "rect": {"x": 0, "y": 0, "width": 1920}}])",
         R"([{"name": "1", "output": "A", "rect": {"x": 0, "y": 0, "width": 9, "height": 9}}])"},
        {"an output that is not an object", "[1]", kWorkspaces},
        {"\"active\" not a boolean",
         R"([{"name": "A", "active": "yes", "current_workspace": "1",
              "rect": {"x": 0, "y": 0, "width": 1920, "height": 1080}}])",
         R"([{"name": "1", "output": "A", "rect": {"x": 0, "y": 0, "width": 9, "height": 9}}])"},
        {"a width past any screen",
         R"([{"name": "A", "active": true, "current_workspace": "1",
              "rect": {"x": 2147483000, "y": 0, "width": 2147483000, "height": 1080}}])",
         R"([{"name": "1", "output": "A", "rect": {"x": 0, "y": 0, "width": 9, "height": 9}}])"},
        {"the workspace on another output",
         R"([{"name": "A", "active": true, "current_workspace": "1",
              "rect": {"x": 0, "y": 0, "width": 1920, "height": 1080}}])",
         R"([{"name": "1", "output": "B", "rect": {"x": 0, "y": 0, "width": 9, "height": 9}}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sway_free_areas(c.outputs, c.workspaces).empty());
    }
}

} // namespace
} // namespace tessaline::platform::linux_desktop
