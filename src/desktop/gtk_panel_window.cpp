#include "desktop/gtk_panel_window.h"

#include "desktop/panel_frame.h"

#include <gdk/gdkx.h>

namespace tessaline::platform::linux_desktop {
namespace {

Rect rect_of(const GdkRectangle& area) {
    return {area.x, area.y, area.x + area.width, area.y + area.height};
}

// The desktop shows see-through windows: a compositor runs, and the window was given a visual
// with alpha when it was built.
bool composites(GtkWidget* widget) {
    GdkScreen* screen = gtk_widget_get_screen(widget);
    GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
    return rgba != nullptr && gtk_widget_get_visual(widget) == rgba &&
           gdk_screen_is_composited(screen) != FALSE;
}

} // namespace

struct GtkPanelWindow::Glue {
    static gboolean close_requested(GtkWidget*, GdkEvent*, gpointer data) {
        auto* self = static_cast<GtkPanelWindow*>(data);
        if (self->events_.close_requested) {
            self->events_.close_requested();
        }
        return TRUE; // closing only hides: the page stays loaded
    }

    static void activity_changed(GObject* object, GParamSpec*, gpointer data) {
        auto* self = static_cast<GtkPanelWindow*>(data);
        if (!gtk_window_is_active(GTK_WINDOW(object)) && self->events_.focus_lost) {
            self->events_.focus_lost();
        }
    }

    // Before the page draws: a see-through window, and the panel's own background inside its
    // rounded outline, which shows until the page has painted.
    static gboolean draw_background(GtkWidget* widget, cairo_t* cr, gpointer data) {
        auto* self = static_cast<GtkPanelWindow*>(data);
        if (!self->framed_) {
            return FALSE;
        }
        const double margin = self->margin();
        const double width = gtk_widget_get_allocated_width(widget) - 2.0 * margin;
        const double height = gtk_widget_get_allocated_height(widget) - 2.0 * margin;
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0.0, 0.0, 0.0, 0.0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        rounded_rectangle_path(cr, margin, margin, width, height, kPanelCornerRadius);
        cairo_clip(cr);
        gtk_render_background(gtk_widget_get_style_context(widget), cr, margin, margin, width,
                              height);
        cairo_restore(cr);
        return FALSE;
    }

    // After the page drew: its corners cut round, and the shadow around it.
    static gboolean draw_frame(GtkWidget* widget, cairo_t* cr, gpointer data) {
        auto* self = static_cast<GtkPanelWindow*>(data);
        if (self->framed_) {
            paint_panel_frame(cr, gtk_widget_get_allocated_width(widget),
                              gtk_widget_get_allocated_height(widget));
        }
        return FALSE;
    }

    // Clicks on the shadow go to whatever lies beneath it, and window managers that read the
    // frame extents treat the panel, not its shadow, as the window.
    static void allocated(GtkWidget* widget, GdkRectangle* allocation, gpointer data) {
        auto* self = static_cast<GtkPanelWindow*>(data);
        const int margin = self->margin();
        if (margin == 0) {
            gtk_widget_input_shape_combine_region(widget, nullptr);
        } else {
            const cairo_rectangle_int_t panel{margin, margin, allocation->width - 2 * margin,
                                              allocation->height - 2 * margin};
            cairo_region_t* region = cairo_region_create_rectangle(&panel);
            gtk_widget_input_shape_combine_region(widget, region);
            cairo_region_destroy(region);
        }
        if (GdkWindow* window = gtk_widget_get_window(widget)) {
            gdk_window_set_shadow_width(window, margin, margin, margin, margin);
        }
    }

