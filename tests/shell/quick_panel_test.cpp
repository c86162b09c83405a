#include "shell/quick_panel.h"

#include "fixtures/fake_clock.h"
#include "shell/dispatcher.h"

#include <atomic>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace tessaline::shell {
namespace {

using namespace std::chrono_literals;
using platform::MonitorArea;
using platform::Point;

// A panel window that records what it was asked to do. One 1920 x 1080 monitor with a
// 25-point top bar.
class FakePanelWindow final : public platform::PanelWindow {
public:
    bool visible = false;
    std::optional<std::vector<MonitorArea>> monitor_list =
        std::vector<MonitorArea>{{.bounds = {0, 0, 1920, 1080}, .work_area = {0, 25, 1920, 1080}}};
    std::optional<Point> pointer_at = Point{800, 600};
    std::optional<Point> centre_at = Point{1000, 300};
    bool refuse_position = false;
    std::optional<std::string> hide_error;
    std::vector<std::string> calls;

    std::optional<bool> is_visible() override { return visible; }
    bool show() override {
        calls.push_back("show");
        visible = true;
        return true;
    }
    bool focus() override {
        calls.push_back("focus");
        return true;
    }
    std::expected<void, std::string> hide() override {
        calls.push_back("hide");
        if (hide_error) {
            return std::unexpected(*hide_error);
        }
        visible = false;
        return {};
    }
    bool set_size(std::int32_t width, std::int32_t height) override {
        calls.push_back(fmt::format("size {}x{}", width, height));
        return true;
    }
    bool set_position(std::int32_t x, std::int32_t y) override {
        calls.push_back(fmt::format("move {},{}", x, y));
        return !refuse_position;
    }
    bool center() override {
        calls.push_back("center");
        return true;
    }
    std::optional<std::vector<MonitorArea>> monitors() override { return monitor_list; }
    std::optional<Point> pointer() override { return pointer_at; }
    std::optional<Point> centre() override { return centre_at; }
};

class QuickPanelTest : public ::testing::Test {
protected:
    QuickPanel make_panel(std::optional<Point> tray_point = Point{1500, 12}) {
        return QuickPanel(&window, clock, PanelHolds{pinned, open_dialogs},
                          [tray_point] { return tray_point; });
    }

