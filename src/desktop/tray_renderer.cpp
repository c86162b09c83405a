#include "desktop/tray_renderer.h"

#include "shell/tray_summary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <pango/pangocairo.h>

namespace tessaline::platform::linux_desktop {
namespace {

constexpr double kForeground = 0.96; // light grey, nearly white
constexpr double kOutlineAlpha = 0.9;

struct CairoDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Cairo = std::unique_ptr<cairo_t, CairoDeleter>;

struct LayoutDeleter {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using Layout = std::unique_ptr<PangoLayout, LayoutDeleter>;

// The same font options for measuring and drawing, so that the layout's sizes hold at every
// scale: no metric hinting.
Layout tray_layout(cairo_t* cr, std::string_view text) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    Layout layout(pango_cairo_create_layout(cr));
    pango_cairo_context_set_font_options(pango_layout_get_context(layout.get()), options);
    pango_layout_context_changed(layout.get());
    cairo_font_options_destroy(options);
    PangoFontDescription* font = pango_font_description_from_string("Sans");
    pango_font_description_set_absolute_size(font, shell::kTrayFontSize * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), font);
    pango_font_description_free(font);
    pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
    return layout;
}

// ---- The marks: simple shapes of our own, drawn as coverage ----

void claude_mark(cairo_t* cr) {
    // A twelve-ray burst.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 0.11);
    for (int ray = 0; ray < 12; ++ray) {
        const double angle = ray * std::numbers::pi / 6.0;
        const double length = ray % 2 == 0 ? 0.42 : 0.32;
        cairo_move_to(cr, 0.5, 0.5);
        cairo_line_to(cr, 0.5 + length * std::cos(angle), 0.5 + length * std::sin(angle));
    }
    cairo_stroke(cr);
}

void codex_mark(cairo_t* cr) {
    // A ring holding a prompt: ">_".
    cairo_set_line_width(cr, 0.09);
    cairo_arc(cr, 0.5, 0.5, 0.42, 0.0, 2.0 * std::numbers::pi);
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, 0.30, 0.34);
    cairo_line_to(cr, 0.45, 0.50);
    cairo_line_to(cr, 0.30, 0.66);
    cairo_move_to(cr, 0.52, 0.66);
    cairo_line_to(cr, 0.70, 0.66);
    cairo_stroke(cr);
}

void cursor_mark(cairo_t* cr) {
    // A cube seen from a corner.
    const double top = 0.06;
    const double bottom = 0.94;
    const double left = 0.12;
    const double right = 0.88;
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 0.09);
    cairo_move_to(cr, 0.5, top);
    cairo_line_to(cr, right, 0.28);
    cairo_line_to(cr, right, 0.72);
    cairo_line_to(cr, 0.5, bottom);
    cairo_line_to(cr, left, 0.72);
    cairo_line_to(cr, left, 0.28);
    cairo_close_path(cr);
    cairo_move_to(cr, left, 0.28);
    cairo_line_to(cr, 0.5, 0.5);
    cairo_line_to(cr, right, 0.28);
    cairo_move_to(cr, 0.5, 0.5);
    cairo_line_to(cr, 0.5, bottom);
    cairo_stroke(cr);
}

void opencode_mark(cairo_t* cr) {
    // A window frame with a filled lower half, inside a transparent border of one twelfth.
    const double inset = 1.0 / 12.0;
    cairo_set_line_width(cr, 0.08);
    cairo_rectangle(cr, inset + 0.04, inset + 0.04, 1.0 - 2.0 * inset - 0.08,
                    1.0 - 2.0 * inset - 0.08);
    cairo_stroke(cr);
    cairo_rectangle(cr, inset + 0.16, 0.5, 1.0 - 2.0 * inset - 0.32, 0.26);
    cairo_fill(cr);
}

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

// Paints `mask` (already placed by the current matrix) in the foreground colour with a thin
// dark outline around it. The two are composed first and faded together, so that a faint
// (cached) reading is faint as a whole rather than a faint glyph on a strong outline.
void paint_light_with_outline(cairo_t* cr, cairo_pattern_t* mask, double alpha, double outline) {
    static constexpr std::array<std::pair<double, double>, 8> kAround = {
        {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-0.7, -0.7}, {0.7, -0.7}, {-0.7, 0.7}, {0.7, 0.7}}};
    cairo_matrix_t placed;
    cairo_pattern_get_matrix(mask, &placed);
    cairo_push_group(cr);
    for (const auto& [dx, dy] : kAround) {
        cairo_matrix_t shifted;
        cairo_matrix_t shift;
        cairo_matrix_init_translate(&shift, -dx * outline, -dy * outline);
        cairo_matrix_multiply(&shifted, &shift, &placed);
        cairo_pattern_set_matrix(mask, &shifted);
        cairo_set_source_rgba(cr, 0, 0, 0, kOutlineAlpha / 3.0);
        cairo_mask(cr, mask);
    }
    cairo_pattern_set_matrix(mask, &placed);
    // The glyph replaces the outline beneath it instead of blending with it.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, kForeground, kForeground, kForeground, 1.0);
    cairo_mask(cr, mask);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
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

