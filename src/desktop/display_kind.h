#pragma once

#include <gdk/gdk.h>

namespace tessaline::platform::linux_desktop {

// The kind of display GDK opened.
enum class DisplayKind { X11, Wayland, Other };

// What `display` is; the default display when it is null. Other when there is none.
DisplayKind display_kind(GdkDisplay* display = nullptr);

} // namespace tessaline::platform::linux_desktop
