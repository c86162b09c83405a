#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaline::shell {

// What the session tells about its displays, read before GTK starts.
struct DisplaySession {
    // GDK_BACKEND as the user set it; empty when unset.
    std::string gdk_backend;
    // WAYLAND_DISPLAY and DISPLAY; empty when unset.
    std::string wayland_display;
    std::string x11_display;
    // XDG_SESSION_TYPE ("wayland", "x11", ...); empty when unset.
    std::string session_type;
    // What the Wayland compositor offers, asked only when there is one to ask.
    enum class Compositor {
        NotAsked,
        // The compositor could not be reached at WAYLAND_DISPLAY.
        Unreachable,
        // It lets a window be placed at a screen edge (layer-shell) and take the keys while
        // the user works in it (layer-shell 4 or later).
        WithLayerShell,
        // It has layer-shell, but one older than 4, where a layer surface takes the keys either
        // always or never (KWin 5.27).
        WithKeylessLayerShell,
        WithoutLayerShell,
    };
    Compositor compositor = Compositor::NotAsked;
};

// How the application meets the desktop: the backend GDK is told to use, or a reason to stop.
struct DisplayChoice {
    // The GDK_BACKEND to set; empty: leave it as it is (the user's own choice).
    std::string gdk_backend;
    // Why the application cannot show anything; the backend is then meaningless.
    std::optional<std::string> missing;

    bool operator==(const DisplayChoice&) const = default;
};

// The session's display variables as the process environment has them now; the compositor is not
// asked.
DisplaySession display_session_from_environment();

// A Wayland session: WAYLAND_DISPLAY names a compositor, or XDG_SESSION_TYPE says "wayland" (a
// program started with DISPLAY alone still runs on XWayland there).
bool is_wayland_session(const DisplaySession& session);

// Whether the session's Wayland compositor has to be asked what it offers before choosing.
bool needs_compositor_facts(const DisplaySession& session);

// The backend for this session. A user's GDK_BACKEND stands. Native Wayland where the compositor
// lets the panel be placed beside the tray and take keys on demand (layer-shell 4: wlroots
// compositors such as sway); X11 through XWayland where it does not (GNOME's mutter and KWin
// honour X11 positions, and KWin publishes the work area its taskbar leaves, which its
// layer-shell does not tell); X11 on an X11 session. A Wayland session without XWayland and without
// layer-shell still runs natively, with the panel wherever the compositor puts it. Whether the
// panel is then a layer surface is asked of GDK's own connection once it is made.
DisplayChoice choose_display_backend(const DisplaySession& session);

} // namespace tessaline::shell
