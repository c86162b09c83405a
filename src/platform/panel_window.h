#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace tessaline::platform {

// A point on the desktop in points (logical pixels), origin at the top-left corner of the
// primary display, y growing downwards.
struct Point {
    double x = 0.0;
    double y = 0.0;

    bool operator==(const Point&) const = default;
};

// A rectangle of whole points; right and bottom are exclusive.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool operator==(const Rect&) const = default;
};

// An edge of a monitor.
enum class ScreenEdge { Top, Bottom, Left, Right };

// One monitor: its whole area and the part that panels, docks and menu bars leave free, and
// what the desktop tells beyond that, where it tells it.
struct MonitorArea {
    Rect bounds;
    Rect work_area;
    // The edge of the bar on this monitor that holds the tray; none where that is not known.
    std::optional<ScreenEdge> tray_edge = std::nullopt;
    // Whether the desktop has its focus on this monitor (sway moves it to the output the pointer
    // goes to, also onto a bar there, unless the user turned that off).
    bool focused = false;

    bool operator==(const MonitorArea&) const = default;
};

// The panel window as the shell moves it. Every call is made on the main thread. A request
// that fails answers false (or none) and leaves the window as it was.
class PanelWindow {
public:
    virtual ~PanelWindow() = default;

    // None when the window cannot tell.
    virtual std::optional<bool> is_visible() = 0;
    // Maps the window and raises it.
    virtual bool show() = 0;
    // Gives the window the keyboard focus; only meaningful while it is shown.
    virtual bool focus() = 0;
    // Unmaps the window; the page inside stays loaded. The error is a text for the log.
    virtual std::expected<void, std::string> hide() = 0;
    // Size of the content in points.
    virtual bool set_size(std::int32_t width, std::int32_t height) = 0;
    // Position of the window's top-left corner in points.
    virtual bool set_position(std::int32_t x, std::int32_t y) = 0;
    // Centres the window on the monitor it is on.
    virtual bool center() = 0;

    // The monitors in the order the display lists them, in points.
    virtual std::optional<std::vector<MonitorArea>> monitors() = 0;
    // Where the pointer is now.
    virtual std::optional<Point> pointer() = 0;
    // The window's current centre.
    virtual std::optional<Point> centre() = 0;
};

} // namespace tessaline::platform