    FakePanelWindow window;
    testing::FakeClock clock;
    std::atomic<bool> pinned{false};
    std::atomic<int> open_dialogs{0};
};

using Calls = std::vector<std::string>;

std::optional<Point> stored_anchor(QuickPanel& panel) {
    std::lock_guard lock(panel.state().mutex);
    return panel.state().anchor;
}

double stored_height(QuickPanel& panel) {
    std::lock_guard lock(panel.state().mutex);
    return panel.state().height;
}

TEST_F(QuickPanelTest, ClickShowsThePanelAtTheTrayIconAndClickAgainHidesIt) {
    auto panel = make_panel();
    panel.on_tray_icon_click();
    EXPECT_EQ(window.calls, (Calls{"size 360x440", "move 1320,31", "show", "focus"}));
    EXPECT_EQ(stored_anchor(panel), (Point{1500, 12}));
    window.calls.clear();
    panel.on_tray_icon_click();
    EXPECT_EQ(window.calls, (Calls{"hide"}));
    // Hiding by a click is no focus-loss hide: the next click is not swallowed.
    panel.on_tray_icon_click();
    EXPECT_TRUE(window.visible);
}

TEST_F(QuickPanelTest, ClickSoonAfterAFocusLossHideIsIgnoredOnce) {
    for (const auto& [after, opens] : std::vector<std::pair<std::chrono::milliseconds, bool>>{
             {0ms, false}, {299ms, false}, {300ms, true}, {5s, true}}) {
        SCOPED_TRACE(after.count());
        auto panel = make_panel();
        window.visible = true;
        panel.on_focus_lost();
        EXPECT_FALSE(window.visible);
        clock.advance(after);
        panel.on_tray_icon_click();
        EXPECT_EQ(window.visible, opens);
        if (!opens) {
            // The ignored click used up the hide time: the next click opens the panel.
            panel.on_tray_icon_click();
            EXPECT_TRUE(window.visible);
        }
    }
}

TEST_F(QuickPanelTest, FocusLossKeepsAPinnedPanelOrOneWithADialogOpen) {
    auto panel = make_panel();
    window.visible = true;
    pinned = true;
    panel.on_focus_lost();
    EXPECT_TRUE(window.visible);
    // A click on the tray icon still hides a pinned panel.
    panel.on_tray_icon_click();
    EXPECT_FALSE(window.visible);

    pinned = false;
    window.visible = true;
    open_dialogs = 2;
    panel.on_focus_lost();
    open_dialogs = 1; // one of two dialogs closed
    panel.on_focus_lost();
    EXPECT_TRUE(window.visible);
    open_dialogs = 0;
    panel.on_focus_lost();
    EXPECT_FALSE(window.visible);
}

TEST_F(QuickPanelTest, FocusLossOfAHiddenPanelRecordsNothing) {
    auto panel = make_panel();
    panel.on_focus_lost();
    EXPECT_TRUE(window.calls.empty());
    panel.on_tray_icon_click(); // not swallowed by a guard
    EXPECT_TRUE(window.visible);
}

TEST_F(QuickPanelTest, CloseRequestHidesAndReportsAFailedHide) {
    auto panel = make_panel();
    window.visible = true;
    panel.on_close_requested();
    EXPECT_FALSE(window.visible);

    window.visible = true;
    window.hide_error = "no window";
    ::testing::internal::CaptureStderr();
    panel.on_close_requested();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Could not hide the Tessaline window: no window\n");
    EXPECT_TRUE(window.visible);
}

TEST_F(QuickPanelTest, AnchorFallsBackByMode) {
    // No tray point: a click opens the panel at the pointer; the menu's "show" entry opens it
    // in the top-right corner of the pointer's monitor, below the top bar.
    auto panel = make_panel(std::nullopt);
    panel.show_quick_panel(ShowMode::Pointer);
    EXPECT_EQ(window.calls[1], "move 620,31");
    window.calls.clear();
    panel.show_quick_panel(ShowMode::StatusItem);
    EXPECT_EQ(window.calls[1], "move 1560,31");
    EXPECT_EQ(stored_anchor(panel), (Point{1919, 0}));
}

TEST_F(QuickPanelTest, TheHostsPointOnAMonitorPlacesThePanelThereAndOneOffItDoesNot) {
    // A tray at the left end of a top bar or at the top of a left panel clicks close to the
    // screen's origin: the panel opens there. A point off every monitor gives way to the last
    // point that was on one, or, before any, to the corner by the bars.
    std::optional<Point> tray_point = Point{-40, 17};
    QuickPanel panel(&window, clock, PanelHolds{pinned, open_dialogs},
                     [&tray_point] { return tray_point; });
    panel.show_quick_panel(ShowMode::Pointer);
    EXPECT_EQ(window.calls[1], "move 1560,31");
    EXPECT_EQ(stored_anchor(panel), (Point{1919, 0}));

    const struct {
        Point point;
        const char* move;
    } on_screen[] = {
        {{40, 12}, "move 0,31"}, {{12, 40}, "move 0,31"}, {{300, 1070}, "move 120,640"}};
    for (const auto& c : on_screen) {
        SCOPED_TRACE(c.move);
        tray_point = c.point;
        window.calls.clear();
        panel.show_quick_panel(ShowMode::Pointer);
        EXPECT_EQ(window.calls[1], c.move);
    }

    tray_point = Point{1920, 17};
    for (ShowMode mode : {ShowMode::Pointer, ShowMode::StatusItem}) {
        window.calls.clear();
        panel.show_quick_panel(mode);
        EXPECT_EQ(window.calls[1], "move 120,640");
    }
    window.calls.clear();
    ASSERT_TRUE(panel.resize_quick(600));
    EXPECT_EQ(window.calls, (Calls{"size 360x600", "move 120,480"}));
}

TEST_F(QuickPanelTest, WithoutThePointerThePanelOpensInTheFirstMonitorsCornerByTheBars) {
    // Wayland tells no pointer position and the host's point is not taken there: the corner
    // of the first monitor at the edge its bars hold.
    window.pointer_at.reset();
    window.monitor_list = std::vector<MonitorArea>{
        {.bounds = {0, 0, 1920, 1080}, .work_area = {0, 0, 1920, 1050}},
        {.bounds = {1920, 0, 3840, 1080}, .work_area = {1920, 0, 3840, 1080}}};
    auto panel = make_panel(std::nullopt);
    panel.show_quick_panel(ShowMode::Pointer);
    EXPECT_EQ(window.calls[1], "move 1560,610");
    EXPECT_EQ(stored_anchor(panel), (Point{1919, 1079}));

    // The monitor the desktop has focused (sway moves the focus with the pointer), where it
    // tells one.
    window.calls.clear();
    (*window.monitor_list)[1].focused = true;
    panel.show_quick_panel(ShowMode::Pointer);
    EXPECT_EQ(window.calls[1], "move 3480,6");
}

// sway's answer comes after the panel was placed with the last one (here: the focus went to
// the second output, whose tray is at the bottom): a shown panel is placed again from its
// opening, not from the last corner; a hidden one is left alone.
TEST_F(QuickPanelTest, NewsOfTheMonitorsPlacesAShownPanelAgainAsItsOpeningDid) {
    window.pointer_at.reset();
    window.monitor_list = std::vector<MonitorArea>{
        {.bounds = {0, 0, 1920, 1080}, .work_area = {0, 25, 1920, 1080}, .focused = true},
        {.bounds = {1920, 0, 3840, 1080}, .work_area = {1920, 0, 3840, 1050}}};
    auto panel = make_panel(std::nullopt);
    panel.on_monitors_changed();
    EXPECT_TRUE(window.calls.empty());

    panel.show_quick_panel(ShowMode::Pointer);
    EXPECT_EQ(window.calls[1], "move 1560,31");
    window.calls.clear();
    (*window.monitor_list)[0].focused = false;
    (*window.monitor_list)[1].focused = true;
    (*window.monitor_list)[1].tray_edge = platform::ScreenEdge::Bottom;
    panel.on_monitors_changed();
    EXPECT_EQ(window.calls, (Calls{"size 360x440", "move 3480,610"}));
    EXPECT_EQ(stored_anchor(panel), (Point{3839, 1079}));

    window.calls.clear();
    (void)window.hide();
    panel.on_monitors_changed();
    EXPECT_EQ(window.calls, (Calls{"hide"}));
}

TEST_F(QuickPanelTest, ShowWithoutAPlacementCentresThePanel) {
    auto panel = make_panel();
    window.monitor_list.reset();
    panel.show_quick_panel(ShowMode::Pointer);
    EXPECT_EQ(window.calls, (Calls{"size 360x440", "center", "show", "focus"}));
    EXPECT_FALSE(stored_anchor(panel));
}

TEST_F(QuickPanelTest, ResizeChecksBoundsAndPlacesAShownPanelAgain) {
    auto panel = make_panel(std::nullopt);
    for (double height : {299.999, 4096.5, -1.0, std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(height);
        EXPECT_EQ(panel.resize_quick(height),
                  std::unexpected(std::string(kInvalidPanelResizeText)));
    }
    // Hidden: only the height is kept, for the next show.
    ASSERT_TRUE(panel.resize_quick(300));
    EXPECT_TRUE(window.calls.empty());
    panel.show_quick_panel(ShowMode::StatusItem);
    EXPECT_EQ(window.calls[0], "size 360x300");

    // Shown: placed again at once against the stored anchor, which stays as it was.
    window.calls.clear();
    ASSERT_TRUE(panel.resize_quick(4096));
    EXPECT_EQ(window.calls, (Calls{"size 360x1049", "move 1560,31"}));

    window.refuse_position = true;
    EXPECT_EQ(panel.resize_quick(500), std::unexpected(std::string(kPanelPositioningFailedText)));
    EXPECT_EQ(stored_height(panel), 500.0);
}

TEST_F(QuickPanelTest, WithoutAWindowOnlyTheHeightIsKept) {
    QuickPanel panel(nullptr, clock, PanelHolds{pinned, open_dialogs}, {});
    panel.show_quick_panel(ShowMode::Pointer);
    panel.on_tray_icon_click();
    EXPECT_TRUE(panel.resize_quick(600));
    EXPECT_EQ(stored_height(panel), 600.0);
}

} // namespace
} // namespace tessaline::shell
