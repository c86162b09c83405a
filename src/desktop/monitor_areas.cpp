/*
 * Collects each monitor's bounds and free area from GDK and, on Wayland, replaces entries with
 * what the compositor told. Entries are matched by their bounds; without told areas, GDK's values
 * stand.
 */
#include "desktop/monitor_areas.h"

#include "desktop/display_kind.h"

namespace tessaline::platform::linux_desktop {
namespace {

// Turns a size into edges: x 1920 with width 1280 gives a right edge of 3200, the first column
// past the monitor.
Rect rect_of(const GdkRectangle& area) {
    return {area.x, area.y, area.x + area.width, area.y + area.height};
}

} // namespace

std::optional<MonitorAreas>
monitor_areas(GdkDisplay* display, const std::optional<std::vector<MonitorArea>>& told_areas) {
    MonitorAreas areas;
    const int count = gdk_display_get_n_monitors(display);
    for (int index = 0; index < count; ++index) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, index);
        if (monitor == nullptr) {
            return std::nullopt;
        }
        GdkRectangle bounds;
        GdkRectangle work_area;
        gdk_monitor_get_geometry(monitor, &bounds);
        gdk_monitor_get_workarea(monitor, &work_area);
        areas.monitors.push_back({.bounds = rect_of(bounds), .work_area = rect_of(work_area)});
    }
    if (display_kind(display) != DisplayKind::Wayland) {
        return areas;
    }
    if (!told_areas || told_areas->empty()) {
        return areas;
    }
    for (MonitorArea& monitor : areas.monitors) {
        for (const MonitorArea& free : *told_areas) {
            // Only identical bounds match, and the whole entry is taken over; a monitor with no
            // match keeps GDK's values.
            if (free.bounds == monitor.bounds) {
                monitor = free;
            }
        }
    }
    areas.told = true;
    return areas;
}

} // namespace tessaline::platform::linux_desktop
