#include "shell/panel_placement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace tessaline::shell {
namespace {

using platform::MonitorArea;
using platform::Point;
using platform::ScreenEdge;

// Squared distance from a point to a monitor's bounds (0 inside).
double squared_distance(const MonitorArea& monitor, Point point) {
    const double dx = std::max({static_cast<double>(monitor.bounds.left) - point.x,
                                point.x - (static_cast<double>(monitor.bounds.right) - 1.0), 0.0});
    const double dy = std::max({static_cast<double>(monitor.bounds.top) - point.y,
                                point.y - (static_cast<double>(monitor.bounds.bottom) - 1.0), 0.0});
    return dx * dx + dy * dy;
}

enum class Edge { Bottom, Top, Left, Right };

struct EdgeReading {
    Edge edge;
    // How far the work area is pulled in from the screen's edge there (a bar or dock).
    std::int64_t inset;
    // How far the reference point is from the screen's edge there.
    double distance;
};

// The monitor nearest to `point` (the first of equally near ones).
const MonitorArea& nearest_monitor(std::span<const MonitorArea> monitors, Point point) {
    const MonitorArea* chosen = &monitors.front();
    double best = squared_distance(*chosen, point);
    for (const auto& monitor : monitors.subspan(1)) {
        const double distance = squared_distance(monitor, point);
        if (distance < best) {
            best = distance;
            chosen = &monitor;
        }
    }
    return *chosen;
}

// A monitor's screen and work area in 64-bit arithmetic: monitor coordinates are 32-bit and
// their differences may not be. `top_limit` is the highest row the panel may use.
struct Screen {
    std::int64_t left, top, right, bottom;
    std::int64_t work_left, work_top, work_right, work_bottom;
    std::int64_t top_limit;
    std::optional<ScreenEdge> tray_edge;

