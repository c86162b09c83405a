/*
 * Decides which facility registers the panel's global shortcut and builds the registrar for it.
 * The choice depends only on its two arguments, so it can be exercised without a display; the
 * factory reads the display and the environment and passes the results in.
 */
#include "desktop/shortcut_backend.h"

#include "desktop/display_kind.h"
#include "desktop/keybinder_registrar.h"
#include "desktop/portal_shortcut_registrar.h"
#include "shell/display_backend.h"
#include "support/platform_texts.h"

namespace tessaline::platform::linux_desktop {

ShortcutBackend choose_shortcut_backend(DisplayKind display, bool wayland_session) {
    switch (display) {
    case DisplayKind::X11:
        return wayland_session ? ShortcutBackend::Portal : ShortcutBackend::Keybinder;
    case DisplayKind::Wayland:
        return ShortcutBackend::Portal;
    case DisplayKind::Other:
        break;
    }
    return ShortcutBackend::Unsupported;
}

std::unique_ptr<ShortcutRegistrar> make_shortcut_registrar(MainThread& main_thread,
                                                           std::function<void()> pressed) {
    const bool wayland = shell::is_wayland_session(shell::display_session_from_environment());
    switch (choose_shortcut_backend(display_kind(), wayland)) {
    case ShortcutBackend::Keybinder:
        return std::make_unique<KeybinderRegistrar>(main_thread, std::move(pressed));
    case ShortcutBackend::Portal:
        // Takes no main_thread: this registrar delivers presses through the main context of the
        // thread that constructs it, so constructing it elsewhere would move `pressed` off the
        // main thread.
        return std::make_unique<PortalShortcutRegistrar>(std::move(pressed));
    case ShortcutBackend::Unsupported:
        break;
    }
    return std::make_unique<NoShortcutRegistrar>(
        std::string(platform_text::shortcut_display_unsupported));
}

} // namespace tessaline::platform::linux_desktop
