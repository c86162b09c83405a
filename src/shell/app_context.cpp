/*
 * Builds the application's start-up context and answers lookups of the page's embedded files. An
 * asset is found by binary search and decompressed on each lookup, while its content type comes
 * from the path alone. The context joins an icon computed pixel by pixel, the asset table and,
 * when the build has updater settings, an "updater" section. The final check decides whether such
 * a section is complete enough to put before the updater's own reader. No mutable state is shared,
 * so the calls need no particular order.
 */
#include "shell/app_context.h"

#include "shell/self_updater.h"

#include "support/text.h"

#include <algorithm>
#include <brotli/decode.h>
#include <cmath>
#include <numbers>

namespace tessaline::shell {

std::optional<std::string> lookup_asset(std::span<const EmbeddedAsset> table,
                                        std::string_view path) {
    // For a path that is not in the table this gives its next neighbour or the end, hence the
    // equality test below. In an unsorted table an existing path could be missed.
    const auto found = std::lower_bound(
        table.begin(), table.end(), path,
        [](const EmbeddedAsset& asset, std::string_view wanted) { return asset.path < wanted; });
    if (found == table.end() || found->path != path) {
        return std::nullopt;
    }
    std::string content(found->size, '\0');
    // Goes in as the buffer's capacity and comes back as the number of bytes written. A stream
    // that needs more room fails to decode, and one that yields fewer bytes is caught by the size
    // comparison.
    std::size_t decoded = content.size();
    const auto result = BrotliDecoderDecompress(
        found->brotli.size(), reinterpret_cast<const std::uint8_t*>(found->brotli.data()), &decoded,
        reinterpret_cast<std::uint8_t*>(content.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != found->size) {
        return std::nullopt;
    }
    return content;
}

std::string_view asset_content_type(std::string_view path) {
    struct Kind {
        std::string_view extension;
        std::string_view type;
    };
    // Module scripts load only with a JavaScript type.
    static constexpr Kind kinds[] = {
        {".html", "text/html"},        {".js", "text/javascript"},    {".mjs", "text/javascript"},
        {".css", "text/css"},          {".svg", "image/svg+xml"},     {".png", "image/png"},
        {".ico", "image/x-icon"},      {".webp", "image/webp"},       {".jpg", "image/jpeg"},
        {".json", "application/json"}, {".txt", "text/plain"},        {".woff2", "font/woff2"},
        {".woff", "font/woff"},        {".wasm", "application/wasm"},
    };
    // Only the last segment counts, so a dot in a directory name is ignored: "/a.js/readme" is
    // judged as "readme" and served as opaque bytes.
    const auto slash = path.rfind('/');
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    for (const auto& kind : kinds) {
        // A name that is nothing but an extension, such as "/.js", does not match. The comparison
        // is case-sensitive, so "X.PNG" falls through to the opaque type.
        if (name.size() > kind.extension.size() && name.ends_with(kind.extension)) {
            return kind.type;
        }
    }
    return "application/octet-stream";
}

namespace {

struct Colour {
    double r, g, b;
};

constexpr Colour kBackground{0x1b, 0x1b, 0x1e};
constexpr Colour kOutline{0x3a, 0x3a, 0x3e};
constexpr Colour kYellow{0xef, 0xd8, 0x5c};
constexpr Colour kLight{0xf6, 0xf8, 0xf8};

// Distance from (x, y) to a rounded square of side `size` with corner radius `radius`;
// negative inside.
double rounded_square_distance(double x, double y, double size, double radius) {
    // half - radius reaches from the centre to the centres of the corner arcs. With size 32 and
    // radius 7.5 that is 8.5: the middle (16, 16) gives qx = qy = -8.5 and a distance of -8.5 -
    // 7.5 = -16, while the corner (0, 0) gives hypot(7.5, 7.5) - 7.5, about 3.1, and so lies
    // outside.
    const double half = size / 2;
    const double qx = std::abs(x - half) - (half - radius);
    const double qy = std::abs(y - half) - (half - radius);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

// Distance from (x, y) to an arc of the ring (round caps), the angles in degrees clockwise from
// the top.
double arc_distance(double x, double y, double centre, double ring_radius, double from_deg,
                    double to_deg) {
    const double dx = x - centre;
    const double dy = y - centre;
    // Passing dx first and -dy second puts 0 at the top and turns clockwise, as y grows downwards.
    // A point straight to the right gives 90; one straight to the left gives -90, which becomes
    // 270 below.
    double angle = std::atan2(dx, -dy) * 180.0 / std::numbers::pi;
    if (angle < 0) {
        angle += 360.0;
    }
    // Within the sweep the nearest point of the arc lies at the same angle; elsewhere it is one of
    // the two ends, which makes the caps round. The plain comparison needs from_deg <= to_deg, so
    // an arc cannot run across the top.
    if (angle >= from_deg && angle <= to_deg) {
        return std::abs(std::hypot(dx, dy) - ring_radius);
    }
    auto cap = [&](double deg) {
        const double rad = deg * std::numbers::pi / 180.0;
        return std::hypot(x - (centre + ring_radius * std::sin(rad)),
                          y - (centre - ring_radius * std::cos(rad)));
    };
    return std::min(cap(from_deg), cap(to_deg));
}

} // namespace

DefaultIcon draw_default_icon() {
    constexpr int size = kDefaultIconSize;
    constexpr int samples = 4; // per axis, for smooth edges
    // The proportions are given on a grid of 128 units. At size 32 the corner radius is 7.5, the
    // stroke 4.5 wide and the ring's radius 8.5.
    constexpr double corner = size * 30.0 / 128.0;
    constexpr double stroke = size * 18.0 / 128.0;
    constexpr double ring = size * 34.0 / 128.0;
    constexpr double centre = size / 2.0;
    DefaultIcon icon{};
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0, coverage = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    // Samples sit in the middle of their cells, at 0.125, 0.375, 0.625 and 0.875
                    // of the pixel on each axis.
                    const double x = px + (sx + 0.5) / samples;
                    const double y = py + (sy + 0.5) / samples;
                    const double edge = rounded_square_distance(x, y, size, corner);
                    if (edge > 0) {
                        continue;
                    }
                    // The outline is a rim 0.75 pixels wide just inside the edge. The arcs are
                    // tested afterwards and paint over both dark colours.
                    Colour colour = edge > -0.75 ? kOutline : kBackground;
                    if (arc_distance(x, y, centre, ring, 25, 245) <= stroke / 2) {
                        colour = kYellow;
                    } else if (arc_distance(x, y, centre, ring, 290, 340) <= stroke / 2) {
                        colour = kLight;
                    }
                    r += colour.r;
                    g += colour.g;
                    b += colour.b;
                    coverage += 1;
                }
            }
            auto* pixel = &icon[static_cast<std::size_t>((py * size + px) * 4)];
            // Colours are averaged over the covered samples only, because the alpha is not
            // premultiplied; dividing by all 16 would darken the edges. With 8 samples inside,
            // alpha is 127.5 rounded to 128. An uncovered pixel stays all zero and is never
            // divided by zero.
            if (coverage > 0) {
                pixel[0] = static_cast<std::uint8_t>(std::lround(r / coverage));
                pixel[1] = static_cast<std::uint8_t>(std::lround(g / coverage));
                pixel[2] = static_cast<std::uint8_t>(std::lround(b / coverage));
                pixel[3] =
                    static_cast<std::uint8_t>(std::lround(255.0 * coverage / (samples * samples)));
            }
        }
    }
    return icon;
}

