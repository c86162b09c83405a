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

} // namespace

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
