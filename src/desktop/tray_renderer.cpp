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
// The shortest digits a text is drawn in, outline included, as a fraction of the icon's side:
// 9 pixels at 16. Hosts scale our largest icon down into their slot, which is as small as 16
// pixels (waybar's).
constexpr double kLegibleDigits = 9.0 / 16.0;
// What ends a leading part that cuts into a whole number.
constexpr std::string_view kCutMark = "\u2026";
// The width of the outline that thickens the digits, in pixels at 22.
constexpr double kThickening = 0.6;
// The bar's empty part, as a share of the digits' colour.
constexpr double kTrackAlpha = 0.35;

// `from` moved `toward` (0 to 1) the way to `to`, channel by channel, as cairo composes a
// colour laid over another with that alpha.
Rgb mix(Rgb from, Rgb to, double toward) {
    auto channel = [toward](double a, double b) { return a + (b - a) * toward; };
    return {channel(from.red, to.red), channel(from.green, to.green), channel(from.blue, to.blue)};
}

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

// Whether leaving out `tail`, the end of a text, cuts into a whole number: it holds a digit
// other than those of a fraction at its start. A separator followed by three digits may group
// thousands ("1,234"), so only other lengths count as a fraction. `tail` is valid UTF-8.
bool cuts_whole_number(std::string_view tail) {
    const char* at = tail.data();
    const char* end = tail.data() + tail.size();
    auto skip_digits = [end](const char* from, int& count) {
        for (; from < end && g_unichar_isdigit(g_utf8_get_char(from));
             from = g_utf8_next_char(from)) {
            ++count;
        }
        return from;
    };
    if (at < end) {
        const gunichar first = g_utf8_get_char(at);
        int digits = 0;
        const char* after = skip_digits(g_utf8_next_char(at), digits);
        const bool separator = first == '.' || first == ',' || first == 0x066B;
        if (separator && digits > 0 && digits != 3) {
            at = after;
        }
    }
    for (; at < end; at = g_utf8_next_char(at)) {
        if (g_unichar_isdigit(g_utf8_get_char(at))) {
            return true;
        }
    }
    return false;
}

// Whether `c` may end a leading part only to be dropped: a space or a punctuation mark.
bool is_separator(gunichar c) {
    switch (g_unichar_type(c)) {
    case G_UNICODE_CONNECT_PUNCTUATION:
    case G_UNICODE_DASH_PUNCTUATION:
    case G_UNICODE_OPEN_PUNCTUATION:
    case G_UNICODE_INITIAL_PUNCTUATION:
    case G_UNICODE_OTHER_PUNCTUATION:
        return true;
    default:
        return g_unichar_isspace(c);
    }
}

// `part` without the spaces and punctuation marks at its end.
std::string_view without_separators(std::string_view part) {
    while (!part.empty()) {
        const char* last = g_utf8_find_prev_char(part.data(), part.data() + part.size());
        if (last == nullptr || !is_separator(g_utf8_get_char(last))) {
            break;
        }
        part = part.substr(0, static_cast<std::size_t>(last - part.data()));
    }
    return part;
}

// Where the number of `text` starts when words or a currency's sign stand before it ("12.50" of
// "USD 12.50", "123.45" of "€123.45"): after the last space before its first digit and the
// currency signs that follow that space or start the text; 0 when nothing stands before it, and
// a sign such as the minus of "-$12" keeps the rest with it; npos without a digit.
std::size_t number_start(std::string_view text) {
    std::size_t start = 0;
    for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at)) {
        const gunichar c = g_utf8_get_char(at);
        if (g_unichar_isdigit(c)) {
            return start;
        }
        const auto next = static_cast<std::size_t>(g_utf8_next_char(at) - text.data());
        if (g_unichar_isspace(c) || (g_unichar_type(c) == G_UNICODE_CURRENCY_SYMBOL &&
                                     static_cast<std::size_t>(at - text.data()) == start)) {
            start = next;
        }
    }
    return std::string_view::npos;
}

