#include "desktop/tray_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <pango/pangocairo.h>

namespace tessaline::platform::linux_desktop {
namespace {

struct CairoDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Cairo = std::unique_ptr<cairo_t, CairoDeleter>;

struct LayoutDeleter {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using Layout = std::unique_ptr<PangoLayout, LayoutDeleter>;

CairoSurface surface_from_rgba(const RgbaImage& image) {
    CairoSurface surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height));
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int row = 0; row < image.height; ++row) {
        auto* line = reinterpret_cast<std::uint32_t*>(data + row * stride);
        for (int column = 0; column < image.width; ++column) {
            const auto* p = &image.rgba[(static_cast<std::size_t>(row) * image.width + column) * 4];
            const std::uint32_t a = p[3];
            auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            line[column] = (a << 24) | (premultiply(p[0]) << 16) | (premultiply(p[1]) << 8) |
                           premultiply(p[2]);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

// The plate's proportions, as fractions of the icon's side at the usual 22 pixels: its rounded
// corners; the room around the digits, beside and above them; the bar under a percentage and
// the gap above it.
constexpr double kCorner = 3.0 / 22.0;
constexpr double kSideRoom = 1.0 / 22.0;
constexpr double kTopRoom = 2.0 / 22.0;
constexpr double kBarHeight = 3.0 / 22.0;
constexpr double kBarGap = 2.0 / 22.0;
// How narrow text may be squeezed before it is set smaller: three digits then stand as tall as
// two.
constexpr double kNarrowest = 0.6;
// The width of the outline that thickens the digits, in pixels at 22.
constexpr double kThickening = 0.6;
// The bar's empty part, as a share of the digits' colour.
constexpr double kTrackAlpha = 0.35;

void set_source(cairo_t* cr, Rgb colour, double alpha) {
    cairo_set_source_rgba(cr, colour.red, colour.green, colour.blue, alpha);
}

// Paints the application icon over the whole of the current surface of `side` pixels.
void paint_app_icon(cairo_t* cr, const RgbaImage& icon, double side) {
    CairoSurface pixels = surface_from_rgba(icon);
    cairo_save(cr);
    cairo_scale(cr, side / icon.width, side / icon.height);
    cairo_set_source_surface(cr, pixels.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_paint(cr);
    cairo_restore(cr);
}

} // namespace

double relative_luminance(Rgb colour) {
    auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) +
           0.0722 * linear(colour.blue);
}

double contrast_ratio(Rgb one, Rgb other) {
    const double a = relative_luminance(one);
    const double b = relative_luminance(other);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

bool is_desktop(std::string_view current_desktop, std::string_view name) {
    for (std::size_t start = 0; start <= current_desktop.size();) {
        const std::size_t end = std::min(current_desktop.find(':', start), current_desktop.size());
        if (current_desktop.substr(start, end - start) == name) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

TrayColours tray_colours(Rgb theme_foreground, std::string_view current_desktop) {
    constexpr Rgb kWhite{1.0, 1.0, 1.0};
    constexpr Rgb kDarkPlate{0.12, 0.12, 0.12};
    constexpr Rgb kLightText{0.96, 0.96, 0.96};
    if (is_desktop(current_desktop, "GNOME")) {
        return {kDarkPlate, kLightText};
    }
    if (relative_luminance(theme_foreground) > 0.5) {
        return {kDarkPlate, theme_foreground};
    }
    return {theme_foreground, kWhite};
}

TrayRenderer::TrayRenderer(RgbaImage app_icon) : app_icon_(std::move(app_icon)) {
    if (app_icon_.rgba.size() != static_cast<std::size_t>(app_icon_.width) *
                                     static_cast<std::size_t>(std::max(app_icon_.height, 0)) * 4) {
        app_icon_ = {};
    }
}

CairoSurface TrayRenderer::render_badge(const TrayBadge& badge, int size) const {
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
    Cairo owned(cairo_create(surface.get()));
    cairo_t* cr = owned.get();
    const double side = size;
    if (badge.text.empty()) {
        if (!app_icon_.empty()) {
            paint_app_icon(cr, app_icon_, side);
        }
        cairo_surface_flush(surface.get());
        return surface;
    }

    // The plate: a rounded square that the digits are read against, whatever the panel's
    // colour.
    const double unit = side / 22.0;
    const double corner = std::round(kCorner * side);
    cairo_new_sub_path(cr);
    cairo_arc(cr, side - corner, corner, corner, -std::numbers::pi / 2, 0);
    cairo_arc(cr, side - corner, side - corner, corner, 0, std::numbers::pi / 2);
    cairo_arc(cr, corner, side - corner, corner, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, corner, corner, corner, std::numbers::pi, 3 * std::numbers::pi / 2);
    cairo_close_path(cr);
    set_source(cr, colours_.plate, 1.0);
    cairo_fill(cr);

    const double side_room = std::max(1.0, std::round(kSideRoom * side));
    const double top_room = std::max(1.0, std::round(kTopRoom * side));
    const double bar = badge.remaining ? std::max(2.0, std::round(kBarHeight * side)) : 0.0;
    const double gap = badge.remaining ? std::max(1.0, std::round(kBarGap * side)) : 0.0;
    const double box_width = side - 2.0 * side_room;
    const double box_top = top_room;
    const double box_height = side - 2.0 * top_room - bar - gap;

    // The text's outline, set at a large size, then scaled so that digits stand as tall as the
    // box allows for three of them squeezed to the narrowest.
    Layout layout(pango_cairo_create_layout(cr));
    PangoFontDescription* font = pango_font_description_from_string("Sans Bold");
    pango_font_description_set_absolute_size(font, 100.0 * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), font);
    pango_font_description_free(font);
    auto ink_of = [&layout](std::string_view text) {
        pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
        PangoRectangle ink;
        pango_layout_get_extents(layout.get(), &ink, nullptr);
        return ink;
    };
    const PangoRectangle digits = ink_of("000");
    const double digits_width = std::max(1.0, static_cast<double>(digits.width) / PANGO_SCALE);
    const double digits_height = std::max(1.0, static_cast<double>(digits.height) / PANGO_SCALE);
    const double digit_height =
        std::min(box_height, box_width / (digits_width / digits_height * kNarrowest));

    const PangoRectangle ink = ink_of(badge.text);
    const double ink_x = static_cast<double>(ink.x) / PANGO_SCALE;
    const double ink_y = static_cast<double>(ink.y) / PANGO_SCALE;
    const double ink_width = std::max(1.0, static_cast<double>(ink.width) / PANGO_SCALE);
    const double ink_height = std::max(1.0, static_cast<double>(ink.height) / PANGO_SCALE);
    double scale_y = std::min(digit_height / digits_height, box_height / ink_height);
    double scale_x = std::min(scale_y, box_width / ink_width);
    if (scale_x < kNarrowest * scale_y) {
        scale_y = scale_x / kNarrowest;
    }
    cairo_save(cr);
    cairo_translate(cr, side_room + (box_width - ink_width * scale_x) / 2.0 - ink_x * scale_x,
                    box_top + (box_height - ink_height * scale_y) / 2.0 - ink_y * scale_y);
    cairo_scale(cr, scale_x, scale_y);
    pango_cairo_layout_path(cr, layout.get());
    cairo_restore(cr);
    cairo_path_t* text = cairo_copy_path(cr);
    cairo_new_path(cr);

    // Digits and bar are composed first and laid on the plate together, so that a cached
    // reading is faint as a whole, yet stands out from its plate.
    cairo_push_group(cr);
    if (badge.remaining) {
        const double top = side - top_room - bar;
        set_source(cr, colours_.ink, kTrackAlpha);
        cairo_rectangle(cr, side_room, top, box_width, bar);
        cairo_fill(cr);
        set_source(cr, colours_.ink, 1.0);
        cairo_rectangle(cr, side_room, top, box_width * std::clamp(*badge.remaining, 0.0, 1.0),
                        bar);
        cairo_fill(cr);
    }
    // Squeezed digits have thin upright strokes: a thin outline of their own colour thickens them.
    set_source(cr, colours_.ink, 1.0);
    cairo_append_path(cr, text);
    cairo_fill_preserve(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, kThickening * unit);
    cairo_stroke(cr);
    cairo_path_destroy(text);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, badge.alpha);
    cairo_surface_flush(surface.get());
    return surface;
}

SniPixmap TrayRenderer::to_sni_pixmap(cairo_surface_t* surface) {
    SniPixmap pixmap;
    pixmap.width = cairo_image_surface_get_width(surface);
    pixmap.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    pixmap.argb.reserve(static_cast<std::size_t>(pixmap.width) * pixmap.height * 4);
    for (int row = 0; row < pixmap.height; ++row) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(data + row * stride);
        for (int column = 0; column < pixmap.width; ++column) {
            const std::uint32_t pixel = line[column];
            const std::uint32_t a = pixel >> 24;
            // Cairo keeps colour premultiplied by alpha; hosts expect it straight.
            auto straight = [a](std::uint32_t c) {
                return a == 0 ? 0u : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a);
            };
            pixmap.argb.push_back(static_cast<std::uint8_t>(a));
            pixmap.argb.push_back(static_cast<std::uint8_t>(straight((pixel >> 16) & 0xFF)));
            pixmap.argb.push_back(static_cast<std::uint8_t>(straight((pixel >> 8) & 0xFF)));
            pixmap.argb.push_back(static_cast<std::uint8_t>(straight(pixel & 0xFF)));
        }
    }
    return pixmap;
}

} // namespace tessaline::platform::linux_desktop
