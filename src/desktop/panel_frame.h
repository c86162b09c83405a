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

// Adds a rectangle with corners rounded by `radius` to the current path.
void rounded_rectangle_path(cairo_t* cr, double x, double y, double width, double height,
                            double radius);

// Finishes a drawn window of `width` x `height` points whose panel fills the window less the
// margin: everything outside the panel's rounded outline, corners included, is made transparent
// and then shaded by the panel's shadow. What is inside the outline stays as it was drawn.
void paint_panel_frame(cairo_t* cr, double width, double height);

} // namespace tessaline::platform::linux_desktop
