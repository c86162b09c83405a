#include "desktop/tray_renderer.h"

#include <algorithm>
#include <cmath>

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

// The halo's strength: enough to lift the text off a panel of the wrong lightness, faint enough
// to be no frame on the right one.
constexpr double kHaloAlpha = 0.7;
// Bounds of the bar under a percentage, as fractions of the icon's side.
constexpr double kBarHeight = 0.14;
constexpr double kBarGap = 0.06;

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
    constexpr Rgb kBlack{0.0, 0.0, 0.0};
    constexpr Rgb kWhite{1.0, 1.0, 1.0};
    constexpr Rgb kLightText{0.96, 0.96, 0.96};
    if (is_desktop(current_desktop, "GNOME")) {
        return {kLightText, kBlack};
    }
    const bool light_text = relative_luminance(theme_foreground) > 0.5;
    return {theme_foreground, light_text ? kBlack : kWhite};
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

    // The halo needs a pixel of room on each side at the usual 22 pixels, more on larger icons.
    const double halo = std::max(1.0, side / 22.0);
    const double bar = badge.remaining ? std::max(2.0, std::round(side * kBarHeight)) : 0.0;
    const double gap = badge.remaining ? std::max(1.0, std::round(side * kBarGap)) : 0.0;
    const double box_width = side - 2.0 * halo;
    const double box_height = side - 2.0 * halo - bar - gap;

    // The text's outline, set at a large size and scaled so that its ink fills the box.
    Layout layout(pango_cairo_create_layout(cr));
    pango_layout_set_text(layout.get(), badge.text.data(), static_cast<int>(badge.text.size()));
    PangoFontDescription* font = pango_font_description_from_string("Sans Bold");
    pango_font_description_set_absolute_size(font, 100.0 * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), font);
    pango_font_description_free(font);
    PangoRectangle ink;
    pango_layout_get_extents(layout.get(), &ink, nullptr);
    const double ink_x = static_cast<double>(ink.x) / PANGO_SCALE;
    const double ink_y = static_cast<double>(ink.y) / PANGO_SCALE;
    const double ink_width = std::max(1.0, static_cast<double>(ink.width) / PANGO_SCALE);
    const double ink_height = std::max(1.0, static_cast<double>(ink.height) / PANGO_SCALE);
    const double scale = std::min(box_width / ink_width, box_height / ink_height);
    cairo_save(cr);
    cairo_translate(cr, halo + (box_width - ink_width * scale) / 2.0 - ink_x * scale,
                    halo + (box_height - ink_height * scale) / 2.0 - ink_y * scale);
    cairo_scale(cr, scale, scale);
    pango_cairo_layout_path(cr, layout.get());
    cairo_restore(cr);
    cairo_path_t* text = cairo_copy_path(cr);
    cairo_new_path(cr);

    // Text and bar are composed first and faded together, so that a cached reading is faint
    // as a whole.
    cairo_push_group(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 2.0 * halo);
    cairo_append_path(cr, text);
    set_source(cr, colours_.halo, kHaloAlpha);
    cairo_stroke(cr);
    if (badge.remaining) {
        const double top = side - halo - bar;
        cairo_rectangle(cr, 0, top - halo, side, bar + 2.0 * halo);
        cairo_fill(cr);
        set_source(cr, colours_.foreground, 0.35);
        cairo_rectangle(cr, halo, top, box_width, bar);
        cairo_fill(cr);
        set_source(cr, colours_.foreground, 1.0);
        cairo_rectangle(cr, halo, top, box_width * std::clamp(*badge.remaining, 0.0, 1.0), bar);
        cairo_fill(cr);
    }
    set_source(cr, colours_.foreground, 1.0);
    cairo_append_path(cr, text);
    cairo_fill(cr);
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
