#pragma once

#include "platform/panel_window.h"

#include <optional>
#include <vector>

#include <gdk/gdk.h>

namespace tessaline::platform::linux_desktop {

// The monitors of `display` in the order GDK lists them, in points (GDK's application pixels),
// each with the part its bars leave free. On Wayland, which publishes no work area, that part is
// what the compositor last told of the outputs it names (`told_areas`: sway's, through its own
// socket, sway_work_area.h, which also tells the tray's edge and the focused output), and
// `told` says so; elsewhere it is GDK's work area.
struct MonitorAreas {
    std::vector<MonitorArea> monitors;
    bool told = false;
};

// None when GDK lists a monitor it cannot give.
std::optional<MonitorAreas>
monitor_areas(GdkDisplay* display, const std::optional<std::vector<MonitorArea>>& told_areas);

} // namespace tessaline::platform::linux_desktop
