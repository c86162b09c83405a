#include "shell/panel_placement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tessaline::shell {
namespace {

using platform::MonitorArea;
using platform::Point;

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
    const MonitorArea* chosen = &monitors.front();
    double best = squared_distance(*chosen, *choice_point);
    for (const auto& monitor : monitors.subspan(1)) {
        const double distance = squared_distance(monitor, *choice_point);
        if (distance < best) {
            best = distance;
            chosen = &monitor;
        }
    }

    // 64-bit arithmetic: monitor coordinates are 32-bit and their differences may not be.
    const std::int64_t L = chosen->bounds.left;
    const std::int64_t T = chosen->bounds.top;
    const std::int64_t R = chosen->bounds.right;
    const std::int64_t B = chosen->bounds.bottom;
    const std::int64_t WL = chosen->work_area.left;
    const std::int64_t WT = chosen->work_area.top;
    const std::int64_t WR = chosen->work_area.right;
    const std::int64_t WB = chosen->work_area.bottom;

    const Point r = anchor ? *anchor : Point{static_cast<double>(WR), static_cast<double>(T)};

    const std::int64_t top_limit = std::min(WT + kPanelTopMargin, WB - 1);
    std::int64_t w = WR - WL;
    if (w < 2) {
        w = 1;
    }
    w = std::min<std::int64_t>(w, kPanelWidth);
    std::int64_t h = std::min<std::int64_t>(round_to_i32(height), WB - top_limit);
    if (h < 2) {
        h = 1;
    }
    const std::int64_t x_max = std::max(WL, WR - w);
    const std::int64_t y_max = std::max(top_limit, WB - h);
    std::int64_t x_centred = round_to_i32(r.x - static_cast<double>(w) / 2.0);
    x_centred = x_centred < WL ? WL : std::min(x_centred, x_max);
    std::int64_t y_centred = round_to_i32(r.y - static_cast<double>(h) / 2.0);
    y_centred = y_centred < top_limit ? top_limit : std::min(y_centred, y_max);

    const std::array<EdgeReading, 4> edges = {{
        {Edge::Bottom, B - WB, static_cast<double>(B) - r.y},
        {Edge::Top, top_limit - T, r.y - static_cast<double>(T)},
        {Edge::Left, WL - L, r.x - static_cast<double>(L)},
        {Edge::Right, R - WR, static_cast<double>(R) - r.x},
    }};
    const double q = std::floor(static_cast<double>(w) / 4.0);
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
    const Edge side = picked ? picked->edge : Edge::Bottom;

    std::int64_t x = 0;
    std::int64_t y = 0;
    switch (side) {
    case Edge::Bottom:
        x = x_centred;
        y = y_max;
        break;
    case Edge::Top:
        x = x_centred;
        y = top_limit;
        break;
    case Edge::Left:
        x = WL;
        y = y_centred;
        break;
    case Edge::Right:
        x = x_max;
        y = y_centred;
        break;
    }
    auto clamp32 = [](std::int64_t value) {
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()));
    };
    return PanelPlacement{clamp32(x), clamp32(y), clamp32(w), clamp32(h), r};
}

} // namespace tessaline::shell
