#include "shell/display_backend.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tessaline::shell {
namespace {

using Compositor = DisplaySession::Compositor;

DisplaySession session(std::string gdk_backend, std::string wayland_display,
                       std::string x11_display, Compositor compositor = Compositor::NotAsked) {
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
    std::string backend;
    // A part of the text that says what is missing; empty when the application can start.
    std::string missing;
};

TEST(DisplayBackend, FollowsTheSession) {
    const std::vector<BackendCase> cases = {
        {"sway: native, the panel at the tray's edge",
         session("", "wayland-1", ":0", Compositor::WithLayerShell), true, "wayland", ""},
        {"sway without the xwayland package",
         session("", "wayland-1", "", Compositor::WithLayerShell), true, "wayland", ""},
        {"KWin 5.27: XWayland, where the panel gets keys and the taskbar is known",
         session("", "wayland-0", ":1", Compositor::WithKeylessLayerShell), true, "x11", ""},
        {"a layer-shell without keys and no XWayland still shows the panel",
         session("", "wayland-0", "", Compositor::WithKeylessLayerShell), true, "wayland", ""},
        {"GNOME: XWayland, whose positions mutter honours",
         session("", "wayland-0", ":0", Compositor::WithoutLayerShell), true, "x11", ""},
        {"a compositor with neither layer-shell nor XWayland still shows the panel",
         session("", "wayland-0", "", Compositor::WithoutLayerShell), true, "wayland", ""},
        {"a stale WAYLAND_DISPLAY beside a working X11 display",
         session("", "wayland-9", ":0", Compositor::Unreachable), true, "x11", ""},
        {"an X11 session", session("", "", ":1"), false, "x11", ""},
        {"the user's GDK_BACKEND stands", session("x11", "wayland-1", ":0"), false, "", ""},
        {"the user's GDK_BACKEND stands on an X11 session", session("wayland", "", ":0"), false, "",
         ""},
        {"no display at all", session("", "", ""), false, "",
         "(neither WAYLAND_DISPLAY nor DISPLAY is set)"},
        {"an unreachable compositor and no X11 display",
         session("", "wayland-9", "", Compositor::Unreachable), true, "",
         "the Wayland display \"wayland-9\" could not be reached, and DISPLAY is not set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(needs_compositor_facts(c.env), c.asks_compositor);
        const auto choice = choose_display_backend(c.env);
        EXPECT_EQ(choice.gdk_backend, c.backend);
        if (c.missing.empty()) {
            EXPECT_FALSE(choice.missing) << *choice.missing;
        } else {
            ASSERT_TRUE(choice.missing);
            EXPECT_NE(choice.missing->find(c.missing), std::string::npos) << *choice.missing;
        }
    }
}

} // namespace
} // namespace tessaline::shell
