#pragma once

#include "platform/panel_window.h"

#include <optional>
#include <string_view>
#include <vector>

namespace tessaline::platform::linux_desktop {

// sway's outputs, each with the part its bars leave free, in points: from sway's answers to
// "get_outputs" and "get_workspaces" (JSON texts), each active output's rectangle and the
// rectangle of the workspace it shows, widened again by the gaps sway keeps on every side.
// Outputs whose workspace is not listed, and answers that cannot be read, are left out.
std::vector<MonitorArea> sway_free_areas(std::string_view outputs, std::string_view workspaces);

// Asks the sway whose IPC socket SWAYSOCK names. None outside sway, and when sway does not
// answer within a second (the panel then goes by what GDK tells).
std::optional<std::vector<MonitorArea>> ask_sway_free_areas();

} // namespace tessaline::platform::linux_desktop