// Whether ending `text` at byte `end` splits a word or a number: letters or digits on both
// sides.
bool splits_word(std::string_view text, std::size_t end) {
    if (end == 0 || end >= text.size()) {
        return false;
    }
    const char* before = g_utf8_find_prev_char(text.data(), text.data() + end);
    return before != nullptr && g_unichar_isalnum(g_utf8_get_char(before)) &&
           g_unichar_isalnum(g_utf8_get_char(text.data() + end));
}

// Sets texts in the badge's font at a large size and fits them into the box of the digits:
// as tall as three digits squeezed to the narrowest can be, narrowed to fit, and set smaller
// where narrowing is not enough.
class Typesetter {
public:
    // How a text fits: its ink box at the large size, and the scales that fit it.
    struct Fit {
        double ink_x = 0.0;
        double ink_y = 0.0;
        double ink_width = 1.0;
        double ink_height = 1.0;
        double scale_x = 1.0;
        double scale_y = 1.0;
    };

    // `legible` is the least height of the digits, in pixels.
    Typesetter(cairo_t* cr, double box_width, double box_height, double legible)
        : layout_(pango_cairo_create_layout(cr)), box_width_(box_width), box_height_(box_height),
          legible_(legible) {
        PangoFontDescription* font = pango_font_description_from_string("Sans Bold");
        pango_font_description_set_absolute_size(font, 100.0 * PANGO_SCALE);
        pango_layout_set_font_description(layout_.get(), font);
        pango_font_description_free(font);
        const Fit digits = ink_of("000");
        digits_height_ = digits.ink_height;
        digit_height_ =
            std::min(box_height_, box_width_ / (digits.ink_width / digits.ink_height * kNarrowest));
    }

    // The layout, holding the text last fitted.
    PangoLayout* layout() const { return layout_.get(); }

    Fit fit(std::string_view text) {
        Fit fit = ink_of(text);
        fit.scale_y = std::min(digit_height_ / digits_height_, box_height_ / fit.ink_height);
        fit.scale_x = std::min(fit.scale_y, box_width_ / fit.ink_width);
        if (fit.scale_x < kNarrowest * fit.scale_y) {
            fit.scale_y = fit.scale_x / kNarrowest;
        }
        return fit;
    }

    // `text`, or the longest part of it whose digits stay legible.
    std::string shown(std::string_view text) {
        // Text that is not UTF-8 is not taken apart: pango shows what it can of it.
        if (legible(fit(text)) ||
            !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
            return std::string(text);
        }
        // Where a part may end: between characters as a reader sees them.
        pango_layout_set_text(layout_.get(), text.data(), static_cast<int>(text.size()));
        int count = 0;
        const PangoLogAttr* attributes = pango_layout_get_log_attrs_readonly(layout_.get(), &count);
        std::vector<std::size_t> ends;
        const char* at = text.data();
        for (int index = 1; index < count && at < text.data() + text.size(); ++index) {
            at = g_utf8_next_char(at);
            if (attributes[index].is_cursor_position) {
                ends.push_back(static_cast<std::size_t>(at - text.data()));
            }
        }
        // A part that leaves out only words before the number (a currency's code or sign), a
        // fraction and words after it is taken before any that needs the mark, however much
        // shorter.
        const std::size_t number = number_start(text);
        const std::pair<std::size_t, bool> passes[] = {
            {0, false}, {number, false}, {number, true}, {0, true}};
        for (const auto& [start, marked] : passes) {
            if (start == std::string_view::npos) {
                continue;
            }
            for (auto end = ends.rbegin(); end != ends.rend() && *end > start; ++end) {
                const std::string_view part = without_separators(text.substr(start, *end - start));
                if (part.empty()) {
                    continue;
                }
                const std::size_t part_end = start + part.size();
                const bool cut =
                    cuts_whole_number(text.substr(part_end)) || splits_word(text, part_end);
                if (cut != marked) {
                    continue;
                }
                std::string candidate(part);
                if (cut) {
                    candidate += kCutMark;
                }
                if (legible(fit(candidate))) {
                    return candidate;
                }
            }
        }
        // Not even one character and the mark: the first character alone, as it fits.
        return std::string(text.substr(0, ends.empty() ? text.size() : ends.front()));
    }

private:
    bool legible(const Fit& fit) const {
        constexpr double kRounding = 1e-9;
        return fit.scale_y * digits_height_ >= legible_ - kRounding;
    }

