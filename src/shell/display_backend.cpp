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
            .compositor = DisplaySession::Compositor::NotAsked};
}

bool is_wayland_session(const DisplaySession& session) {
    return !session.wayland_display.empty() || session.session_type == "wayland";
}

bool needs_compositor_facts(const DisplaySession& session) {
    return session.gdk_backend.empty() && !session.wayland_display.empty();
}

DisplayChoice choose_display_backend(const DisplaySession& session) {
    using Compositor = DisplaySession::Compositor;
    const bool x11 = !session.x11_display.empty();
    if (!session.gdk_backend.empty()) {
        return use({});
    }
    if (!session.wayland_display.empty()) {
        switch (session.compositor) {
        case Compositor::WithLayerShell:
            return use("wayland");
        case Compositor::WithKeylessLayerShell:
        case Compositor::WithoutLayerShell:
        case Compositor::NotAsked:
            return use(x11 ? "x11" : "wayland");
        case Compositor::Unreachable:
            if (x11) {
                return use("x11");
            }
            return nothing_to_show(
                fmt::format("the Wayland display \"{}\" could not be reached, and "
                            "DISPLAY is not set for an X11 display",
                            session.wayland_display));
        }
    }
    if (x11) {
        return use("x11");
    }
    return nothing_to_show(
        std::string("no display is available (neither WAYLAND_DISPLAY nor DISPLAY is set). "
                    "Start Tessaline from within a desktop session"));
}

} // namespace tessaline::shell
