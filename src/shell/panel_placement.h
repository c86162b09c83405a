#pragma once

#include "platform/panel_window.h"

#include <cstdint>
#include <optional>
#include <span>

namespace tessaline::shell {

// The panel is 360 points wide; its height is whatever the page asks for within these bounds.
inline constexpr std::int32_t kPanelWidth = 360;
inline constexpr double kDefaultPanelHeight = 440.0;
inline constexpr double kMinPanelHeight = 300.0;
inline constexpr double kMaxPanelHeight = 4096.0;
// Space kept between the top of the work area (below a top bar) and the panel.
inline constexpr std::int32_t kPanelTopMargin = 6;

// `value` rounded half away from zero into the signed 32-bit range; NaN gives 0.
std::int32_t round_to_i32(double value);

struct PanelPlacement {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The point the panel was placed against: the anchor, or the corner chosen without one.
    platform::Point reference;

    bool operator==(const PanelPlacement&) const = default;
};

// Where the panel goes. The monitor nearest to the anchor (or, without one, to the fallback
// point) wins, the first in the list on a tie. The panel is centred on the anchor and kept in
// the work area, then pushed against the screen edge the anchor sits near (a top bar, a side
// or bottom panel), so that it opens next to the tray icon whichever edge the tray is on.
// Without an anchor the reference is the corner of the work area at the end of the bar that
// holds the tray: the monitor's tray edge where the desktop tells it, else where the tray most
// likely is: the right-hand end of a top bar, else of a bottom bar, else the foot of a side bar,
// the panel beside it; with no bar, the top-right corner. None when there is no point
// to go by or no monitor.
std::optional<PanelPlacement> place_panel(std::span<const platform::MonitorArea> monitors,
                                          std::optional<platform::Point> anchor,
                                          std::optional<platform::Point> fallback, double height);

// The monitor whose tray was most likely clicked when neither the host nor the pointer tells
// where (Wayland): of the monitors whose bars hold a tray, where the desktop tells that of any,
// the focused one, else the first; where it tells of none, the focused monitor, else the first.
// `monitors` must not be empty.
const platform::MonitorArea& likely_tray_monitor(std::span<const platform::MonitorArea> monitors);

// Whether `point` (a tray host's report of where its icon was clicked) lies on one of the
// monitors, so that it can be the icon's place on the screen.
bool is_on_a_monitor(std::span<const platform::MonitorArea> monitors, platform::Point point);

} // namespace tessaline::shell
