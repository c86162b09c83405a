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
        paint_panel_frame(cr, kWidth, kHeight);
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

} // namespace
} // namespace tessaline::platform::linux_desktop
