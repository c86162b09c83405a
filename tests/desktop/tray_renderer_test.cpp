#include "desktop/tray_renderer.h"

#include "test_icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <gtest/gtest.h>

namespace tessaline::platform::linux_desktop {
namespace {

// The badges are drawn and measured here in one font, DejaVu Sans (fonts-dejavu-core, which
// fontconfig's own package brings), whatever "Sans" is on this machine: a desktop that brings
// Noto Sans makes it that, and which part of a long value fits, and where its pixels fall, are
// the font's. The machine's own rules (hinting, antialiasing) stay. Empty when it is in use, else
// why not; done once, before anything is drawn.
std::string use_dejavu_sans_only() {
    FcConfig* config = FcInitLoadConfig();
    if (config == nullptr) {
        return "fontconfig's configuration could not be read";
    }
    constexpr const char* kOnlyDejaVuSans = R"(<?xml version="1.0"?>
<fontconfig>
  <selectfont>
    <acceptfont>
      <pattern><patelt name="family"><string>DejaVu Sans</string></patelt></pattern>
    </acceptfont>
    <rejectfont><pattern></pattern></rejectfont>
  </selectfont>
</fontconfig>)";
    std::string error;
    if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kOnlyDejaVuSans),
                                       FcTrue) == FcFalse ||
        FcConfigBuildFonts(config) == FcFalse) {
        error = "fontconfig refused the test's font selection";
    } else if (const FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem);
               fonts == nullptr || fonts->nfont == 0) {
        error = "DejaVu Sans is not installed (Debian: fonts-dejavu-core)";
    } else {
        PangoFontMap* map = pango_cairo_font_map_new();
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
        pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(map));
        g_object_unref(map);
    }
    FcConfigDestroy(config);
    return error;
}

class TrayBadges : public ::testing::Test {
protected:
    void SetUp() override {
        static const std::string error = use_dejavu_sans_only();
        ASSERT_EQ(error, "");
    }
};

// How much of its colour a cached reading keeps.
constexpr double kCachedAlpha = 0.45;

// A badge as a host shows it on a panel of one colour: whole-byte RGB rows, as on a screen.
struct Shown {
    int size = 0;
    std::vector<std::array<std::uint8_t, 3>> pixels;

    const std::array<std::uint8_t, 3>& at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y * size + x)];
    }
};

Rgb rgb_of(const std::array<std::uint8_t, 3>& pixel) {
    return {pixel[0] / 255.0, pixel[1] / 255.0, pixel[2] / 255.0};
}

Rgb rgb_of(std::uint32_t hex) {
    return {(hex >> 16 & 0xFF) / 255.0, (hex >> 8 & 0xFF) / 255.0, (hex & 0xFF) / 255.0};
}

Shown lay_on_panel(const SniPixmap& pixmap, Rgb panel) {
    Shown shown{pixmap.width, {}};
    for (int i = 0; i < pixmap.width * pixmap.height; ++i) {
        const auto* p = &pixmap.argb[static_cast<std::size_t>(i) * 4];
        const double a = p[0] / 255.0;
        auto over = [a](std::uint8_t c, double under) {
            return static_cast<std::uint8_t>(std::lround((a * c / 255.0 + (1 - a) * under) * 255));
        };
        shown.pixels.push_back(
            {over(p[1], panel.red), over(p[2], panel.green), over(p[3], panel.blue)});
    }
    return shown;
}

// The digits as a reader sees them, measured the way the desktop tests measure a panel: what
// lies under them is the commonest colour of the icon (the panel, or a plate of the icon's
// own); glyph pixels are those that differ from it (contrast 1.5 or more) on the side most of
// them take, lighter or darker, outside the icon's corners (where a rounded plate shows the
// panel); rows of glyph pixels make runs, and the digits are the tallest run, which leaves out
// the allowance bar under them.
struct Digits {
    Rgb under;
    int top = 0;
    int height = 0;
    // The median contrast of the digits' glyph pixels against what lies under them.
    double contrast = 1.0;
    // The digits' strongest pixel.
    std::array<std::uint8_t, 3> ink{};
    // The runs of glyph rows, top to bottom, as [first, last].
    std::vector<std::pair<int, int>> runs;
};

