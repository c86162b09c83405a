#pragma once

#include "desktop/waybar_config.h"
#include "platform/panel_window.h"

#include <optional>
#include <string_view>
#include <vector>

namespace tessaline::platform::linux_desktop {

// sway's outputs, each with the part its bars leave free, in points: from sway's answers to
// "get_outputs" and "get_workspaces" (JSON texts), each active output's rectangle and the
// rectangle of the workspace it shows, widened again by the gaps sway keeps on every side.
// With waybar's bars known (`bars`), an edge where no bar of waybar's shows on the output has no
// bar, whatever gap sway keeps there, and the tray's bar gives the output its tray edge. sway's
// focused output is marked. Outputs whose workspace is not listed, and answers that cannot be
// read, are left out.
std::vector<MonitorArea> sway_free_areas(std::string_view outputs, std::string_view workspaces,
                                         const std::optional<std::vector<WaybarBar>>& bars = {});

// Asks the sway whose IPC socket SWAYSOCK names, with the bars of the waybar that runs there
// (waybar_config.h). None outside sway, and when sway does not answer within a second (the
// panel then goes by what GDK tells).
std::optional<std::vector<MonitorArea>> ask_sway_free_areas();

} // namespace tessaline::platform::linux_desktop
