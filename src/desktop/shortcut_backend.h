#pragma once

// Which of the desktop's facilities registers the panel's global shortcut.

#include "desktop/display_kind.h"
#include "platform/main_thread.h"
#include "platform/shortcut_registrar.h"

#include <functional>
#include <memory>
#include <string>

namespace tessaline::platform::linux_desktop {

enum class ShortcutBackend {
    // X11 key grabs.
    Keybinder,
    // The desktop portal's GlobalShortcuts, where the desktop offers it.
    Portal,
    // Nothing registers shortcuts on this display.
    Unsupported,
};

// keybinder grabs keys on the X server. On a Wayland session the X server is XWayland, which
// sees keys only while one of its own windows has the focus: a grab there would look active and
// rarely fire, so a Wayland session always goes through the portal.
ShortcutBackend choose_shortcut_backend(DisplayKind display, bool wayland_session);

// A registrar that registers nothing and says why with `reason`.
class NoShortcutRegistrar final : public ShortcutRegistrar {
public:
    explicit NoShortcutRegistrar(std::string reason) : reason_(std::move(reason)) {}
    bool register_shortcut(std::string_view, ShortcutRequest) override { return false; }
    bool release_shortcut(std::string_view) override { return false; }
    ShortcutAvailability availability() override { return {.refusal = reason_}; }

private:
    std::string reason_;
};

// The registrar for the display GDK opened and the session we run in; `pressed` runs on the
// main thread for every press. Call on the main thread after GTK is initialised.
std::unique_ptr<ShortcutRegistrar> make_shortcut_registrar(MainThread& main_thread,
                                                           std::function<void()> pressed);

} // namespace tessaline::platform::linux_desktop
