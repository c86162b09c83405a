#include "desktop/display_kind.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace tessaline::platform::linux_desktop {

DisplayKind display_kind(GdkDisplay* display) {
    if (display == nullptr) {
        display = gdk_display_get_default();
    }
    if (display == nullptr) {
        return DisplayKind::Other;
    }
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(display)) {
        return DisplayKind::X11;
    }
#endif
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(display)) {
        return DisplayKind::Wayland;
    }
#endif
    return DisplayKind::Other;
}

} // namespace tessaline::platform::linux_desktop
