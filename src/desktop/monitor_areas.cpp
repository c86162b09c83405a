#include "desktop/monitor_areas.h"

#include "desktop/display_kind.h"
#include "desktop/sway_work_area.h"

namespace tessaline::platform::linux_desktop {
namespace {

Rect rect_of(const GdkRectangle& area) {
    return {area.x, area.y, area.x + area.width, area.y + area.height};
}

} // namespace

std::optional<MonitorAreas> monitor_areas(GdkDisplay* display) {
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
    const auto free_areas = ask_sway_free_areas();
    if (!free_areas || free_areas->empty()) {
        return areas;
    }
    for (MonitorArea& monitor : areas.monitors) {
        for (const MonitorArea& free : *free_areas) {
            if (free.bounds == monitor.bounds) {
                monitor = free;
            }
        }
    }
    areas.told = true;
    return areas;
}

} // namespace tessaline::platform::linux_desktop
