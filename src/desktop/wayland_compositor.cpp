#include "desktop/wayland_compositor.h"

#include <poll.h>

#include <chrono>
#include <cstring>

#include <wayland-client.h>

namespace tessaline::platform::linux_desktop {
namespace {

using Compositor = shell::DisplaySession::Compositor;

// The protocol through which a window is placed at an edge of an output.
constexpr const char* kLayerShellInterface = "zwlr_layer_shell_v1";
// Plasma's own shell protocol, which only KWin serves.
constexpr const char* kKWinInterface = "org_kde_plasma_shell";

void on_global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t version) {
    auto* facts = static_cast<Compositor*>(data);
    if (std::strcmp(interface, kLayerShellInterface) == 0) {
        facts->layer_shell_version = version;
    } else if (std::strcmp(interface, kKWinInterface) == 0) {
        facts->kwin = true;
    }
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kRegistryListener{on_global, on_global_remove};

// How long a compositor may take to list what it offers; one that takes longer is taken for
// one that cannot be reached, rather than holding the start.
constexpr std::chrono::milliseconds kAnswerPatience{2000};

void on_done(void* data, wl_callback*, uint32_t) {
    *static_cast<bool*>(data) = true;
}

constexpr wl_callback_listener kDoneListener{on_done};

// wl_display_roundtrip, within `patience`: whether the compositor answered everything asked
// before it.
bool round_trip_within(wl_display* display, std::chrono::milliseconds patience) {
    bool done = false;
    wl_callback* callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &kDoneListener, &done);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    bool failed = false;
    while (!done && !failed) {
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                failed = true;
                break;
            }
        }
        if (failed) {
            break;
        }
        wl_display_flush(display);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{.fd = wl_display_get_fd(display), .events = POLLIN, .revents = 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            wl_display_cancel_read(display);
            failed = true;
            break;
        }
        failed = wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0;
    }
    wl_callback_destroy(callback);
    return done;
}

} // namespace

Compositor ask_wayland_compositor() {
    Compositor facts;
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return facts;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &facts);
    facts.reached = round_trip_within(display, kAnswerPatience);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!facts.reached) {
        return Compositor{};
    }
    return facts;
}

} // namespace tessaline::platform::linux_desktop
