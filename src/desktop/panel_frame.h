#pragma once

#include <cairo.h>

namespace tessaline::platform::linux_desktop {

// The panel's frame on a desktop that composites: the page with rounded corners, floating on a
// soft shadow that falls into a transparent margin around it. Where nothing composites, windows
// cannot be see-through, and the panel is a plain square window without a margin.

// Radius of the panel's corners, in points.
inline constexpr double kPanelCornerRadius = 14.0;
// The transparent margin around the panel that holds its shadow, in points on every side. The
// window is this much larger than the panel on each side, and placed this much further up and
// to the left, so that the panel itself lands where it was placed.
inline constexpr int kPanelShadowMargin = 20;
// How far the shadow reaches past the panel's edge, how much lower it falls than the panel, and
// how dark it is right at the edge.
inline constexpr double kPanelShadowBlur = 16.0;
inline constexpr double kPanelShadowDrop = 3.0;
inline constexpr double kPanelShadowOpacity = 0.3;

// The room for the shadow around the panel inside its window, in points on each side: the
// full margin, or less where the panel sits closer than that to the edge of the work area, so
// that a window manager that keeps windows inside the work area need not move the panel.
struct ShadowRoom {
    int left = kPanelShadowMargin;
    int top = kPanelShadowMargin;
    int right = kPanelShadowMargin;
    int bottom = kPanelShadowMargin;

    bool operator==(const ShadowRoom&) const = default;
};

// No room at all: the window is the panel.
inline constexpr ShadowRoom kNoShadowRoom{0, 0, 0, 0};

// The room for a panel at `panel` inside `work_area` (left, top, right, bottom; right and
// bottom exclusive): on each side the margin, at most the panel's distance from that edge.
ShadowRoom shadow_room(int panel_left, int panel_top, int panel_right, int panel_bottom,
                       int area_left, int area_top, int area_right, int area_bottom);

// Adds a rectangle with corners rounded by `radius` to the current path.
void rounded_rectangle_path(cairo_t* cr, double x, double y, double width, double height,
                            double radius);

// Finishes a drawn window of `width` x `height` points whose panel fills the window less `room`:
// everything outside the panel's rounded outline, corners included, is made transparent and
// then shaded by the panel's shadow, as far as the room reaches. What is inside the outline
// stays as it was drawn.
void paint_panel_frame(cairo_t* cr, double width, double height, const ShadowRoom& room);

} // namespace tessaline::platform::linux_desktop
