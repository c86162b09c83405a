#include "desktop/panel_frame.h"

#include "desktop/tray_renderer.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace tessaline::platform::linux_desktop {
namespace {

constexpr int kMargin = kPanelShadowMargin;
constexpr int kPanelWidth = 360;
constexpr int kPanelHeight = 440;
constexpr int kWidth = kPanelWidth + 2 * kMargin;
constexpr int kHeight = kPanelHeight + 2 * kMargin;
constexpr std::uint32_t kPage = 0xFFFFFFFF; // opaque white, premultiplied ARGB

// A framed window as the desktop gets it: the page painted opaque over the whole panel, the
// window around it left as it was (see-through), then the frame.
class PanelFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        surface_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight));
        cairo_t* cr = cairo_create(surface_.get());
        cairo_rectangle(cr, kMargin, kMargin, kPanelWidth, kPanelHeight);
        cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
        cairo_fill(cr);
        paint_panel_frame(cr, kWidth, kHeight, ShadowRoom{});
        cairo_destroy(cr);
        cairo_surface_flush(surface_.get());
    }

    // The pixel at (x, y) of the panel; negative or past its size reach into the margin.
    std::uint32_t at(int x, int y) const {
        const auto* data = cairo_image_surface_get_data(surface_.get());
        const int stride = cairo_image_surface_get_stride(surface_.get());
        return reinterpret_cast<const std::uint32_t*>(
            data + static_cast<std::ptrdiff_t>(y + kMargin) * stride)[x + kMargin];
    }
    int alpha(int x, int y) const { return static_cast<int>(at(x, y) >> 24); }

    CairoSurface surface_;
};

TEST_F(PanelFrameTest, PageKeepsAllButItsRoundedCorners) {
    struct Case {
        int x;
        int y;
        bool page;
    };
    // A corner's arc has its centre 14 points in from both edges: a pixel 3 points in on the
    // diagonal lies outside it, one 5 points in inside it. Along the edges the page reaches the
    // very first pixel.
    const Case cases[] = {
        {3, 3, false},
        {5, 5, true},
        {kPanelWidth - 4, 3, false},
        {kPanelWidth - 6, 5, true},
        {3, kPanelHeight - 4, false},
        {5, kPanelHeight - 6, true},
        {kPanelWidth - 4, kPanelHeight - 4, false},
        {kPanelWidth - 6, kPanelHeight - 6, true},
        {14, 0, true},
        {0, 14, true},
        {kPanelWidth - 15, 0, true},
        {kPanelWidth - 1, kPanelHeight - 15, true},
        {kPanelWidth / 2, kPanelHeight / 2, true},
    };
    for (const auto& c : cases) {
        if (c.page) {
            EXPECT_EQ(at(c.x, c.y), kPage) << c.x << "," << c.y;
        } else {
            // Cut out: what shows there is the shadow, a see-through black.
            EXPECT_LT(alpha(c.x, c.y), 255) << c.x << "," << c.y;
            EXPECT_EQ(at(c.x, c.y) & 0xFFFFFF, 0u) << c.x << "," << c.y;
        }
    }
}

TEST_F(PanelFrameTest, ShadowFadesAwayFromThePanelAndFallsBelowIt) {
    const int middle = kPanelWidth / 2;
    const int right_of_panel = kPanelWidth;
    // Darkest at the edge, fading out before the margin ends.
    EXPECT_GT(alpha(middle, kPanelHeight), alpha(middle, kPanelHeight + 8));
    EXPECT_GT(alpha(middle, kPanelHeight + 8), alpha(middle, kPanelHeight + 15));
    EXPECT_GT(alpha(middle, kPanelHeight + 15), 0);
    EXPECT_EQ(alpha(middle, kPanelHeight + kMargin - 1), 0);
    EXPECT_GT(alpha(right_of_panel, kPanelHeight / 2), alpha(right_of_panel + 8, kPanelHeight / 2));
    EXPECT_EQ(alpha(kPanelWidth + kMargin - 1, kPanelHeight / 2), 0);
    EXPECT_EQ(alpha(-kMargin, -kMargin), 0);
    // At the edge it is about as dark as it is meant to be.
    EXPECT_NEAR(alpha(right_of_panel, kPanelHeight / 2), 255 * kPanelShadowOpacity, 12);
    // A light from above: more shadow below the panel than above it.
    EXPECT_GT(alpha(middle, kPanelHeight + 4), alpha(middle, -5));
    // The shadow is black and only ever shades.
    EXPECT_EQ(at(middle, kPanelHeight + 2) & 0xFFFFFF, 0u);
}

TEST(PanelFrame, TheShadowsRoomEndsAtTheWorkAreasEdge) {
    // A work area of 1920 x 1036 (a taskbar below it).
    const struct {
        const char* name;
        int left, top, right, bottom;
        ShadowRoom room;
    } cases[] = {
        {"far from every edge", 700, 300, 1060, 740, ShadowRoom{}},
        {"in the top-right corner, below a 6-point gap", 1560, 6, 1920, 446, {20, 6, 0, 20}},
        {"at the left edge, on the taskbar", 0, 596, 360, 1036, {0, 20, 20, 0}},
        {"19 points from the right", 1541, 300, 1901, 740, {20, 20, 19, 20}},
        {"past the work area", -5, 300, 355, 740, {0, 20, 20, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shadow_room(c.left, c.top, c.right, c.bottom, 0, 0, 1920, 1036), c.room);
    }
}

TEST(PanelFrame, APanelWithoutRoomOnASideKeepsThatEdgeToTheWindowsEdge) {
    // The panel flush with the window's right and top edges: it reaches their very pixels,
    // and the shadow still falls below and to the left of it.
    const ShadowRoom room{20, 0, 0, 20};
    const int width = kPanelWidth + room.left;
    const int height = kPanelHeight + room.bottom;
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    cairo_t* cr = cairo_create(surface.get());
    cairo_rectangle(cr, room.left, 0, kPanelWidth, kPanelHeight);
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_fill(cr);
    paint_panel_frame(cr, width, height, room);
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    const auto* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const auto at = [&](int x, int y) {
        return reinterpret_cast<const std::uint32_t*>(data +
                                                      static_cast<std::ptrdiff_t>(y) * stride)[x];
    };
    EXPECT_EQ(at(width - 1, kPanelHeight / 2), kPage);
    EXPECT_EQ(at(room.left + kPanelWidth / 2, 0), kPage);
    EXPECT_NE(at(width - 3, 3), kPage); // the corner is cut round all the same
    EXPECT_GT(at(room.left + kPanelWidth / 2, kPanelHeight + 2) >> 24, 0u);
    EXPECT_GT(at(room.left - 2, kPanelHeight / 2) >> 24, 0u);
}

} // namespace
} // namespace tessaline::platform::linux_desktop
