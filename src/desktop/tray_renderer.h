#pragma once

#include "platform/status_item.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <cairo.h>

namespace tessaline::platform::linux_desktop {

// An image as straight (not premultiplied) RGBA rows, the form of the embedded icons.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    bool empty() const { return width <= 0 || height <= 0; }
};

// One size of a StatusNotifierItem icon: ARGB32 pixels, straight alpha, in network byte
// order, which is what the item's IconPixmap carries.
struct SniPixmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> argb;
};

struct CairoSurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;

// Draws the menu-bar summary with cairo and pango. Tray hosts show our pixels as they are
// (they do not tint template images the way a macOS menu bar does), and panels come light or
// dark, so marks and text are drawn in a light colour with a thin dark outline that stays
// readable on either.
class TrayRenderer {
public:
    // The height of the drawing in points: the usual panel icon height.
    static constexpr double kThickness = 22.0;

    explicit TrayRenderer(RgbaImage app_icon);

    bool has_app_icon() const { return !app_icon_.empty(); }
    // The size of `text` in the tray font (13 points), in points.
    TextExtent measure_text(std::string_view text) const;
    // The drawing at `scale` pixels per point, on a transparent background.
    CairoSurface render(const TrayDrawing& drawing, double scale) const;

    // The pixmap form of a rendered surface.
    static SniPixmap to_sni_pixmap(cairo_surface_t* surface);

private:
    RgbaImage app_icon_;
};

// A provider's mark as a coverage mask (CAIRO_FORMAT_A8) of its pixel size; null for a
// provider without one.
CairoSurface draw_tray_mark(std::string_view provider);

} // namespace tessaline::platform::linux_desktop
