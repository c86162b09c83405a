#include "desktop/tray_renderer.h"

#include "test_icon.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace tessaline::platform::linux_desktop {
namespace {

std::uint8_t alpha_at(const SniPixmap& pixmap, int x, int y) {
    return pixmap.argb[static_cast<std::size_t>(y * pixmap.width + x) * 4];
}

// The strongest alpha within columns [from, to) of the pixmap.
std::uint8_t max_alpha(const SniPixmap& pixmap, int from, int to) {
    std::uint8_t most = 0;
    for (int x = std::max(from, 0); x < std::min(to, pixmap.width); ++x) {
        for (int y = 0; y < pixmap.height; ++y) {
            most = std::max(most, alpha_at(pixmap, x, y));
        }
    }
    return most;
}

// A badge laid on a panel of `background`, as the host shows it: the height of the box around
// the pixels that stand out from the panel (contrast 3 or more) and the strongest contrast.
struct OnPanel {
    int ink_height = 0;
    double strongest = 1.0;
};

OnPanel lay_on_panel(const SniPixmap& pixmap, Rgb background) {
    OnPanel seen;
    int top = pixmap.height;
    int bottom = -1;
    for (int y = 0; y < pixmap.height; ++y) {
        for (int x = 0; x < pixmap.width; ++x) {
            const auto* p = &pixmap.argb[static_cast<std::size_t>(y * pixmap.width + x) * 4];
            const double a = p[0] / 255.0;
            auto over = [a](std::uint8_t c, double under) {
                return a * c / 255.0 + (1 - a) * under;
            };
            const Rgb shown{over(p[1], background.red), over(p[2], background.green),
                            over(p[3], background.blue)};
            const double ratio = contrast_ratio(shown, background);
            seen.strongest = std::max(seen.strongest, ratio);
            if (ratio >= 3.0) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    seen.ink_height = bottom >= top ? bottom - top + 1 : 0;
    return seen;
}

void keep_badge(const SniPixmap& pixmap, Rgb background, const std::string& name) {
    const std::filesystem::path folder = TESSALINE_TEST_ARTIFACT_DIR;
    std::filesystem::create_directories(folder);
    CairoSurface picture(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixmap.width * 4, pixmap.height * 4));
    cairo_t* cr = cairo_create(picture.get());
    cairo_scale(cr, 4, 4);
    for (int y = 0; y < pixmap.height; ++y) {
        for (int x = 0; x < pixmap.width; ++x) {
            const auto* p = &pixmap.argb[static_cast<std::size_t>(y * pixmap.width + x) * 4];
            const double a = p[0] / 255.0;
            cairo_set_source_rgb(cr, a * p[1] / 255.0 + (1 - a) * background.red,
                                 a * p[2] / 255.0 + (1 - a) * background.green,
                                 a * p[3] / 255.0 + (1 - a) * background.blue);
            cairo_rectangle(cr, x, y, 1, 1);
            cairo_fill(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_write_to_png(picture.get(), (folder / ("tray-badge-" + name + ".png")).c_str());
}

TEST(TrayBadge, ReadingFillsTheSquareSlotAndStandsOutOnLightAndDarkPanels) {
    // Adwaita's text and window colours, light and dark.
    const Rgb light_panel{0xF6 / 255.0, 0xF5 / 255.0, 0xF4 / 255.0};
    const Rgb light_text{0x2E / 255.0, 0x34 / 255.0, 0x36 / 255.0};
    const Rgb dark_panel{0x35 / 255.0, 0x35 / 255.0, 0x35 / 255.0};
    const Rgb dark_text{0xEE / 255.0, 0xEE / 255.0, 0xEC / 255.0};
    struct Case {
        std::string name;
        TrayBadge badge;
        int size;
        Rgb text;
        Rgb panel;
        int min_ink_height;
    };
    const std::vector<Case> cases = {
        {"42-light-22", {"42", 0.42, 1.0}, 22, light_text, light_panel, 11},
        {"42-dark-22", {"42", 0.42, 1.0}, 22, dark_text, dark_panel, 11},
        {"100-light-24", {"100", 1.0, 1.0}, 24, light_text, light_panel, 8},
        {"value-dark-48", {"$3", std::nullopt, 1.0}, 48, dark_text, dark_panel, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrayRenderer renderer{testing::test_app_icon()};
        renderer.set_colours(tray_colours(c.text, "XFCE"));
        const SniPixmap pixmap =
            TrayRenderer::to_sni_pixmap(renderer.render_badge(c.badge, c.size).get());
        ASSERT_EQ(pixmap.width, c.size);
        ASSERT_EQ(pixmap.height, c.size);
        keep_badge(pixmap, c.panel, c.name);
        const OnPanel seen = lay_on_panel(pixmap, c.panel);
        EXPECT_GE(seen.ink_height, c.min_ink_height);
        EXPECT_GE(seen.strongest, 4.5);
    }
}

TEST(TrayBadge, CachedReadingIsFaintAndNoReadingIsTheApplicationIcon) {
    TrayRenderer renderer{testing::test_app_icon()};
    const SniPixmap cached =
        TrayRenderer::to_sni_pixmap(renderer.render_badge({"42", 0.42, 0.45}, 22).get());
    EXPECT_LE(max_alpha(cached, 0, 22), 0.45 * 255 + 1);
    EXPECT_GE(max_alpha(cached, 0, 22), 0.40 * 255);

    const SniPixmap icon = TrayRenderer::to_sni_pixmap(renderer.render_badge({}, 32).get());
    const std::size_t centre = static_cast<std::size_t>(16 * icon.width + 16) * 4;
    EXPECT_EQ(icon.argb[centre], 255);
    EXPECT_EQ(icon.argb[centre + 1], 0xF2);
}

TEST(TrayColoursOf, ThemeTextWithAnOppositeHaloAndLightTextOnGnomesDarkBar) {
    const Rgb black{0, 0, 0};
    const Rgb white{1, 1, 1};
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
        {light_text, "KDE", {light_text, black}},
        {dark_text, "", {dark_text, white}},
        {dark_text, "ubuntu:GNOME", {gnome_text, black}},
        {dark_text, "GNOME", {gnome_text, black}},
        {dark_text, "GNOME-Flashback", {dark_text, white}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktop);
        EXPECT_EQ(tray_colours(c.theme, c.desktop), c.colours);
    }
    EXPECT_DOUBLE_EQ(contrast_ratio(black, white), 21.0);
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
