#include "desktop/wayland_compositor.h"

#include <cstring>

#include <wayland-client.h>

namespace tessaline::platform::linux_desktop {
namespace {

// The protocol through which a window is placed at an edge of an output, and its first version
// in which a layer surface can take the keys on demand, as other windows do.
constexpr const char* kLayerShellInterface = "zwlr_layer_shell_v1";
constexpr uint32_t kKeysOnDemandVersion = 4;

void on_global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t version) {
    if (std::strcmp(interface, kLayerShellInterface) == 0) {
        *static_cast<uint32_t*>(data) = version;
    }
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kRegistryListener{on_global, on_global_remove};

} // namespace

shell::DisplaySession::Compositor ask_wayland_compositor() {
    using Compositor = shell::DisplaySession::Compositor;
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return Compositor::Unreachable;
    }
    uint32_t layer_shell = 0; // its version; 0: not offered
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &layer_shell);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered) {
        return Compositor::Unreachable;
    }
    if (layer_shell == 0) {
        return Compositor::WithoutLayerShell;
    }
    return layer_shell >= kKeysOnDemandVersion ? Compositor::WithLayerShell
                                               : Compositor::WithKeylessLayerShell;
}

} // namespace tessaline::platform::linux_desktop