CairoSurface draw_tray_mark(std::string_view provider) {
    const shell::TrayMark* mark = shell::find_tray_mark(provider);
    if (mark == nullptr) {
        return nullptr;
    }
    CairoSurface surface(
        cairo_image_surface_create(CAIRO_FORMAT_A8, mark->pixel_width, mark->pixel_height));
    Cairo cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), mark->pixel_width, mark->pixel_height);
    cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
    if (provider == "claude") {
        claude_mark(cr.get());
    } else if (provider == "codex") {
        codex_mark(cr.get());
    } else if (provider == "cursor") {
        cursor_mark(cr.get());
    } else {
        opencode_mark(cr.get());
    }
    cairo_surface_flush(surface.get());
    return surface;
}

TrayRenderer::TrayRenderer(RgbaImage app_icon) : app_icon_(std::move(app_icon)) {
    if (app_icon_.rgba.size() != static_cast<std::size_t>(app_icon_.width) *
                                     static_cast<std::size_t>(std::max(app_icon_.height, 0)) * 4) {
        app_icon_ = {};
    }
}

TextExtent TrayRenderer::measure_text(std::string_view text) const {
    CairoSurface scratch(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    Cairo cr(cairo_create(scratch.get()));
    Layout layout = tray_layout(cr.get(), text);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    return {static_cast<double>(logical.width) / PANGO_SCALE,
            static_cast<double>(logical.height) / PANGO_SCALE};
}

CairoSurface TrayRenderer::render(const TrayDrawing& drawing, double scale) const {
    const int width = std::max(1, static_cast<int>(std::ceil(drawing.width * scale)));
    const int height = std::max(1, static_cast<int>(std::ceil(drawing.height * scale)));
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    Cairo owned(cairo_create(surface.get()));
    cairo_t* cr = owned.get();
    cairo_scale(cr, scale, scale);
    const double outline = 1.0 / std::max(scale, 1.0);
    for (const auto& element : drawing.elements) {
        // The layout puts the origin at the bottom left; cairo's is at the top left.
        const double top = drawing.height - element.y - element.height;
        switch (element.kind) {
        case TrayElement::Kind::AppIcon: {
            if (app_icon_.empty()) {
                break;
            }
            CairoSurface icon = surface_from_rgba(app_icon_);
            cairo_save(cr);
            cairo_translate(cr, element.x, top);
            cairo_scale(cr, element.width / app_icon_.width, element.height / app_icon_.height);
            cairo_set_source_surface(cr, icon.get(), 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
            cairo_paint_with_alpha(cr, element.alpha);
            cairo_restore(cr);
            break;
        }
        case TrayElement::Kind::Mark: {
            CairoSurface mark = draw_tray_mark(element.content);
            if (!mark) {
                break;
            }
            const double pixels_w = cairo_image_surface_get_width(mark.get());
            const double pixels_h = cairo_image_surface_get_height(mark.get());
            cairo_pattern_t* mask = cairo_pattern_create_for_surface(mark.get());
            cairo_pattern_set_filter(mask, CAIRO_FILTER_GOOD);
            cairo_matrix_t placed;
            cairo_matrix_init_scale(&placed, pixels_w / element.width, pixels_h / element.height);
            cairo_matrix_translate(&placed, -element.x, -top);
            cairo_pattern_set_matrix(mask, &placed);
            paint_light_with_outline(cr, mask, element.alpha, outline);
            cairo_pattern_destroy(mask);
            break;
        }
        case TrayElement::Kind::Text: {
            // Render the text as coverage first, so that it gets the same outline as a mark.
            CairoSurface coverage(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
            Cairo text_cr(cairo_create(coverage.get()));
            cairo_scale(text_cr.get(), scale, scale);
            cairo_move_to(text_cr.get(), element.x, top);
            Layout text_layout = tray_layout(text_cr.get(), element.content);
            pango_cairo_show_layout(text_cr.get(), text_layout.get());
            cairo_surface_flush(coverage.get());
            cairo_pattern_t* mask = cairo_pattern_create_for_surface(coverage.get());
            cairo_matrix_t placed;
            cairo_matrix_init_scale(&placed, scale, scale);
            cairo_pattern_set_matrix(mask, &placed);
            paint_light_with_outline(cr, mask, element.alpha, outline);
            cairo_pattern_destroy(mask);
            break;
        }
        }
    }
    cairo_surface_flush(surface.get());
    return surface;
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
    Layout layout = tray_layout(cr, badge.text);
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
