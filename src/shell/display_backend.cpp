/*
 * Picks a GDK backend from the session's environment variables. The session record starts without
 * compositor facts; needs_compositor_facts tells whether they can affect the choice, and
 * choose_display_backend then decides from the record alone. The result holds either a backend,
 * possibly empty, or a text saying what is missing.
 */
#include "shell/display_backend.h"

#include <fmt/format.h>

#include <cstdlib>
#include <utility>

namespace tessaline::shell {
namespace {

DisplayChoice use(std::string backend) {
    return {.gdk_backend = std::move(backend), .missing = std::nullopt};
}

DisplayChoice nothing_to_show(std::string missing) {
    return {.gdk_backend = {}, .missing = std::move(missing)};
}

// An unset variable and an empty one both come back as empty text, so later checks treat them
// alike.
std::string environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

DisplaySession display_session_from_environment() {
    return {.gdk_backend = environment_value("GDK_BACKEND"),
            .wayland_display = environment_value("WAYLAND_DISPLAY"),
            .x11_display = environment_value("DISPLAY"),
            .session_type = environment_value("XDG_SESSION_TYPE"),
            .compositor = std::nullopt};
}

bool is_wayland_session(const DisplaySession& session) {
    return !session.wayland_display.empty() || session.session_type == "wayland";
}

bool needs_compositor_facts(const DisplaySession& session) {
    return session.gdk_backend.empty() && !session.wayland_display.empty();
}

DisplayChoice choose_display_backend(const DisplaySession& session) {
    const bool x11 = !session.x11_display.empty();
    // A preset GDK_BACKEND ends the choice with an empty backend and nothing missing, even when no
    // display is set.
    if (!session.gdk_backend.empty()) {
        return use({});
    }
    if (!session.wayland_display.empty()) {
        const auto& compositor = session.compositor;
        // Only facts that report a failed connection rule Wayland out; absent facts fall through.
        if (compositor && !compositor->reached) {
            if (x11) {
                return use("x11");
            }
            return nothing_to_show(
                fmt::format("the Wayland display \"{}\" could not be reached, and "
                            "DISPLAY is not set for an X11 display",
                            session.wayland_display));
        }
        // Absent facts count as false here: with both displays set that gives x11, while layer
        // shell version 1 outside KWin gives wayland.
        const bool places_beside_bars =
            compositor && compositor->layer_shell_version > 0 && !compositor->kwin;
        return use(x11 && !places_beside_bars ? "x11" : "wayland");
    }
    if (x11) {
        return use("x11");
    }
    return nothing_to_show(
        std::string("no display is available (neither WAYLAND_DISPLAY nor DISPLAY is set). "
                    "Start Tessaline from within a desktop session"));
}

} // namespace tessaline::shell