    explicit Screen(const MonitorArea& monitor)
        : left(monitor.bounds.left), top(monitor.bounds.top), right(monitor.bounds.right),
          bottom(monitor.bounds.bottom), work_left(monitor.work_area.left),
          work_top(monitor.work_area.top), work_right(monitor.work_area.right),
          work_bottom(monitor.work_area.bottom),
          top_limit(std::min(work_top + kPanelTopMargin, work_bottom - 1)),
          tray_edge(monitor.tray_edge) {}
};

struct Size {
    std::int64_t width;
    std::int64_t height;
};

// The panel's width and the page's height, each at least 1 and at most what the work area
// holds below the top limit.
Size panel_size(const Screen& screen, double height) {
    std::int64_t w = screen.work_right - screen.work_left;
    if (w < 2) {
        w = 1;
    }
    w = std::min<std::int64_t>(w, kPanelWidth);
    std::int64_t h =
        std::min<std::int64_t>(round_to_i32(height), screen.work_bottom - screen.top_limit);
    if (h < 2) {
        h = 1;
    }
    return {w, h};
}

// The edge the panel opens from: the nearest edge within a quarter of the panel's width of the
// reference point (past any bar there), a barred edge winning a tie with a bare one; else the
// first edge with a bar; else the bottom.
Edge panel_edge(const Screen& screen, Point r, std::int64_t width) {
    const std::array<EdgeReading, 4> edges = {{
        {Edge::Bottom, screen.bottom - screen.work_bottom,
         static_cast<double>(screen.bottom) - r.y},
        {Edge::Top, screen.top_limit - screen.top, r.y - static_cast<double>(screen.top)},
        {Edge::Left, screen.work_left - screen.left, r.x - static_cast<double>(screen.left)},
        {Edge::Right, screen.right - screen.work_right, static_cast<double>(screen.right) - r.x},
    }};
    const double q = std::floor(static_cast<double>(width) / 4.0);
    auto near = [q](const EdgeReading& edge) {
        return edge.distance <= static_cast<double>(std::max<std::int64_t>(edge.inset, 0)) + q;
    };

    const EdgeReading* picked = nullptr;
    for (const auto& edge : edges) {
        if (!near(edge)) {
            continue;
        }
        if (picked == nullptr) {
            picked = &edge;
            continue;
        }
        // An edge with a bar on it beats an equally near bare edge.
        if (edge.distance < picked->distance ||
            (edge.distance == picked->distance && picked->inset <= 0 && edge.inset > 0)) {
            picked = &edge;
        }
    }
    if (picked == nullptr) {
        for (const auto& edge : edges) {
            if (edge.inset > 0) {
                picked = &edge;
                break;
            }
        }
    }
    return picked ? picked->edge : Edge::Bottom;
}

// The panel's top-left corner against `side`, centred on the reference point along that edge
// and kept inside the work area below the top limit.
std::pair<std::int64_t, std::int64_t> panel_corner(const Screen& screen, Edge side, Point r,
                                                   Size size) {
    const std::int64_t x_max = std::max(screen.work_left, screen.work_right - size.width);
    const std::int64_t y_max = std::max(screen.top_limit, screen.work_bottom - size.height);
    std::int64_t x_centred = round_to_i32(r.x - static_cast<double>(size.width) / 2.0);
    x_centred = x_centred < screen.work_left ? screen.work_left : std::min(x_centred, x_max);
    std::int64_t y_centred = round_to_i32(r.y - static_cast<double>(size.height) / 2.0);
    y_centred = y_centred < screen.top_limit ? screen.top_limit : std::min(y_centred, y_max);
    switch (side) {
    case Edge::Bottom:
        return {x_centred, y_max};
    case Edge::Top:
        return {x_centred, screen.top_limit};
    case Edge::Left:
        return {screen.work_left, y_centred};
    case Edge::Right:
        break;
    }
    return {x_max, y_centred};
}

// Without an anchor the panel opens from the end of a bar where the tray is: the bar the
// desktop says holds it, else the one where it most likely is. Bars keep the tray among their
// last modules, at the right-hand end of a bar along the top or the bottom and at the foot of
// one along a side. Without word from the desktop a top bar comes first, then a bottom one,
// then one at the left, then one at the right; with no bar at all, the top-right corner.
Point corner_by_the_bars(const Screen& screen) {
    const auto point = [](std::int64_t x, std::int64_t y) {
        return Point{static_cast<double>(x), static_cast<double>(y)};
    };
    ScreenEdge edge = ScreenEdge::Top; // a top bar, or none at all
    if (screen.tray_edge) {
        edge = *screen.tray_edge;
    } else if (screen.work_top > screen.top) {
        edge = ScreenEdge::Top;
    } else if (screen.work_bottom < screen.bottom) {
        edge = ScreenEdge::Bottom;
    } else if (screen.work_left > screen.left) {
        edge = ScreenEdge::Left;
    } else if (screen.work_right < screen.right) {
        edge = ScreenEdge::Right;
    }
    // The corner's last point inside the monitor: the right and bottom edges are the next
    // monitor's, which a placement made again from this point (as the page grows) would take.
    const std::int64_t right = screen.work_right - 1;
    const std::int64_t bottom = screen.bottom - 1;
    switch (edge) {
    case ScreenEdge::Top:
        return point(right, screen.top);
    case ScreenEdge::Bottom:
    case ScreenEdge::Right:
        return point(right, bottom);
    case ScreenEdge::Left:
        break;
    }
    return point(screen.work_left, bottom);
}

std::int32_t clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

} // namespace

std::int32_t round_to_i32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    const double rounded = std::round(value); // halves away from zero
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(rounded);
}

std::optional<PanelPlacement> place_panel(std::span<const MonitorArea> monitors,
                                          std::optional<Point> anchor,
                                          std::optional<Point> fallback, double height) {
    const std::optional<Point> choice_point = anchor ? anchor : fallback;
    if (!choice_point || monitors.empty()) {
        return std::nullopt;
    }
    const Screen screen(nearest_monitor(monitors, *choice_point));
    const Point r = anchor ? *anchor : corner_by_the_bars(screen);
    const Size size = panel_size(screen, height);
    const auto [x, y] = panel_corner(screen, panel_edge(screen, r, size.width), r, size);
    return PanelPlacement{clamp32(x), clamp32(y), clamp32(size.width), clamp32(size.height), r};
}

const MonitorArea& likely_tray_monitor(std::span<const MonitorArea> monitors) {
    const bool trays_known = std::ranges::any_of(
        monitors, [](const MonitorArea& monitor) { return monitor.tray_edge.has_value(); });
    const MonitorArea* chosen = nullptr;
    for (const MonitorArea& monitor : monitors) {
        if (trays_known && !monitor.tray_edge) {
            continue;
        }
        if (chosen == nullptr || (monitor.focused && !chosen->focused)) {
            chosen = &monitor;
        }
    }
    return *chosen;
}

bool is_on_a_monitor(std::span<const MonitorArea> monitors, Point point) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
        return false;
    }
    return std::ranges::any_of(monitors, [point](const MonitorArea& monitor) {
        return squared_distance(monitor, point) == 0.0;
    });
}

} // namespace tessaline::shell
