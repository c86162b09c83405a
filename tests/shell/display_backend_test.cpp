/*
 * Runs a table of desktop sessions through the two decisions that pick a GDK backend. Each row is
 * a hand-built `DisplaySession`, so no real display or environment variable is read here. The loop
 * first checks whether the environment alone calls for questioning the compositor, then which
 * backend is chosen and what is reported as missing. Both calls see the same row, with the
 * compositor's facts already filled in where they matter.
 */
#include "shell/display_backend.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tessaline::shell {
namespace {

using Compositor = DisplaySession::Compositor;

// What a compositor that answered offers: its layer-shell's version (0: none), and whether it
// is KWin.
Compositor answered(std::uint32_t layer_shell_version, bool kwin = false) {
    return {.reached = true, .layer_shell_version = layer_shell_version, .kwin = kwin};
}

const Compositor kUnreachable{};

// Leaving out `compositor` gives an empty optional, meaning nobody asked, which differs from
// `kUnreachable`, an answer that was sought. `session_type` stays empty in all rows, so no
// expectation here rests on it.
DisplaySession session(std::string gdk_backend, std::string wayland_display,
                       std::string x11_display, std::optional<Compositor> compositor = {}) {
    return {.gdk_backend = std::move(gdk_backend),
            .wayland_display = std::move(wayland_display),
            .x11_display = std::move(x11_display),
            .session_type = {},
            .compositor = compositor};
}

struct BackendCase {
    std::string name;
    DisplaySession env;
    bool asks_compositor;
    // Empty in two different situations: the user's own GDK_BACKEND is left to stand, or no
    // display can be used. Only `missing` tells them apart.
    std::string backend;
    // A part of the text that says what is missing; empty when the application can start.
    std::string missing;
};

TEST(DisplayBackend, FollowsTheSession) {
    const std::vector<BackendCase> cases = {
        {"sway: native, the panel at the tray's edge", session("", "wayland-1", ":0", answered(4)),
         true, "wayland", ""},
        {"sway without the xwayland package", session("", "wayland-1", "", answered(4)), true,
         "wayland", ""},
        {"an older wlroots compositor (layer-shell 3): native, not a tiled X11 window",
         session("", "wayland-1", ":0", answered(3)), true, "wayland", ""},
        {"KWin 5.27: XWayland, where the panel gets keys and the taskbar is known",
         session("", "wayland-0", ":1", answered(3, true)), true, "x11", ""},
        {"a KWin with a newer layer-shell still covers the taskbar with it",
         session("", "wayland-0", ":1", answered(4, true)), true, "x11", ""},
        {"KWin without XWayland still shows the panel",
         session("", "wayland-0", "", answered(3, true)), true, "wayland", ""},
        {"GNOME: XWayland, whose positions mutter honours",
         session("", "wayland-0", ":0", answered(0)), true, "x11", ""},
        {"a compositor with neither layer-shell nor XWayland still shows the panel",
         session("", "wayland-0", "", answered(0)), true, "wayland", ""},
        {"a stale WAYLAND_DISPLAY beside a working X11 display",
         session("", "wayland-9", ":0", kUnreachable), true, "x11", ""},
        {"an X11 session", session("", "", ":1"), false, "x11", ""},
        {"the user's GDK_BACKEND stands", session("x11", "wayland-1", ":0"), false, "", ""},
        {"the user's GDK_BACKEND stands on an X11 session", session("wayland", "", ":0"), false, "",
         ""},
        {"no display at all", session("", "", ""), false, "",
         "(neither WAYLAND_DISPLAY nor DISPLAY is set)"},
        {"an unreachable compositor and no X11 display", session("", "wayland-9", "", kUnreachable),
         true, "",
         "the Wayland display \"wayland-9\" could not be reached, and DISPLAY is not set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows expecting true already carry compositor facts, so the answer must follow from
        // the environment strings and not from whether `compositor` is filled.
        EXPECT_EQ(needs_compositor_facts(c.env), c.asks_compositor);
        const auto choice = choose_display_backend(c.env);
        EXPECT_EQ(choice.gdk_backend, c.backend);
        if (c.missing.empty()) {
            // The streamed dereference is evaluated only when the check fails, which is exactly
            // when `missing` holds a value.
            EXPECT_FALSE(choice.missing) << *choice.missing;
        } else {
            // Has to be an ASSERT because the next line dereferences `missing`; a failure ends the
            // test and skips the remaining rows.
            ASSERT_TRUE(choice.missing);
            EXPECT_NE(choice.missing->find(c.missing), std::string::npos) << *choice.missing;
        }
    }
}

} // namespace
} // namespace tessaline::shell
