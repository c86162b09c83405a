/*
 * Checks, from a table of clicks, when the point a tray host sends becomes an anchor in points and
 * when it is dropped.
 */
#include "desktop/sni_status_item.h"

#include <gtest/gtest.h>

namespace tessaline::platform::linux_desktop {
namespace {

TEST(HostClickPoint, IsTheAnchorOnlyWhereHostAndWeShareTheScreen) {
    struct Case {
        const char* what;
        int x;
        int y;
        bool screen_coordinates;
        double device_pixels_per_point;
        std::optional<Point> anchor;
    };
    // Screen points are divided by the scale: 3000, 24 at scale 2 gives 1500, 12. Only both
    // coordinates at zero mean an unknown place, so 0, 40 stays valid. Without screen coordinates
    // the same 3000, 24 gives no anchor.
    const Case cases[] = {
        {"an X11 host's screen point", 1500, 12, true, 1.0, Point{1500, 12}},
        {"in device pixels at scale 2", 3000, 24, true, 2.0, Point{1500, 12}},
        {"at the screen's left edge", 0, 40, true, 1.0, Point{0, 40}},
        {"a host that does not know where the icon is", 0, 0, true, 1.0, std::nullopt},
        // waybar's points are local to the icon: (11, 14) is no place on the screen.
        {"a Wayland host's icon-local point", 11, 14, false, 1.0, std::nullopt},
        {"a Wayland host's point at scale 2", 3000, 24, false, 2.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<Point> anchor =
            host_click_point(c.x, c.y, c.screen_coordinates, c.device_pixels_per_point);
        EXPECT_EQ(anchor, c.anchor);
    }
}

} // namespace
} // namespace tessaline::platform::linux_desktop
