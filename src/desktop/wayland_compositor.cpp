#include "desktop/wayland_compositor.h"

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

} // namespace

Compositor ask_wayland_compositor() {
    Compositor facts;
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return facts;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &facts);
    facts.reached = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!facts.reached) {
        return Compositor{};
    }
    return facts;
}

} // namespace tessaline::platform::linux_desktop
