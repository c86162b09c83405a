#pragma once

#include "platform/status_item.h"

#include <array>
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

// A colour, each channel 0 to 1.
struct Rgb {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;

    bool operator==(const Rgb&) const = default;
};

// The relative luminance of a colour and the contrast ratio of two, as the accessibility
// guidelines define them: 1 (none) to 21 (black on white).
double relative_luminance(Rgb colour);
double contrast_ratio(Rgb one, Rgb other);

// The colours a reading is drawn in: light digits (and the bar under them) on a dark plate of
// their own, which the icon fills. No tray host tells its items the panel's colour, so the
// digits are read against the plate, whatever lies around it.
struct TrayColours {
    Rgb plate;
    Rgb ink;

    bool operator==(const TrayColours&) const = default;
};

// The contrast a reading's digits keep against their plate: what the accessibility guidelines
// ask of text, and the least they ask of anything shown, for a cached reading that is dimmed
// on purpose.
inline constexpr double kLiveDigitContrast = 4.5;
inline constexpr double kDimmedDigitContrast = 3.0;

// Whether XDG_CURRENT_DESKTOP (`current_desktop`, names joined by ":") names `name`.
bool is_desktop(std::string_view current_desktop, std::string_view name);

// The colours for the theme's text colour, the colour its panels' icons take, where digits
// drawn in `ink` keep kLiveDigitContrast to the plate and kDimmedDigitContrast when they keep
// only `dimmed_share` of their colour. A text colour nearer black is the plate, under white
// digits; one nearer white makes the digits, on a near-black plate. A text colour between
// them (a mid grey) gives neither contrast: the plate is then darkened, or the digits
// lightened, as little as it takes. GNOME Shell draws its top bar dark whatever the
// application theme, so its readings are light digits on the near-black plate.
// `current_desktop` is XDG_CURRENT_DESKTOP, a list joined by ":".
TrayColours tray_colours(Rgb theme_foreground, std::string_view current_desktop,
                         double dimmed_share);

// The icon sizes sent to hosts, in pixels: each host picks the one nearest its slot.
inline constexpr std::array<int, 7> kTrayIconSizes = {16, 22, 24, 32, 44, 48, 64};

// Draws the status item's icons with cairo and pango. Tray hosts show our pixels as they are,
// on panels that come light or dark.
class TrayRenderer {
public:
    explicit TrayRenderer(RgbaImage app_icon);

    bool has_app_icon() const { return !app_icon_.empty(); }
    // The square icon of `size` pixels: the badge's reading as large as it fits on its plate
    // (three digits as tall as two), a bar of the allowance left under a percentage, in the
    // tray colours; the application icon for an empty badge. A text wider than three digits
    // is narrowed, then set smaller, but its digits stay at least half as tall as the icon,
    // which hosts scale down to slots of 16 pixels: where all of it cannot, the icon shows the
    // longest part that can. A part that leaves out no more than the words or the currency's
    // sign before the number, a fraction and the words after it ("$12" of "$12.34", "12" of
    // "USD 12.50", "123" of "€123.45") is taken first and stands as it is; one that cuts into
    // a whole number ends in "…", so that "$1…" of "$1,234.56" is not read as a dollar. The
    // label and the tooltip carry the whole text.
    CairoSurface render_badge(const TrayBadge& badge, int size) const;

    void set_colours(TrayColours colours) { colours_ = colours; }

    // The pixmap form of a rendered surface.
    static SniPixmap to_sni_pixmap(cairo_surface_t* surface);

private:
    RgbaImage app_icon_;
    // White digits on a dark grey plate until the theme is known.
    TrayColours colours_{{0.18, 0.20, 0.21}, {1.0, 1.0, 1.0}};
};

} // namespace tessaline::platform::linux_desktop
