/*
 * Adapts an existing GtkWindow to the PanelWindow interface: it shows, hides, sizes and places the
 * window, and turns two GTK signals into the owner's callbacks. The signal handlers carry a raw
 * pointer to this object, so they live exactly as long as it does: the constructor connects them
 * and the destructor disconnects them. Positions, sizes and monitor areas are all in GDK's
 * application pixels, so what monitors(), pointer() and centre() answer can be combined and passed
 * back to set_position().
 */
#include "platform/linux/gtk_panel_window.h"

#include <gdk/gdkx.h>

namespace tessaline::platform::linux_desktop {
namespace {

// GDK gives an origin and a size, while Rect takes two corners: x 1920 with width 1280 becomes the
// edges 1920 and 3200.
Rect rect_of(const GdkRectangle& area) {
    return {area.x, area.y, area.x + area.width, area.y + area.height};
}

} // namespace

GtkPanelWindow::GtkPanelWindow(GtkWindow* window, Events events)
    : window_(window), events_(std::move(events)) {
    // Our own reference keeps the window object valid for the disconnects in the destructor, even
    // if its builder lets go of it first.
    g_object_ref(window_);
    delete_handler_ = g_signal_connect(
        window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
            auto* self = static_cast<GtkPanelWindow*>(data);
            if (self->events_.close_requested) {
                self->events_.close_requested();
            }
            return TRUE; // closing only hides: the page stays loaded
        }),
        this);
    active_handler_ = g_signal_connect(
        window_, "notify::is-active", G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer data) {
            auto* self = static_cast<GtkPanelWindow*>(data);
            // The property changes on gaining focus as well as on losing it; only the loss is
            // passed on.
            if (!gtk_window_is_active(GTK_WINDOW(object)) && self->events_.focus_lost) {
                self->events_.focus_lost();
            }
        }),
        this);
}

GtkPanelWindow::~GtkPanelWindow() {
    // The window may outlive this object, and a handler left connected would then be called with a
    // dangling pointer.
    g_signal_handler_disconnect(window_, delete_handler_);
    g_signal_handler_disconnect(window_, active_handler_);
    g_object_unref(window_);
}

std::optional<bool> GtkPanelWindow::is_visible() {
    return gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE;
}

bool GtkPanelWindow::show() {
    gtk_widget_show(GTK_WIDGET(window_));
    return true;
}

bool GtkPanelWindow::focus() {
    // Presenting a window also shows it, so a hidden panel is refused here; call show() first.
    if (!gtk_widget_get_visible(GTK_WIDGET(window_))) {
        return false;
    }
    // A request that comes from the tray carries no input event; the X server's time lets
    // window managers with focus-stealing prevention grant it all the same.
    guint32 time = GDK_CURRENT_TIME;
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
    // Server time exists only on X11 and only once the window has a GdkWindow; elsewhere
    // GDK_CURRENT_TIME stands.
    if (gdk_window != nullptr && GDK_IS_X11_WINDOW(gdk_window)) {
        time = gdk_x11_get_server_time(gdk_window);
    }
    gtk_window_present_with_time(window_, time);
    return true;
}

std::expected<void, std::string> GtkPanelWindow::hide() {
    gtk_widget_hide(GTK_WIDGET(window_));
    return {};
}

bool GtkPanelWindow::set_size(std::int32_t width, std::int32_t height) {
    // GTK reads -1 in a size request as "no request", so only positive sizes get through.
    if (width <= 0 || height <= 0) {
        return false;
    }
    // The user cannot resize the panel, so GTK sizes it from its size request.
    gtk_widget_set_size_request(GTK_WIDGET(window_), width, height);
    gtk_window_resize(window_, width, height);
    return true;
}

bool GtkPanelWindow::set_position(std::int32_t x, std::int32_t y) {
    gtk_window_move(window_, x, y);
    return true;
}

bool GtkPanelWindow::center() {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
    // Until the window is realized it has no GdkWindow and thus no monitor of its own; the primary
    // one is used then.
    GdkMonitor* monitor = gdk_window != nullptr
                              ? gdk_display_get_monitor_at_window(display, gdk_window)
                              : gdk_display_get_primary_monitor(display);
    // A display may name no primary monitor; the first in the list takes its place.
    if (monitor == nullptr) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    if (monitor == nullptr) {
        return false;
    }
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    int width = 0;
    int height = 0;
    gtk_window_get_size(window_, &width, &height);
    // Centres within the work area, which leaves out panels and docks: a 400 wide window in an
    // area starting at 0 and 1920 wide lands at x 760.
    gtk_window_move(window_, area.x + (area.width - width) / 2,
                    area.y + (area.height - height) / 2);
    return true;
}

std::optional<std::vector<MonitorArea>> GtkPanelWindow::monitors() {
    // GDK reports monitors in application pixels, the points of the placement.
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    const int count = gdk_display_get_n_monitors(display);
    std::vector<MonitorArea> list;
    for (int index = 0; index < count; ++index) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, index);
        // One monitor that cannot be read voids the whole answer, so callers never place the panel
        // by a partial list.
        if (monitor == nullptr) {
            return std::nullopt;
        }
        GdkRectangle bounds;
        GdkRectangle work_area;
        gdk_monitor_get_geometry(monitor, &bounds);
        gdk_monitor_get_workarea(monitor, &work_area);
        list.push_back({rect_of(bounds), rect_of(work_area)});
    }
    return list;
}

std::optional<Point> GtkPanelWindow::pointer() {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* device = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (device == nullptr) {
        return std::nullopt;
    }
    int x = 0;
    int y = 0;
    gdk_device_get_position(device, nullptr, &x, &y);
    return Point{static_cast<double>(x), static_cast<double>(y)};
}

std::optional<Point> GtkPanelWindow::centre() {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    gtk_window_get_position(window_, &x, &y);
    gtk_window_get_size(window_, &width, &height);
    // Dividing by 2.0 keeps the half pixel: x 100 with width 401 gives 300.5.
    return Point{x + width / 2.0, y + height / 2.0};
}

} // namespace tessaline::platform::linux_desktop