ApplicationContext build_application_context(std::span<const EmbeddedAsset> assets) {
    ApplicationContext context;
    context.default_window_icon = draw_default_icon();
    // Only the span is kept, so the asset table must outlive the context.
    context.assets = assets;
    if (const auto updater = build_updater_settings()) {
        context.plugins["updater"] = updater_section(*updater);
    }
    return context;
}

bool updater_enabled(const nlohmann::json& plugins,
                     const std::function<bool(const nlohmann::json&)>& updater_accepts) {
    if (!plugins.is_object() || !plugins.contains("updater")) {
        return false;
    }
    // Indexing a const JSON object with a missing key is undefined, so each lookup here follows a
    // contains test.
    const nlohmann::json& section = plugins["updater"];
    if (!section.is_object() || section.empty() || !section.contains("pubkey")) {
        return false;
    }
    const nlohmann::json& pubkey = section["pubkey"];
    if (!pubkey.is_string() ||
        trim_unicode_white_space(pubkey.get_ref<const std::string&>()).empty()) {
        return false;
    }
    if (!section.contains("endpoints")) {
        return false;
    }
    const nlohmann::json& endpoints = section["endpoints"];
    if (!endpoints.is_array() || endpoints.empty()) {
        return false;
    }
    // One unsuitable endpoint turns the whole updater off; it is not skipped in favour of the
    // others.
    for (std::size_t i = 0; i < endpoints.size(); ++i) {
        const nlohmann::json& endpoint = endpoints[i];
        if (!endpoint.is_string()) {
            return false;
        }
        const auto& address = endpoint.get_ref<const std::string&>();
        if (address.size() < 8 || !address.starts_with("https://")) {
            return false;
        }
    }
    // An empty function counts as a refusal; calling it would throw.
    return updater_accepts && updater_accepts(section);
}

} // namespace tessaline::shell