Digits measure_digits(const Shown& shown) {
    Digits digits;
    std::map<std::array<std::uint8_t, 3>, int> counts;
    for (const auto& pixel : shown.pixels) {
        ++counts[pixel];
    }
    digits.under =
        rgb_of(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                   return a.second < b.second;
               })->first);
    const double under = relative_luminance(digits.under);
    const int corner = (shown.size * 3 + 21) / 22;
    auto differs = [&](int x, int y) {
        const bool in_corner =
            std::min(x, shown.size - 1 - x) < corner && std::min(y, shown.size - 1 - y) < corner;
        return !in_corner && contrast_ratio(rgb_of(shown.at(x, y)), digits.under) >= 1.5;
    };
    int lighter = 0;
    int darker = 0;
    for (int y = 0; y < shown.size; ++y) {
        for (int x = 0; x < shown.size; ++x) {
            if (differs(x, y)) {
                ++(relative_luminance(rgb_of(shown.at(x, y))) > under ? lighter : darker);
            }
        }
    }
    const bool light_glyphs = lighter > darker;
    auto glyph = [&](int x, int y) {
        return differs(x, y) &&
               (relative_luminance(rgb_of(shown.at(x, y))) > under) == light_glyphs;
    };
    for (int y = 0; y < shown.size; ++y) {
        bool any = false;
        for (int x = 0; x < shown.size; ++x) {
            any = any || glyph(x, y);
        }
        if (any && !digits.runs.empty() && digits.runs.back().second == y - 1) {
            digits.runs.back().second = y;
        } else if (any) {
            digits.runs.emplace_back(y, y);
        }
    }
    if (digits.runs.empty()) {
        return digits;
    }
    const auto tallest =
        std::max_element(digits.runs.begin(), digits.runs.end(), [](const auto& a, const auto& b) {
            return a.second - a.first < b.second - b.first;
        });
    digits.top = tallest->first;
    digits.height = tallest->second - tallest->first + 1;
    std::vector<double> contrasts;
    double strongest = 0.0;
    for (int y = tallest->first; y <= tallest->second; ++y) {
        for (int x = 0; x < shown.size; ++x) {
            if (glyph(x, y)) {
                const double ratio = contrast_ratio(rgb_of(shown.at(x, y)), digits.under);
                contrasts.push_back(ratio);
                if (ratio > strongest) {
                    strongest = ratio;
                    digits.ink = shown.at(x, y);
                }
            }
        }
    }
    std::nth_element(contrasts.begin(), contrasts.begin() + contrasts.size() / 2, contrasts.end());
    digits.contrast = contrasts[contrasts.size() / 2];
    return digits;
}

