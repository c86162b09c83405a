#pragma once

#include "desktop/tray_renderer.h"
#include "platform/panel_window.h"
#include "platform/status_item.h"
#include "shell/tray_menu.h"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gio/gio.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

namespace tessaline::platform::linux_desktop {

// Where a host's Activate(x, y) says the item was clicked, in points: a point only where the
// host and we share the screen's coordinates (`screen_coordinates`: an X11 display), and the
// host knew where the icon is (anything but 0, 0); `device_pixels_per_point` turns the host's
// device pixels into points.
std::optional<Point> host_click_point(int x, int y, bool screen_coordinates,
                                      double device_pixels_per_point);

// The status item: our own StatusNotifierItem on the session bus, registered with the
// desktop's StatusNotifierWatcher, with its menu served by libdbusmenu. A left click arrives
// as Activate(x, y); the host opens the menu itself on a right click. Everything runs on the
// main thread (the GLib main context).
class SniStatusItem final : public StatusItem, public shell::TrayMenuLabels {
public:
    struct Handlers {
        // A left click on the item.
        std::function<void()> activated;
        // A menu entry was chosen; its id.
        std::function<void(std::string_view id)> menu_event;
    };

    // The status item "tessaline" with the given menu, showing the application icon and the
    // tooltip "Tessaline" until the first summary arrives. It appears as soon as a watcher
    // is (or later comes) on the bus.
    static std::expected<std::unique_ptr<SniStatusItem>, std::string>
    create(const std::vector<shell::TrayMenuItem>& menu, RgbaImage app_icon, Handlers handlers);

    ~SniStatusItem() override;
    SniStatusItem(const SniStatusItem&) = delete;
    SniStatusItem& operator=(const SniStatusItem&) = delete;

    // Where the host last said the item was clicked, in points; none before the first click
    // and when the host gave no position.
    std::optional<Point> anchor() const { return anchor_; }
    // The point the host sent with the last click, as it sent it, whatever its coordinates
    // (on Wayland swaybar's are the screen's, waybar's the icon's); none before the first.
    std::optional<Point> host_point() const { return host_point_; }

    // The bus name the item owns.
    const std::string& bus_name() const { return bus_name_; }

    // StatusItem
    bool has_app_icon() const override { return renderer_.has_app_icon(); }
    bool set_reading(const TrayBadge& badge, std::string_view label) override;
    bool set_tooltip(std::string_view tooltip) override;

    // TrayMenuLabels
    bool set_entry_text(shell::TrayMenuEntry entry, std::string_view text) override;
    bool set_right_to_left(bool right_to_left) override;

    // Called by the D-Bus glue.
    struct Glue;

private:
    SniStatusItem(RgbaImage app_icon, Handlers handlers);
    std::expected<void, std::string> start(const std::vector<shell::TrayMenuItem>& menu);
    void emit(const char* signal, GVariant* parameters = nullptr);

    TrayRenderer renderer_;
    Handlers handlers_;
    GDBusConnection* connection_ = nullptr;
    guint object_id_ = 0;
    guint name_id_ = 0;
    guint watcher_id_ = 0;
    std::string bus_name_;
    DbusmenuServer* menu_server_ = nullptr;
    DbusmenuMenuitem* menu_root_ = nullptr;
    std::vector<std::pair<std::string, DbusmenuMenuitem*>> menu_items_;

    // Reads the theme's colours into the renderer.
    void follow_theme();
    // Renders the badge at every icon size into pixmaps_; false when cairo cannot.
    bool draw_icons();

    GObject* settings_ = nullptr;
    guint xfconf_id_ = 0;
    TrayBadge badge_;
    std::string label_;
    std::string tooltip_;
    std::vector<SniPixmap> pixmaps_;
    std::optional<Point> anchor_;
    std::optional<Point> host_point_;
};

} // namespace tessaline::platform::linux_desktop
