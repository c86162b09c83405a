// What sway tells of its outputs and the room its bars leave on each.

#include "desktop/sway_work_area.h"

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
              (std::vector<MonitorArea>{{{0, 0, 1920, 1080}, {40, 0, 1920, 1046}},
                                        {{1920, 0, 3200, 720}, {1920, 30, 3200, 720}}}));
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
                  (std::vector<MonitorArea>{{{0, 0, 1920, 1080}, c.free}}));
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
