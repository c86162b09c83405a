#include "shell/panel_placement.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tessaline::shell {
namespace {

using platform::MonitorArea;
using platform::Point;
using platform::Rect;

MonitorArea monitor(Rect bounds, Rect work_area) {
    return {.bounds = bounds, .work_area = work_area};
}

// A monitor whose tray the desktop says is on the bar at `tray`.
MonitorArea tray_at(platform::ScreenEdge tray, Rect bounds, Rect work_area) {
    return {.bounds = bounds, .work_area = work_area, .tray_edge = tray};
}

const Rect kFullHd{0, 0, 1920, 1080};

struct PlacementCase {
    std::string name;
    std::vector<MonitorArea> monitors;
    std::optional<Point> anchor;
    std::optional<Point> fallback;
    double height;
    std::optional<PanelPlacement> expected;
};

TEST(PanelPlacement, EdgeCases) {
    const std::vector<PlacementCase> cases = {
        // A top bar 25 points high: the top limit is 25 + 6 and the top edge counts as near up
        // to 31 + 360 / 4 points below the top of the screen.
        {"tray in a top bar",
         {monitor(kFullHd, {0, 25, 1920, 1080})},
         Point{1500, 12},
         std::nullopt,
         440,
         PanelPlacement{1320, 31, 360, 440, {1500, 12}}},
        {"anchor at the top edge's threshold",
         {monitor(kFullHd, {0, 25, 1920, 1040})},
         Point{960, 121},
         std::nullopt,
         440,
         PanelPlacement{780, 31, 360, 440, {960, 121}}},
        // One point further nothing is near; the first edge with a bar decides: the dock.
        {"anchor past every threshold, dock at the bottom",
         {monitor(kFullHd, {0, 25, 1920, 1040})},
         Point{960, 122},
         std::nullopt,
         440,
         PanelPlacement{780, 600, 360, 440, {960, 122}}},
        // Without a dock the top inset is still positive through the 6-point margin.
        {"anchor past every threshold, no dock",
         {monitor(kFullHd, kFullHd)},
         Point{960, 500},
         std::nullopt,
         440,
         PanelPlacement{780, 6, 360, 440, {960, 500}}},
        // Bottom (no bar) and right (a 40-point side panel) are both 20 points away: the edge
        // with the bar wins the tie.
        {"tie between a bare bottom and a right panel",
         {monitor(kFullHd, {0, 0, 1880, 1080})},
         Point{1900, 1060},
         std::nullopt,
         440,
         PanelPlacement{1520, 640, 360, 440, {1900, 1060}}},
        {"tie between two bare edges keeps the first",
         {monitor(kFullHd, kFullHd)},
         Point{1900, 1060},
         std::nullopt,
         440,
         PanelPlacement{1560, 640, 360, 440, {1900, 1060}}},
        {"a left panel",
         {monitor(kFullHd, {48, 0, 1920, 1080})},
         Point{24, 700},
         std::nullopt,
         440,
         PanelPlacement{48, 480, 360, 440, {24, 700}}},
        {"work area narrower than the panel",
         {monitor({0, 0, 300, 800}, {0, 0, 300, 800})},
         Point{150, 10},
         std::nullopt,
         440,
         PanelPlacement{0, 6, 300, 440, {150, 10}}},
        {"height above the work area",
         {monitor({0, 0, 1280, 720}, {0, 24, 1280, 720})},
         Point{1200, 12},
         std::nullopt,
         4096,
         PanelPlacement{920, 30, 360, 690, {1200, 12}}},
        {"height 0",
         {monitor({0, 0, 1280, 720}, {0, 24, 1280, 720})},
         Point{1200, 12},
         std::nullopt,
         0,
         PanelPlacement{920, 30, 360, 1, {1200, 12}}},
        {"height 1",
         {monitor({0, 0, 1280, 720}, {0, 24, 1280, 720})},
         Point{1200, 12},
         std::nullopt,
         1,
         PanelPlacement{920, 30, 360, 1, {1200, 12}}},
        {"fractional height rounds half away from zero",
         {monitor(kFullHd, {0, 25, 1920, 1080})},
         Point{1500, 12},
         std::nullopt,
         440.5,
         PanelPlacement{1320, 31, 360, 441, {1500, 12}}},
        // Without an anchor the panel goes to the top-right corner of the monitor nearest the
        // pointer, here a pointer beyond the right-hand monitor.
        {"pointer outside every monitor, no anchor",
         {monitor(kFullHd, kFullHd), monitor({1920, 0, 3840, 1080}, {1920, 0, 3840, 1080})},
         std::nullopt,
         Point{4000, 500},
         440,
         PanelPlacement{3480, 6, 360, 440, {3839, 0}}},
        {"equal distance to two monitors picks the first listed",
         {monitor({2000, 0, 3000, 1000}, {2000, 0, 3000, 1000}),
          monitor({0, 0, 1000, 1000}, {0, 0, 1000, 1000})},
         std::nullopt,
         Point{1499.5, 500},
         440,
         PanelPlacement{2640, 6, 360, 440, {2999, 0}}},
        {"a point inside two mirrored monitors picks the first",
         {monitor({0, 0, 1000, 1000}, {0, 30, 1000, 1000}),
          monitor({0, 0, 1000, 1000}, {0, 0, 1000, 1000})},
         std::nullopt,
         Point{500, 500},
         440,
         PanelPlacement{640, 36, 360, 440, {999, 0}}},
        // The anchor chooses the monitor even when the pointer is elsewhere.
        {"anchor wins over the fallback",
         {monitor(kFullHd, kFullHd), monitor({1920, 0, 3840, 1080}, {1920, 28, 3840, 1080})},
         Point{3000, 14},
         Point{10, 10},
         440,
         PanelPlacement{2820, 34, 360, 440, {3000, 14}}},
        // Without an anchor, a bar at the bottom alone puts the panel in the bottom-right
        // corner above it; bars at both ends, or at the top, in the top-right one. A side bar
        // alone puts it at the bar's foot, beside it.
        {"no anchor, a bottom bar",
         {monitor(kFullHd, {0, 0, 1920, 1046})},
         std::nullopt,
         Point{10, 10},
         440,
         PanelPlacement{1560, 606, 360, 440, {1919, 1079}}},
        {"no anchor, a bottom bar and a right bar",
         {monitor(kFullHd, {0, 0, 1880, 1046})},
         std::nullopt,
         Point{10, 10},
         440,
         PanelPlacement{1520, 606, 360, 440, {1879, 1079}}},
        {"no anchor, bars at the top and the bottom",
         {monitor(kFullHd, {0, 30, 1920, 1046})},
         std::nullopt,
         Point{10, 10},
         440,
         PanelPlacement{1560, 36, 360, 440, {1919, 0}}},
        {"no anchor, a left bar",
         {monitor(kFullHd, {40, 0, 1920, 1080})},
         std::nullopt,
         Point{10, 10},
         440,
         PanelPlacement{40, 640, 360, 440, {40, 1079}}},
        {"no anchor, a right bar",
         {monitor(kFullHd, {0, 0, 1864, 1080})},
         std::nullopt,
         Point{10, 10},
         440,
         PanelPlacement{1504, 640, 360, 440, {1863, 1079}}},
        {"no anchor, a top bar and a left bar",
         {monitor(kFullHd, {40, 30, 1920, 1080})},
         std::nullopt,
         Point{10, 10},
         440,
         PanelPlacement{1560, 36, 360, 440, {1919, 0}}},
        // Where the desktop tells which bar holds the tray, that bar, not the likeliest one.
        {"no anchor, bars at the top and the bottom, the tray at the bottom",
         {tray_at(platform::ScreenEdge::Bottom, kFullHd, {0, 30, 1920, 1050})},
         std::nullopt,
         Point{10, 10},
         440,
         PanelPlacement{1560, 610, 360, 440, {1919, 1079}}},
        {"no anchor, bars at the top and the left, the tray at the left",
         {tray_at(platform::ScreenEdge::Left, kFullHd, {40, 30, 1920, 1080})},
         std::nullopt,
         Point{10, 10},
         440,
         PanelPlacement{40, 640, 360, 440, {40, 1079}}},
        {"no anchor, bars at the top and the right, the tray at the right",
         {tray_at(platform::ScreenEdge::Right, kFullHd, {0, 30, 1864, 1080})},
         std::nullopt,
         Point{10, 10},
         440,
         PanelPlacement{1504, 640, 360, 440, {1863, 1079}}},
        // A bar that keeps no room (waybar's "exclusive": false) at the top holds the tray.
        {"no anchor, a bottom bar, the tray in a top bar that takes no room",
         {tray_at(platform::ScreenEdge::Top, kFullHd, {0, 0, 1920, 1046})},
         std::nullopt,
         Point{10, 10},
         440,
         PanelPlacement{1560, 6, 360, 440, {1919, 0}}},
        {"no anchor, no bar",
         {monitor(kFullHd, kFullHd)},
         std::nullopt,
         Point{10, 10},
         440,
         PanelPlacement{1560, 6, 360, 440, {1919, 0}}},
        {"no point at all",
         {monitor(kFullHd, kFullHd)},
         std::nullopt,
         std::nullopt,
         440,
         std::nullopt},
        {"no monitor", {}, Point{10, 10}, Point{10, 10}, 440, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto placed = place_panel(c.monitors, c.anchor, c.fallback, c.height);
        ASSERT_EQ(placed.has_value(), c.expected.has_value());
        if (placed) {
            EXPECT_EQ(placed->x, c.expected->x);
            EXPECT_EQ(placed->y, c.expected->y);
            EXPECT_EQ(placed->width, c.expected->width);
            EXPECT_EQ(placed->height, c.expected->height);
            EXPECT_EQ(placed->reference, c.expected->reference);
        }
    }
}

TEST(PanelPlacement, OnlyAPointOnAMonitorCanBeTheTrayIcon) {
    const std::vector<MonitorArea> two = {monitor(kFullHd, kFullHd),
                                          monitor({1920, 0, 3840, 1080}, {1920, 0, 3840, 1080})};
    const struct {
        const char* name;
        Point point;
        bool on_screen;
    } cases[] = {
        {"an icon in a top bar", {1500, 12}, true},
        {"an icon in a bottom panel at the left", {300, 1070}, true},
        {"an icon in a left panel below its corner square", {20, 700}, true},
        {"an icon on the second monitor", {3800, 10}, true},
        {"an icon at the left end of a top bar", {40, 12}, true},
        {"an icon at the top of a left panel", {12, 40}, true},
        {"left of every monitor", {-40, 500}, false},
        {"below every monitor", {1000, 1080}, false},
        {"right of every monitor", {3840, 500}, false},
        {"not a number", {std::numeric_limits<double>::quiet_NaN(), 500}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_on_a_monitor(two, c.point), c.on_screen);
    }
    EXPECT_FALSE(is_on_a_monitor({}, {1500, 12}));
}

// A placement made again from the reference of one in a corner (as the page grows) stays on
// the same monitor, also where another monitor adjoins that corner.
TEST(PanelPlacement, PlacedAgainFromItsCornerItStaysOnItsMonitor) {
    const struct {
        const char* name;
        std::vector<MonitorArea> monitors;
    } cases[] = {
        {"a top bar, a monitor at the right",
         {monitor({0, 0, 1280, 1024}, {0, 30, 1280, 1024}),
          monitor({1280, 0, 3200, 1080}, {1280, 30, 3200, 1080})}},
        {"a bottom bar, a monitor below",
         {monitor(kFullHd, {0, 0, 1920, 1050}), monitor({0, 1080, 1920, 2160}, kFullHd)}},
        {"a left bar, a monitor below",
         {monitor(kFullHd, {40, 0, 1920, 1080}), monitor({0, 1080, 1920, 2160}, kFullHd)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto first = place_panel(c.monitors, std::nullopt, Point{10, 10}, 440);
        ASSERT_TRUE(first);
        const auto again = place_panel(c.monitors, first->reference, std::nullopt, 440);
        ASSERT_TRUE(again);
        EXPECT_EQ((Point{static_cast<double>(again->x), static_cast<double>(again->y)}),
                  (Point{static_cast<double>(first->x), static_cast<double>(first->y)}));
    }
}

// Without a point to go by, the panel opens on the monitor of a tray, the focused one first
// (sway moves the focus to the output the pointer goes to, bars included).
TEST(PanelPlacement, LikelyTrayMonitor) {
    using platform::ScreenEdge;
    const auto at = [](int index, std::optional<ScreenEdge> tray, bool focused) {
        const Rect bounds{1920 * index, 0, 1920 * (index + 1), 1080};
        return MonitorArea{
            .bounds = bounds, .work_area = bounds, .tray_edge = tray, .focused = focused};
    };
    const struct {
        const char* name;
        std::vector<MonitorArea> monitors;
        int chosen;
    } cases[] = {
        {"nothing told", {at(0, {}, false), at(1, {}, false)}, 0},
        {"the focused monitor", {at(0, {}, false), at(1, {}, true)}, 1},
        {"the only one with a tray, focused or not",
         {at(0, {}, true), at(1, ScreenEdge::Top, false)},
         1},
        {"trays on both, the focused one",
         {at(0, ScreenEdge::Top, false), at(1, ScreenEdge::Bottom, true)},
         1},
        {"trays on both, none focused",
         {at(0, ScreenEdge::Top, false), at(1, ScreenEdge::Top, false)},
         0},
        {"the focused one holds no tray",
         {at(0, {}, false), at(1, {}, true), at(2, ScreenEdge::Left, false)},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(&likely_tray_monitor(c.monitors), &c.monitors[c.chosen]);
    }
}

TEST(PanelPlacement, RoundingClampsToThirtyTwoBits) {
    EXPECT_EQ(round_to_i32(2.5), 3);
    EXPECT_EQ(round_to_i32(-2.5), -3);
    EXPECT_EQ(round_to_i32(1e12), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(round_to_i32(-1e12), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(round_to_i32(std::numeric_limits<double>::quiet_NaN()), 0);
}

} // namespace
} // namespace tessaline::shell
