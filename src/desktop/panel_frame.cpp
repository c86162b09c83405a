/*
 * Turns an already drawn rectangular window into a rounded panel with a drop shadow, using cairo.
 * The room on each side is worked out first from the panel's distance to the work area, and
 * painting then takes that room to find the panel inside the window. One outline routine supplies
 * both the hole that protects the panel's pixels and the shadow layers around it.
 */
#include "desktop/panel_frame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaline::platform::linux_desktop {
namespace {

// The shadow is built from this many outlines, each a little tighter than the one before, so
// that it darkens smoothly towards the panel.
constexpr int kShadowLayers = 16;

} // namespace

void rounded_rectangle_path(cairo_t* cr, double x, double y, double width, double height,
                            double radius) {
    // The radius is held to half the shorter side so that opposite corners cannot overlap: a 100 x
    // 20 box asked for 14 gets 10.
    radius = std::clamp(radius, 0.0, std::min(width, height) / 2.0);
    constexpr double quarter = std::numbers::pi / 2.0;
    // Without a new sub-path, cairo would join the current point to the first arc with a stray
    // line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + width - radius, y + radius, radius, -quarter, 0.0);
    cairo_arc(cr, x + width - radius, y + height - radius, radius, 0.0, quarter);
    cairo_arc(cr, x + radius, y + height - radius, radius, quarter, 2.0 * quarter);
    cairo_arc(cr, x + radius, y + radius, radius, 2.0 * quarter, 3.0 * quarter);
    cairo_close_path(cr);
}

ShadowRoom shadow_room(int panel_left, int panel_top, int panel_right, int panel_bottom,
                       int area_left, int area_top, int area_right, int area_bottom) {
    const auto room = [](long long distance) {
        // Widened to long long so the subtraction cannot overflow. A distance of 8 gives 8, 50
        // gives 20, and a panel past the edge gives 0.
        return static_cast<int>(std::clamp<long long>(distance, 0, kPanelShadowMargin));
    };
    return {room(static_cast<long long>(panel_left) - area_left),
            room(static_cast<long long>(panel_top) - area_top),
            room(static_cast<long long>(area_right) - panel_right),
            room(static_cast<long long>(area_bottom) - panel_bottom)};
}

void paint_panel_frame(cairo_t* cr, double width, double height, const ShadowRoom& room) {
    const double left = room.left;
    const double top = room.top;
    const double panel_width = width - left - room.right;
    const double panel_height = height - top - room.bottom;
    if (panel_width <= 0.0 || panel_height <= 0.0) {
        return;
    }
    cairo_save(cr);
    cairo_rectangle(cr, 0.0, 0.0, width, height);
    rounded_rectangle_path(cr, left, top, panel_width, panel_height, kPanelCornerRadius);
    // Under the even-odd rule the window rectangle and the outline inside it cancel out, so the
    // clip covers only what lies outside the panel.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);

    // Where all layers overlap, at the panel's edge, they add up to the shadow's full opacity.
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // Solves 1 - (1 - a)^16 = 0.3 for one layer, which gives an alpha of about 0.022.
    const double layer_alpha = 1.0 - std::pow(1.0 - kPanelShadowOpacity, 1.0 / kShadowLayers);
    cairo_set_source_rgba(cr, 0.0, 0.0, 0.0, layer_alpha);
    for (int layer = 0; layer < kShadowLayers; ++layer) {
        // The spread runs from 16 points for the first layer down to 1 for the last. With the drop
        // of 3, the lowest edge reaches 19 points below the panel, within the full margin of 20.
        const double spread = kPanelShadowBlur * (kShadowLayers - layer) / kShadowLayers;
        rounded_rectangle_path(cr, left - spread, top - spread + kPanelShadowDrop,
                               panel_width + 2.0 * spread, panel_height + 2.0 * spread,
                               kPanelCornerRadius + spread);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

} // namespace tessaline::platform::linux_desktop
