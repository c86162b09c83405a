#pragma once

#include "shell/display_backend.h"

namespace tessaline::platform::linux_desktop {

// Asks the Wayland compositor at WAYLAND_DISPLAY what it offers: one short connection of its own,
// closed again before GTK opens the display. A compositor that does not answer within two
// seconds counts as unreachable.
shell::DisplaySession::Compositor ask_wayland_compositor();

} // namespace tessaline::platform::linux_desktop
