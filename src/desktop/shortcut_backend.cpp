#include "desktop/shortcut_backend.h"

#include "desktop/keybinder_registrar.h"
#include "desktop/portal_shortcut_registrar.h"
#include "shell/display_backend.h"
#include "support/platform_texts.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace tessaline::platform::linux_desktop {
namespace {

DisplayKind display_kind() {
    GdkDisplay* display = gdk_display_get_default();
#ifdef GDK_WINDOWING_X11
    if (display != nullptr && GDK_IS_X11_DISPLAY(display)) {
        return DisplayKind::X11;
    }
#endif
#ifdef GDK_WINDOWING_WAYLAND
    if (display != nullptr && GDK_IS_WAYLAND_DISPLAY(display)) {
        return DisplayKind::Wayland;
    }
#endif
    return DisplayKind::Other;
}

} // namespace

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
        return std::make_unique<PortalShortcutRegistrar>(std::move(pressed));
    case ShortcutBackend::Unsupported:
        break;
    }
    return std::make_unique<NoShortcutRegistrar>(
        std::string(platform_text::shortcut_display_unsupported));
}

} // namespace tessaline::platform::linux_desktop
