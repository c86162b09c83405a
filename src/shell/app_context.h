#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tessaline::shell {

// ---- Embedded page assets -----------------------------------------------------------------

// One file of the page's build output, stored Brotli-compressed in the executable.
struct EmbeddedAsset {
    std::string_view path;   // "/index.html", "/assets/index-1a2b.js"
    std::string_view brotli; // the compressed bytes
    std::size_t size = 0;    // the decompressed size
};

// The page's assets, in byte order of their paths. Generated at build time by
// tools/embed-assets from ui/dist (or the test fixture page) and linked into the executable only.
std::span<const EmbeddedAsset> embedded_page_assets();

// The decompressed bytes of the asset at `path` (an absolute path such as "/index.html"), or
// none when the table has no such path or its stored stream does not decode to its recorded
// size. `table` must be sorted by path.
std::optional<std::string> lookup_asset(std::span<const EmbeddedAsset> table,
                                        std::string_view path);

// The Content-Type of an asset, from its file name's extension; unknown kinds are served as
// opaque bytes so that the web view never sniffs them into something runnable.
std::string_view asset_content_type(std::string_view path);

// ---- The application context --------------------------------------------------------------

// The page's content-security policy, sent with every response of the page's scheme: the page
// runs only its own scripts and styles, loads images only from itself or data: addresses, talks
// to nothing but its own origin, and cannot be framed. Commands, channel messages and the wake
// event go through the web view's message handler and script evaluation, which the policy does
// not govern, so it needs no extra origins or script hashes.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; connect-src 'self'; img-src 'self' data:; "
    "style-src 'self' 'unsafe-inline'; font-src 'self'; script-src 'self'; object-src 'none'; "
    "base-uri 'self'; frame-ancestors 'none'";

// The page's address inside the panel's web view.
inline constexpr std::string_view kPageScheme = "tessaline";
inline constexpr std::string_view kPageOrigin = "tessaline://app";
inline constexpr std::string_view kPageIndexUri = "tessaline://app/index.html";

inline constexpr int kDefaultIconSize = 32;
// 32 x 32 pixels, 4 bytes each, red, green, blue, alpha, not premultiplied, rows top down.
using DefaultIcon = std::array<std::uint8_t, kDefaultIconSize * kDefaultIconSize * 4>;

// The fixed configuration read once at start.
struct ApplicationContext {
    std::string_view product_name = "Tessaline";
    std::string_view version = TESSALINE_VERSION;
    std::string_view identifier = "app.tessaline.desktop";
    std::string_view description = "All your AI usage, one glance.";
    std::string_view content_security_policy = kContentSecurityPolicy;
    // The plug-in settings: an "updater" section when the build has a self-updater.
    nlohmann::json plugins = nlohmann::json::object();
    // The status item's image; none would stop the set-up.
    std::optional<DefaultIcon> default_window_icon;
    std::span<const EmbeddedAsset> assets;
};

// Builds the context around an asset table. Cannot fail.
ApplicationContext build_application_context(std::span<const EmbeddedAsset> assets);

// The application mark drawn at 32 x 32: a dark rounded square carrying a ring of two arcs.
DefaultIcon draw_default_icon();

// Whether the "updater" section of `plugins` configures the self-updater: it must be an object
// with members, a "pubkey" text that is not blank, and an "endpoints" list of at least one text,
// each at least 8 bytes and starting with "https://"; and then `updater_accepts`, the updater's
// own reader, must accept the whole section.
bool updater_enabled(const nlohmann::json& plugins,
                     const std::function<bool(const nlohmann::json&)>& updater_accepts);

} // namespace tessaline::shell