    static void compositing_changed(GdkScreen*, gpointer data) {
        static_cast<GtkPanelWindow*>(data)->follow_compositing();
    }
};

GtkPanelWindow::GtkPanelWindow(GtkWindow* window, Events events)
    : window_(window), events_(std::move(events)),
      screen_(gtk_widget_get_screen(GTK_WIDGET(window))) {
    g_object_ref(window_);
    delete_handler_ =
        g_signal_connect(window_, "delete-event", G_CALLBACK(Glue::close_requested), this);
    active_handler_ =
        g_signal_connect(window_, "notify::is-active", G_CALLBACK(Glue::activity_changed), this);
    draw_handler_ = g_signal_connect(window_, "draw", G_CALLBACK(Glue::draw_background), this);
    drawn_handler_ = g_signal_connect_after(window_, "draw", G_CALLBACK(Glue::draw_frame), this);
    allocate_handler_ =
        g_signal_connect(window_, "size-allocate", G_CALLBACK(Glue::allocated), this);
    composited_handler_ = g_signal_connect(screen_, "composited-changed",
                                           G_CALLBACK(Glue::compositing_changed), this);
    apply_frame(composites(GTK_WIDGET(window_)));
}

GtkPanelWindow::~GtkPanelWindow() {
    g_signal_handler_disconnect(screen_, composited_handler_);
    for (gulong handler :
         {delete_handler_, active_handler_, draw_handler_, drawn_handler_, allocate_handler_}) {
        g_signal_handler_disconnect(window_, handler);
    }
    g_object_unref(window_);
}

int GtkPanelWindow::margin() const {
    return framed_ ? kPanelShadowMargin : 0;
}

void GtkPanelWindow::follow_compositing() {
    if (const bool framed = composites(GTK_WIDGET(window_)); framed != framed_) {
        apply_frame(framed);
    }
}

void GtkPanelWindow::apply_frame(bool framed) {
    framed_ = framed;
    const int margin = this->margin();
    if (GtkWidget* page = gtk_bin_get_child(GTK_BIN(window_))) {
        gtk_widget_set_margin_start(page, margin);
        gtk_widget_set_margin_end(page, margin);
        gtk_widget_set_margin_top(page, margin);
        gtk_widget_set_margin_bottom(page, margin);
    }
    // A square window paints its own opaque background; a framed one is painted by us.
    gtk_widget_set_app_paintable(GTK_WIDGET(window_), framed_);
    if (size_) {
        set_size(size_->first, size_->second);
    }
    if (position_) {
        set_position(position_->first, position_->second);
    }
    gtk_widget_queue_draw(GTK_WIDGET(window_));
}

std::optional<bool> GtkPanelWindow::is_visible() {
    return gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE;
}

bool GtkPanelWindow::show() {
    gtk_widget_show(GTK_WIDGET(window_));
    return true;
}

bool GtkPanelWindow::focus() {
    if (!gtk_widget_get_visible(GTK_WIDGET(window_))) {
        return false;
    }
    // A request that comes from the tray carries no input event; the X server's time lets
    // window managers with focus-stealing prevention grant it all the same.
    guint32 time = GDK_CURRENT_TIME;
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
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
    if (width <= 0 || height <= 0) {
        return false;
    }
    size_ = {width, height};
    // The user cannot resize the panel, so GTK sizes it from its size request.
    const int margin = this->margin();
    gtk_widget_set_size_request(GTK_WIDGET(window_), width + 2 * margin, height + 2 * margin);
    gtk_window_resize(window_, width + 2 * margin, height + 2 * margin);
    return true;
}

bool GtkPanelWindow::set_position(std::int32_t x, std::int32_t y) {
    position_ = {x, y};
    const int margin = this->margin();
    gtk_window_move(window_, x - margin, y - margin);
    return true;
}

bool GtkPanelWindow::center() {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
    GdkMonitor* monitor = gdk_window != nullptr
                              ? gdk_display_get_monitor_at_window(display, gdk_window)
                              : gdk_display_get_primary_monitor(display);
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
    const int x = area.x + (area.width - width) / 2;
    const int y = area.y + (area.height - height) / 2;
    gtk_window_move(window_, x, y);
    const int margin = this->margin();
    position_ = {x + margin, y + margin};
    return true;
}

std::optional<std::vector<MonitorArea>> GtkPanelWindow::monitors() {
    // GDK reports monitors in application pixels, the points of the placement.
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    const int count = gdk_display_get_n_monitors(display);
    std::vector<MonitorArea> list;
    for (int index = 0; index < count; ++index) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, index);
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
    // The shadow's margin is the same on every side: the window's centre is the panel's.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    gtk_window_get_position(window_, &x, &y);
    gtk_window_get_size(window_, &width, &height);
    return Point{x + width / 2.0, y + height / 2.0};
}

} // namespace tessaline::platform::linux_desktop