    Fit ink_of(std::string_view text) {
        pango_layout_set_text(layout_.get(), text.data(), static_cast<int>(text.size()));
        PangoRectangle ink;
        pango_layout_get_extents(layout_.get(), &ink, nullptr);
        Fit fit;
        fit.ink_x = static_cast<double>(ink.x) / PANGO_SCALE;
        fit.ink_y = static_cast<double>(ink.y) / PANGO_SCALE;
        fit.ink_width = std::max(1.0, static_cast<double>(ink.width) / PANGO_SCALE);
        fit.ink_height = std::max(1.0, static_cast<double>(ink.height) / PANGO_SCALE);
        return fit;
    }

    Layout layout_;
    double box_width_;
    double box_height_;
    double legible_;
    // The height of digits at the large size, and the tallest they are shown.
    double digits_height_ = 1.0;
    double digit_height_ = 1.0;
};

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

TrayColours tray_colours(Rgb theme_foreground, std::string_view current_desktop,
                         double dimmed_share) {
    constexpr Rgb kWhite{1.0, 1.0, 1.0};
    constexpr Rgb kBlack{0.0, 0.0, 0.0};
    constexpr Rgb kDarkPlate{0.12, 0.12, 0.12};
    constexpr Rgb kLightText{0.96, 0.96, 0.96};
    if (is_desktop(current_desktop, "GNOME")) {
        return {kDarkPlate, kLightText};
    }
    // The edges of small digits blend into the plate: the colours keep room above the bounds
    // so that the digits as drawn, edges and all, still reach them.
    constexpr double kRoom = 1.25;
    auto legible = [dimmed_share](const TrayColours& colours) {
        const Rgb dimmed = mix(colours.plate, colours.ink, dimmed_share);
        return contrast_ratio(colours.ink, colours.plate) >= kLiveDigitContrast * kRoom &&
               contrast_ratio(dimmed, colours.plate) >= kDimmedDigitContrast * kRoom;
    };
    const bool text_is_plate =
        contrast_ratio(theme_foreground, kWhite) >= contrast_ratio(theme_foreground, kBlack);
    constexpr int kSteps = 64;
    TrayColours colours;
    for (int step = 0; step <= kSteps; ++step) {
        const double toward = static_cast<double>(step) / kSteps;
        colours = text_is_plate ? TrayColours{mix(theme_foreground, kBlack, toward), kWhite}
                                : TrayColours{kDarkPlate, mix(theme_foreground, kWhite, toward)};
        if (legible(colours)) {
            break;
        }
    }
    return colours;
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

    // The text's outline, set at a large size, then scaled into the box; the line that thickens
    // it adds its width to the digits' height.
    Typesetter typesetter(cr, box_width, box_height, kLegibleDigits * side - kThickening * unit);
    const Typesetter::Fit fit = typesetter.fit(typesetter.shown(badge.text));
    cairo_save(cr);
    cairo_translate(
        cr, side_room + (box_width - fit.ink_width * fit.scale_x) / 2.0 - fit.ink_x * fit.scale_x,
        box_top + (box_height - fit.ink_height * fit.scale_y) / 2.0 - fit.ink_y * fit.scale_y);
    cairo_scale(cr, fit.scale_x, fit.scale_y);
    pango_cairo_layout_path(cr, typesetter.layout());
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
