#pragma once

#include <cstdint>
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
    // What the Wayland compositor at WAYLAND_DISPLAY offers, asked only when there is one to
    // ask.
    struct Compositor {
        // Whether it answered; what follows is known only then.
        bool reached = false;
        // The version of layer-shell it offers, the protocol through which a window is placed
        // at an edge of an output; 0: none.
        std::uint32_t layer_shell_version = 0;
        // KWin: its layer surfaces know nothing of Plasma's panel (the room a layer surface is
        // given is the whole output), while the X11 windows of XWayland are placed where they
        // ask, inside the work area that KWin publishes.
        bool kwin = false;

        bool operator==(const Compositor&) const = default;
    };
    // None: not asked.
    std::optional<Compositor> compositor;
};

// The first version of layer-shell in which a layer surface can take the keys on demand, as
// other windows do; before it, a layer surface takes them always or never.
inline constexpr std::uint32_t kLayerShellKeysOnDemandVersion = 4;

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
// lets the panel be placed beside its bars (layer-shell, of any version: wlroots compositors
// such as sway, also the older ones whose layer-shell gives a surface the keys only for as long
// as it is shown); X11 through XWayland where it does not: GNOME's mutter, without layer-shell,
// and KWin, whose layer surfaces cover Plasma's taskbar, both honour X11 positions, and KWin
// publishes the work area its taskbar leaves. X11 on an X11 session. A Wayland session without
// XWayland still runs natively, with the panel wherever the compositor puts it. Whether the
// panel is then a layer surface is asked of GDK's own connection once it is made.
DisplayChoice choose_display_backend(const DisplaySession& session);

} // namespace tessaline::shell
