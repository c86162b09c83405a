#pragma once

// Keeps GTK's start of the application from waiting on the desktop portal.

#include <gio/gio.h>

namespace tessaline::platform::linux_desktop {

// The desktop portal's name on the session bus.
inline constexpr const char* kDesktopPortalName = "org.freedesktop.portal.Desktop";

// While it lives, this process's session connection answers every question whether the desktop
// portal's name has an owner with "no owner". Held around g_application_register: GTK's
// application start, outside a GNOME or Xfce session (Plasma's, say), makes a proxy for the
// portal's Inhibit interface and reads its properties on the main thread with D-Bus's 25-second
// timeout, before any window or tray icon exists; a portal that is stopped or still busy at login
// held the start, and the tray icon, that long. Told there is no portal, GTK makes no proxy and
// asks nothing. We use neither inhibition nor the session state GTK reads through that proxy.
class GtkStartWithoutPortal {
public:
    GtkStartWithoutPortal();
    ~GtkStartWithoutPortal();
    GtkStartWithoutPortal(const GtkStartWithoutPortal&) = delete;
    GtkStartWithoutPortal& operator=(const GtkStartWithoutPortal&) = delete;

private:
    GDBusConnection* connection_ = nullptr;
    guint filter_id_ = 0;
};

} // namespace tessaline::platform::linux_desktop