void keep_badge(const Shown& shown, const std::string& name) {
    const std::filesystem::path folder = TESSALINE_TEST_ARTIFACT_DIR;
    std::filesystem::create_directories(folder);
    CairoSurface picture(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, shown.size * 4, shown.size * 4));
    cairo_t* cr = cairo_create(picture.get());
    cairo_scale(cr, 4, 4);
    for (int y = 0; y < shown.size; ++y) {
        for (int x = 0; x < shown.size; ++x) {
            const Rgb colour = rgb_of(shown.at(x, y));
            cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
            cairo_rectangle(cr, x, y, 1, 1);
            cairo_fill(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_write_to_png(picture.get(), (folder / ("tray-badge-" + name + ".png")).c_str());
}

// The panels a reading meets, with the text colour of the application theme there: xfce4-panel
// on GTK's default theme, light and dark; a bar's tray on the blue of waybar's default style,
// and a plain dark bar, both with the light theme's dark text; Plasma's panel with its own
// theme's colours, light and dark; light themes whose text is grey (Arc's, Numix's).
struct Host {
    std::string name;
    Rgb panel;
    Rgb theme_text;
};

const std::vector<Host>& hosts() {
    static const std::vector<Host> all = {
        {"xfce-light", rgb_of(0xF6F5F4), rgb_of(0x2E3436)},
        {"xfce-dark", rgb_of(0x353535), rgb_of(0xEEEEEC)},
        {"waybar-default", rgb_of(0x2980B9), rgb_of(0x2E3436)},
        {"dark-bar", rgb_of(0x222222), rgb_of(0x2E3436)},
        {"plasma-breeze", rgb_of(0xEFF0F1), rgb_of(0x232629)},
        {"plasma-breeze-dark", rgb_of(0x31363B), rgb_of(0xEFF0F1)},
        {"arc-grey-text", rgb_of(0xF5F6F7), rgb_of(0x5C616C)},
        {"numix-grey-text", rgb_of(0xDEDEDE), rgb_of(0x555555)},
    };
    return all;
}

Digits shown_digits(const Host& host, const TrayBadge& badge, int size, const std::string& name) {
    TrayRenderer renderer{testing::test_app_icon()};
    renderer.set_colours(tray_colours(host.theme_text, "XFCE", kCachedAlpha));
    const SniPixmap pixmap = TrayRenderer::to_sni_pixmap(renderer.render_badge(badge, size).get());
    EXPECT_EQ(pixmap.width, size);
    EXPECT_EQ(pixmap.height, size);
    const Shown shown = lay_on_panel(pixmap, host.panel);
    keep_badge(shown, host.name + "-" + name);
    return measure_digits(shown);
}

TEST_F(TrayBadges, DigitsAreTallAndReadableOnAnyPanelCachedOrNot) {
    struct Reading {
        std::string name;
        TrayBadge badge;
        int size;
    };
    const std::vector<Reading> readings = {
        {"42-22", {"42", 0.42, 1.0}, 22},
        {"42-cached-22", {"42", 0.42, kCachedAlpha}, 22},
        {"100-22", {"100", 1.0, 1.0}, 22},
        {"100-cached-22", {"100", 1.0, kCachedAlpha}, 22},
        {"7-24", {"7", 0.07, 1.0}, 24},
        {"100-44", {"100", 1.0, 1.0}, 44},
        {"value-48", {"$3", std::nullopt, 1.0}, 48},
    };
    for (const auto& host : hosts()) {
        for (const auto& reading : readings) {
            SCOPED_TRACE(host.name + " " + reading.name);
            const Digits digits = shown_digits(host, reading.badge, reading.size, reading.name);
            // At least half the icon's height, three digits as tall as two; the contrast that
            // large text asks for, and 3 for a cached reading, which is dimmed on purpose.
            EXPECT_GE(digits.height, reading.size / 2);
            EXPECT_GE(digits.contrast, reading.badge.alpha < 1.0 ? 3.0 : 4.5);
        }
        SCOPED_TRACE(host.name);
        EXPECT_NEAR(shown_digits(host, {"100", 1.0, 1.0}, 22, "100-22").height,
                    shown_digits(host, {"42", 0.42, 1.0}, 22, "42-22").height, 1);
    }
}

TEST_F(TrayBadges, CachedDigitsKeepTheirShareOfTheirColour) {
    for (const auto& host : hosts()) {
        SCOPED_TRACE(host.name);
        const Digits live = shown_digits(host, {"42", 0.42, 1.0}, 22, "42-22");
        const Digits cached = shown_digits(host, {"42", 0.42, kCachedAlpha}, 22, "42-cached-22");
        const Rgb under = cached.under;
        const std::array<double, 3> beneath = {under.red, under.green, under.blue};
        for (std::size_t channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(
                cached.ink[channel],
                kCachedAlpha * live.ink[channel] + (1 - kCachedAlpha) * beneath[channel] * 255, 3);
        }
    }
}

// The bar under a percentage: how many pixels of its middle row carry the digits' colour.
int bar_length(const TrayBadge& badge, int size) {
    const Host& host = hosts().front();
    TrayRenderer renderer{testing::test_app_icon()};
    renderer.set_colours(tray_colours(host.theme_text, "XFCE", kCachedAlpha));
    const Shown shown = lay_on_panel(
        TrayRenderer::to_sni_pixmap(renderer.render_badge(badge, size).get()), host.panel);
    const Digits digits = measure_digits(shown);
    const auto bar = std::find_if(digits.runs.begin(), digits.runs.end(), [&](const auto& run) {
        return run.first > digits.top + digits.height;
    });
    if (bar == digits.runs.end()) {
        return 0;
    }
    const int row = (bar->first + bar->second) / 2;
    int length = 0;
    for (int x = 0; x < size; ++x) {
        const auto& pixel = shown.at(x, row);
        bool like_ink = true;
        for (std::size_t channel = 0; channel < 3; ++channel) {
            like_ink = like_ink && std::abs(pixel[channel] - digits.ink[channel]) <= 24;
        }
        length += like_ink ? 1 : 0;
    }
    return length;
}

TEST_F(TrayBadges, BarUnderAPercentageIsAsLongAsTheShareLeft) {
    for (int size : {22, 44}) {
        SCOPED_TRACE(size);
        const int full = bar_length({"100", 1.0, 1.0}, size);
        EXPECT_GE(full, size / 2);
        for (double left : {0.0, 0.25, 0.5, 0.9}) {
            SCOPED_TRACE(left);
            const std::string text = fmt::format("{}", std::lround(left * 100));
            EXPECT_NEAR(bar_length({text, left, 1.0}, size), left * full, 1.5);
        }
    }
}

TEST_F(TrayBadges, NoReadingIsTheApplicationIcon) {
    TrayRenderer renderer{testing::test_app_icon()};
    const SniPixmap icon = TrayRenderer::to_sni_pixmap(renderer.render_badge({}, 32).get());
    const std::size_t centre = static_cast<std::size_t>(16 * icon.width + 16) * 4;
    EXPECT_EQ(icon.argb[centre], 255);
    EXPECT_EQ(icon.argb[centre + 1], 0xF2);
}

// Every text colour a theme may have: each grey, and hues dark, middling and light.
std::vector<Rgb> theme_text_sweep() {
    std::vector<Rgb> colours;
    for (int grey = 0; grey <= 255; grey += 5) {
        colours.push_back({grey / 255.0, grey / 255.0, grey / 255.0});
    }
    for (int hue = 0; hue < 360; hue += 30) {
        for (double lightness : {0.25, 0.5, 0.75}) {
            // HSL at full saturation.
            const double chroma = (1 - std::abs(2 * lightness - 1));
            auto channel = [&](int offset) {
                const double k = std::fmod(offset + hue / 30.0, 12.0);
                return lightness - chroma / 2 * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
            };
            colours.push_back({channel(0), channel(8), channel(4)});
        }
    }
    return colours;
}

// Lays badges side by side, four times as large, into one picture kept for a reviewer.
class Sheet {
public:
    Sheet(int columns, int cell) : columns_(columns), cell_(cell) {}

    void add(const Shown& shown) { cells_.push_back(shown); }

    void keep(const std::string& name) const {
        const int rows = (static_cast<int>(cells_.size()) + columns_ - 1) / columns_;
        const int pitch = (cell_ + 2) * 4;
        CairoSurface picture(
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, columns_ * pitch, rows * pitch));
        cairo_t* cr = cairo_create(picture.get());
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        cairo_paint(cr);
        for (std::size_t index = 0; index < cells_.size(); ++index) {
            const Shown& shown = cells_[index];
            const int left = static_cast<int>(index) % columns_ * pitch + 4;
            const int top = static_cast<int>(index) / columns_ * pitch + 4;
            for (int y = 0; y < shown.size; ++y) {
                for (int x = 0; x < shown.size; ++x) {
                    const Rgb colour = rgb_of(shown.at(x, y));
                    cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
                    cairo_rectangle(cr, left + x * 4, top + y * 4, 4, 4);
                    cairo_fill(cr);
                }
            }
        }
        cairo_destroy(cr);
        const std::filesystem::path folder = TESSALINE_TEST_ARTIFACT_DIR;
        std::filesystem::create_directories(folder);
        cairo_surface_write_to_png(picture.get(), (folder / (name + ".png")).c_str());
    }

private:
    int columns_;
    int cell_;
    std::vector<Shown> cells_;
};

TEST_F(TrayBadges, DigitsKeepTheirContrastOnEveryThemeTextColour) {
    // The panel is a mid grey: the digits are read against the plate, which the measure finds.
    const Rgb panel{0.5, 0.5, 0.5};
    for (int size : {16, 22, 44}) {
        Sheet sheet(16, size);
        for (const Rgb& text : theme_text_sweep()) {
            TrayRenderer renderer{testing::test_app_icon()};
            renderer.set_colours(tray_colours(text, "XFCE", kCachedAlpha));
            for (const TrayBadge& badge :
                 {TrayBadge{"42", 0.42, 1.0}, TrayBadge{"42", 0.42, kCachedAlpha}}) {
                const Shown shown = lay_on_panel(
                    TrayRenderer::to_sni_pixmap(renderer.render_badge(badge, size).get()), panel);
                sheet.add(shown);
                const Digits digits = measure_digits(shown);
                const bool cached = badge.alpha < 1.0;
                SCOPED_TRACE(fmt::format("text colour #{:02x}{:02x}{:02x} at {} px, {}",
                                         std::lround(text.red * 255), std::lround(text.green * 255),
                                         std::lround(text.blue * 255), size,
                                         cached ? "cached" : "live"));
                EXPECT_GE(digits.contrast, cached ? 3.0 : 4.5);
                EXPECT_GE(digits.height, size / 2);
            }
        }
        sheet.keep(fmt::format("tray-badge-theme-sweep-{}", size));
    }
}

// The rows a text's glyphs take and how wide they run, as shown on a panel.
struct Ink {
    int width = 0;
    int height = 0;
};

Ink ink_of(const Shown& shown) {
    const Digits digits = measure_digits(shown);
    int left = shown.size;
    int right = -1;
    for (int y = digits.top; y < digits.top + digits.height; ++y) {
        for (int x = 0; x < shown.size; ++x) {
            if (contrast_ratio(rgb_of(shown.at(x, y)), digits.under) >= 1.5) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {right - left + 1, digits.height};
}

Shown shown_value(std::string_view text, int size) {
    TrayRenderer renderer{testing::test_app_icon()};
    renderer.set_colours(tray_colours(rgb_of(0x2E3436), "XFCE", kCachedAlpha));
    const Shown shown =
        lay_on_panel(TrayRenderer::to_sni_pixmap(
                         renderer.render_badge({std::string(text), std::nullopt, 1.0}, size).get()),
                     rgb_of(0xF6F5F4));
    keep_badge(shown, fmt::format("value-{}-{}", text, size));
    return shown;
}

TEST_F(TrayBadges, AnyValueKeepsDigitsOfNinePixelsWhereHostsScaleItToSixteen) {
    // Values as the page sends them (a currency's code, the number as the page's locale writes
    // it, a unit) and as other tools write them, with the part of each that the icon shows: all
    // of a short one; a cut fraction, unit, or leading code or sign goes unmarked, a cut into
    // the whole number is marked. Hosts scale the icon into their slot, so every size shows the
    // same part.
    const std::vector<std::pair<std::string_view, std::string_view>> values = {
        {"\u20ac123.45", "123"},
        {"$12.34", "$12"},
        {"USD 12.50", "12"},
        {"\u00a512345", "1\u2026"},
        {"12.345678", "12"},
        {"2.5", "2.5"},
        {"99 credits", "99"},
        {"12.34 credits", "12"},
        {"$1,234.56", "1\u2026"},
        {"$1,234", "1\u2026"},
        {"USD -1,234.56", "-1\u2026"},
        {"-$12.34", "-$\u2026"},
        {"EUR 123,45", "123"},
        {"123,45 \u20ac", "123"},
        {"R$ 12,50", "12"},
        {"EUR 1\u202f234,56", "1\u2026"},
        {"USD 1.234,56", "1\u2026"},
        {"JPY 12,345.00", "1\u2026"},
        {"USD \u200e-1,234.50", "\u200e-1\u2026"},
        {"1,234,567.891 tokens", "1\u2026"},
        {"99999", "9\u2026"},
        {"0000", "0\u2026"},
        {"USD 123456789012345678901234567890123456789012", "1\u2026"},
        {"\u2014", "\u2014"},
    };
    for (int size : {16, 22, 44}) {
        // Nine pixels of a 16-pixel slot, as the digits are measured on a panel.
        const int legible = size * 9 / 16;
        for (const auto& [whole, part] : values) {
            SCOPED_TRACE(fmt::format("{} at {} px", whole, size));
            const Shown shown = shown_value(whole, size);
            EXPECT_TRUE(shown.pixels == shown_value(part, size).pixels) << "expected " << part;
            if (whole != "\u2014") {
                EXPECT_GE(ink_of(shown).height, legible);
            }
        }
    }
}

TEST_F(TrayBadges, WideTextIsNarrowedNoFurtherThanSixTenths) {
    // The natural shape of the text, as the font has it.
    CairoSurface scratch(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    cairo_t* cr = cairo_create(scratch.get());
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans Bold");
    pango_font_description_set_absolute_size(font, 100.0 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    // Three glyphs as wide as digits fill the box at the narrowest; a wider text is set smaller
    // (and then cut, its digits being too short).
    for (std::string_view text : {"000", "$12", "777"}) {
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        PangoRectangle natural;
        pango_layout_get_extents(layout, &natural, nullptr);
        const double natural_shape = static_cast<double>(natural.width) / natural.height;
        for (int size : {44, 64}) {
            SCOPED_TRACE(fmt::format("{} at {}", text, size));
            const Ink ink = ink_of(shown_value(text, size));
            // The outline that thickens the glyphs widens them a little on every side.
            EXPECT_GE(static_cast<double>(ink.width) / ink.height / natural_shape, 0.55);
        }
    }
    g_object_unref(layout);
    cairo_destroy(cr);
}

TEST(TrayColoursOf, ThemeTextIsThePlateOrTheDigitsWhicheverIsDark) {
    const Rgb white{1, 1, 1};
    const Rgb dark_plate{0.12, 0.12, 0.12};
    const Rgb dark_text{0.18, 0.2, 0.21};
    const Rgb light_text{0.93, 0.93, 0.92};
    const Rgb gnome_text{0.96, 0.96, 0.96};
    struct Case {
        Rgb theme;
        std::string desktop;
        TrayColours colours;
    };
    const std::vector<Case> cases = {
        {dark_text, "XFCE", {dark_text, white}},
        {light_text, "KDE", {dark_plate, light_text}},
        {dark_text, "", {dark_text, white}},
        {dark_text, "ubuntu:GNOME", {dark_plate, gnome_text}},
        {dark_text, "GNOME", {dark_plate, gnome_text}},
        {dark_text, "GNOME-Flashback", {dark_text, white}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktop);
        EXPECT_EQ(tray_colours(c.theme, c.desktop, kCachedAlpha), c.colours);
    }
    EXPECT_DOUBLE_EQ(contrast_ratio(Rgb{0, 0, 0}, white), 21.0);
}

TEST(TrayPixmap, IsStraightAlphaArgbInNetworkOrder) {
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 1));
    auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface.get()));
    pixels[0] = 0x80402010; // half-covered, premultiplied
    pixels[1] = 0x00000000;
    cairo_surface_mark_dirty(surface.get());
    const SniPixmap pixmap = TrayRenderer::to_sni_pixmap(surface.get());
    EXPECT_EQ(pixmap.argb, (std::vector<std::uint8_t>{0x80, 0x80, 0x40, 0x20, 0, 0, 0, 0}));
}

} // namespace
} // namespace tessaline::platform::linux_desktop
