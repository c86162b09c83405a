#include "desktop/gtk_panel_window.h"

#include "desktop/display_kind.h"
#include "desktop/monitor_areas.h"
#include "desktop/panel_frame.h"

#include <gdk/gdkx.h>
#include <gtk-layer-shell/gtk-layer-shell.h>

#include <algorithm>

namespace tessaline::platform::linux_desktop {
namespace {

// The desktop shows see-through windows: a compositor runs, and the window was given a visual
// with alpha when it was built.
bool composites(GtkWidget* widget) {
    GdkScreen* screen = gtk_widget_get_screen(widget);
    GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
    return rgba != nullptr && gtk_widget_get_visual(widget) == rgba &&
           gdk_screen_is_composited(screen) != FALSE;
}

// The name of the height probe among the compositor's layer surfaces.
constexpr const char* kHeightProbeNamespace = "tessaline-free-height";

void set_layer_edges(GtkWindow* window, bool top, bool left, int vertical, int horizontal) {
    gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_TOP, top);
    gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_BOTTOM, !top);
    gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_LEFT, left);
    gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_RIGHT, !left);
    gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_TOP, top ? vertical : 0);
    gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_BOTTOM, top ? 0 : vertical);
    gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_LEFT, left ? horizontal : 0);
    gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_RIGHT, left ? 0 : horizontal);
}

// The web view learns what the pointer is over, and so which tooltip to show, from the pointer
// events GTK gives it, whether or not the pointer moved to where they say. Two come from a point
// the pointer was not moved to. A click given as the pointer arrives reaches the page before the
// tooltip of what was under it does: that tooltip would show over whatever the click opened there
// and stay until the pointer moved. And where the panel is an XWayland window (KWin), the X server
// keeps the last point the pointer had on its windows while the pointer is on the compositor's
// own: a panel shown again at another place over that point is told the pointer is there, and
// would show the tooltip of what lies under it with the pointer elsewhere. From a press, and from
// the panel's showing, until the pointer moves to another point of the screen, the page shows no
// tooltip.
struct TooltipHold {
    bool held = false;
    // Where the pointer was when the hold began, once an event has told.
    std::optional<std::pair<double, double>> from;
};

gboolean hold_tooltip_at_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    *static_cast<TooltipHold*>(data) = {true, std::pair{event->x_root, event->y_root}};
    return FALSE;
}

void hold_tooltip_at_map(GtkWidget*, gpointer data) {
    *static_cast<TooltipHold*>(data) = {true, std::nullopt};
}

gboolean follow_pointer(GtkWidget*, GdkEvent* event, gpointer data) {
    auto* hold = static_cast<TooltipHold*>(data);
    double x = 0.0;
    double y = 0.0;
    if (!hold->held || gdk_event_get_root_coords(event, &x, &y) == FALSE) {
        return FALSE;
    }
    if (!hold->from) {
        hold->from = std::pair{x, y};
    } else if (*hold->from != std::pair{x, y}) {
        hold->held = false;
    }
    return FALSE;
}

gboolean query_tooltip(GtkWidget* page, gint, gint, gboolean, GtkTooltip*, gpointer data) {
    if (static_cast<TooltipHold*>(data)->held) {
        g_signal_stop_emission_by_name(page, "query-tooltip");
    }
    return FALSE;
}

// Connected before the page's own handlers, which still get every event.
void hold_tooltips_until_the_pointer_moves(GtkWidget* page) {
    auto* hold = new TooltipHold;
    g_object_set_data_full(G_OBJECT(page), "tessaline-tooltip-hold", hold,
                           [](gpointer data) { delete static_cast<TooltipHold*>(data); });
    g_signal_connect(page, "button-press-event", G_CALLBACK(hold_tooltip_at_press), hold);
    g_signal_connect(page, "map", G_CALLBACK(hold_tooltip_at_map), hold);
    g_signal_connect(page, "enter-notify-event", G_CALLBACK(follow_pointer), hold);
    g_signal_connect(page, "motion-notify-event", G_CALLBACK(follow_pointer), hold);
    g_signal_connect(page, "query-tooltip", G_CALLBACK(query_tooltip), hold);
}

} // namespace

struct GtkPanelWindow::Glue {
    static void probe_allocated(GtkWidget*, GdkRectangle* allocation, gpointer data) {
        static_cast<GtkPanelWindow*>(data)->free_height_ = allocation->height;
    }

    // The probe is never seen.
    static gboolean probe_draw(GtkWidget*, cairo_t* cr, gpointer) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0.0, 0.0, 0.0, 0.0);
        cairo_paint(cr);
        return TRUE;
    }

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
        const ShadowRoom room = self->room();
        const double width = gtk_widget_get_allocated_width(widget) - room.left - room.right;
        const double height = gtk_widget_get_allocated_height(widget) - room.top - room.bottom;
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0.0, 0.0, 0.0, 0.0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        rounded_rectangle_path(cr, room.left, room.top, width, height, kPanelCornerRadius);
        cairo_clip(cr);
        gtk_render_background(gtk_widget_get_style_context(widget), cr, room.left, room.top, width,
                              height);
        cairo_restore(cr);
        return FALSE;
    }

    // After the page drew: its corners cut round, and the shadow around it.
    static gboolean draw_frame(GtkWidget* widget, cairo_t* cr, gpointer data) {
        auto* self = static_cast<GtkPanelWindow*>(data);
        if (self->framed_) {
            paint_panel_frame(cr, gtk_widget_get_allocated_width(widget),
                              gtk_widget_get_allocated_height(widget), self->room());
        }
        return FALSE;
    }

    // Clicks on the shadow go to whatever lies beneath it, and window managers that read the
    // frame extents treat the panel, not its shadow, as the window.
    static void allocated(GtkWidget* widget, GdkRectangle* allocation, gpointer data) {
        auto* self = static_cast<GtkPanelWindow*>(data);
        const ShadowRoom room = self->room();
        if (room == kNoShadowRoom) {
            gtk_widget_input_shape_combine_region(widget, nullptr);
        } else {
            const cairo_rectangle_int_t panel{room.left, room.top,
                                              allocation->width - room.left - room.right,
                                              allocation->height - room.top - room.bottom};
            cairo_region_t* region = cairo_region_create_rectangle(&panel);
            gtk_widget_input_shape_combine_region(widget, region);
            cairo_region_destroy(region);
        }
        self->publish_frame_extents();
    }

    static void compositing_changed(GdkScreen*, gpointer data) {
        static_cast<GtkPanelWindow*>(data)->follow_compositing();
    }

    // From a reader thread of sway's: the window hears of it on the main thread.
    static void post_monitors_changed(const std::weak_ptr<GtkPanelWindow*>& alive) {
        g_idle_add_full(
            G_PRIORITY_DEFAULT, monitors_changed, new std::weak_ptr<GtkPanelWindow*>(alive),
            [](gpointer data) { delete static_cast<std::weak_ptr<GtkPanelWindow*>*>(data); });
    }

    static gboolean monitors_changed(gpointer data) {
        if (const auto alive = static_cast<std::weak_ptr<GtkPanelWindow*>*>(data)->lock()) {
            if ((*alive)->events_.monitors_changed) {
                (*alive)->events_.monitors_changed();
            }
        }
        return G_SOURCE_REMOVE;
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
    if (GtkWidget* page = gtk_bin_get_child(GTK_BIN(window_))) {
        hold_tooltips_until_the_pointer_moves(page);
    }
    if (display_kind(gtk_widget_get_display(GTK_WIDGET(window_))) == DisplayKind::Wayland) {
        alive_ = std::make_shared<GtkPanelWindow*>(this);
        sway_ = std::make_unique<SwayAreaReader>(
            SwayAreaReader::Sources::from_environment(),
            [alive = std::weak_ptr(alive_)] { Glue::post_monitors_changed(alive); });
    }
    layered_ = gtk_layer_is_layer_window(window_) != FALSE;
    if (layered_) {
        start_height_probe();
    }
    apply_frame(composites(GTK_WIDGET(window_)));
}

GtkPanelWindow::~GtkPanelWindow() {
    sway_.reset();
    alive_.reset();
    if (first_draw_bound_ != 0) {
        g_source_remove(first_draw_bound_);
    }
    if (height_probe_ != nullptr) {
        g_signal_handler_disconnect(height_probe_, probe_handler_);
        gtk_widget_destroy(height_probe_);
    }
    g_signal_handler_disconnect(screen_, composited_handler_);
    for (gulong handler :
         {delete_handler_, active_handler_, draw_handler_, drawn_handler_, allocate_handler_}) {
        g_signal_handler_disconnect(window_, handler);
    }
    g_object_unref(window_);
}

void GtkPanelWindow::start_height_probe() {
    height_probe_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto* probe = GTK_WINDOW(height_probe_);
    gtk_layer_init_for_window(probe);
    gtk_layer_set_namespace(probe, kHeightProbeNamespace);
    gtk_layer_set_layer(probe, GTK_LAYER_SHELL_LAYER_BACKGROUND);
    gtk_layer_set_anchor(probe, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
    gtk_layer_set_anchor(probe, GTK_LAYER_SHELL_EDGE_BOTTOM, TRUE);
    gtk_layer_set_anchor(probe, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
    gtk_widget_set_size_request(height_probe_, 1, 1);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen_)) {
        gtk_widget_set_visual(height_probe_, visual);
    }
    gtk_widget_set_app_paintable(height_probe_, TRUE);
    g_signal_connect(height_probe_, "draw", G_CALLBACK(Glue::probe_draw), nullptr);
    probe_handler_ =
        g_signal_connect(height_probe_, "size-allocate", G_CALLBACK(Glue::probe_allocated), this);
    gtk_widget_show(height_probe_);
    // Clicks fall through it.
    cairo_region_t* nothing = cairo_region_create();
    gtk_widget_input_shape_combine_region(height_probe_, nothing);
    cairo_region_destroy(nothing);
}

void GtkPanelWindow::place_layer(std::int32_t x, std::int32_t y) {
    const auto list = monitors();
    if (!list || list->empty()) {
        return;
    }
    const auto [width, height] = size_.value_or(std::pair{0, 0});
    const double centre_x = x + width / 2.0;
    const double centre_y = y + height / 2.0;
    std::size_t index = 0;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const Rect& bounds = (*list)[i].bounds;
        if (centre_x >= bounds.left && centre_x < bounds.right && centre_y >= bounds.top &&
            centre_y < bounds.bottom) {
            index = i;
            break;
        }
    }
    // The work area's edges are where the compositor counts the distances from: the bars'.
    const Rect& area = (*list)[index].work_area;
    const bool top = centre_y < (area.top + area.bottom) / 2.0;
    const bool left = centre_x < (area.left + area.right) / 2.0;
    const ShadowRoom room = this->room();
    const int vertical = top ? y - area.top - room.top : area.bottom - (y + height) - room.bottom;
    const int horizontal = left ? x - area.left - room.left : area.right - (x + width) - room.right;
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    gtk_layer_set_monitor(window_, gdk_display_get_monitor(display, static_cast<int>(index)));
    set_layer_edges(window_, top, left, vertical, horizontal);
}

ShadowRoom GtkPanelWindow::room() const {
    return framed_ ? room_ : kNoShadowRoom;
}

ShadowRoom GtkPanelWindow::room_at(std::int32_t x, std::int32_t y) {
    const auto list = monitors();
    if (!list || list->empty() || !size_) {
        return {};
    }
    const auto [width, height] = *size_;
    const double centre_x = x + width / 2.0;
    const double centre_y = y + height / 2.0;
    const Rect* area = &list->front().work_area;
    for (const MonitorArea& monitor : *list) {
        if (centre_x >= monitor.bounds.left && centre_x < monitor.bounds.right &&
            centre_y >= monitor.bounds.top && centre_y < monitor.bounds.bottom) {
            area = &monitor.work_area;
            break;
        }
    }
    return shadow_room(x, y, x + width, y + height, area->left, area->top, area->right,
                       area->bottom);
}

void GtkPanelWindow::publish_frame_extents() {
    // A layer surface is placed by the compositor from its edges, frame extents aside.
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(window_));
    if (window != nullptr && !layered_) {
        const ShadowRoom room = this->room();
        gdk_window_set_shadow_width(window, room.left, room.right, room.top, room.bottom);
    }
}

void GtkPanelWindow::apply_room() {
    const ShadowRoom room = this->room();
    // A hidden window is sized and mapped when it is shown, before GTK allocates it: a window
    // manager that keeps a window's visible part when its frame extents change (KWin) would
    // otherwise take the last opening's room into this one's size and position. A shown window
    // gets its extents with its allocation, in step with its size.
    if (gtk_widget_get_mapped(GTK_WIDGET(window_)) == FALSE) {
        publish_frame_extents();
    }
    if (GtkWidget* page = gtk_bin_get_child(GTK_BIN(window_))) {
        gtk_widget_set_margin_start(page, room.left);
        gtk_widget_set_margin_end(page, room.right);
        gtk_widget_set_margin_top(page, room.top);
        gtk_widget_set_margin_bottom(page, room.bottom);
    }
    if (size_) {
        // The user cannot resize the panel, so GTK sizes it from its size request.
        const int width = size_->first + room.left + room.right;
        const int height = size_->second + room.top + room.bottom;
        gtk_widget_set_size_request(GTK_WIDGET(window_), width, height);
        gtk_window_resize(window_, width, height);
    }
}

void GtkPanelWindow::follow_compositing() {
    if (const bool framed = composites(GTK_WIDGET(window_)); framed != framed_) {
        apply_frame(framed);
    }
}

void GtkPanelWindow::apply_frame(bool framed) {
    framed_ = framed;
    // A square window paints its own opaque background; a framed one is painted by us.
    gtk_widget_set_app_paintable(GTK_WIDGET(window_), framed_);
    apply_room();
    if (position_) {
        set_position(position_->first, position_->second);
    }
    gtk_widget_queue_draw(GTK_WIDGET(window_));
}

std::optional<bool> GtkPanelWindow::is_visible() {
    return gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE;
}

bool GtkPanelWindow::show() {
    // At the first showing the web view has never drawn: until its first frame at the panel's
    // size arrives (which takes seconds on a busy machine) the panel would show empty, then the
    // page at a size it is leaving. Where a compositor shows see-through windows, the window is
    // mapped fully see-through, so that the page lays itself out and draws, and made opaque once
    // it has. Without a compositor a window cannot be see-through, and on Wayland a layer surface
    // is not: there it shows at once, as before.
    if (!drawn_once_ && !waiting_for_draw_ && framed_ && !layered_ &&
        gtk_widget_get_visible(GTK_WIDGET(window_)) == FALSE) {
        waiting_for_draw_ = true;
        gtk_widget_set_opacity(GTK_WIDGET(window_), 0.0);
        first_draw_bound_ = g_timeout_add(
            static_cast<guint>(kFirstDrawBound.count()),
            [](gpointer data) {
                auto* self = static_cast<GtkPanelWindow*>(data);
                self->first_draw_bound_ = 0;
                self->reveal();
                return G_SOURCE_REMOVE;
            },
            this);
    }
    gtk_widget_show(GTK_WIDGET(window_));
    return true;
}

void GtkPanelWindow::page_drawn(int width, int height) {
    // A frame at another size than the panel's is the page's before a resize: the next counts.
    if (!waiting_for_draw_ || gtk_widget_get_mapped(GTK_WIDGET(window_)) == FALSE ||
        (size_ && *size_ != std::pair{width, height})) {
        return;
    }
    drawn_once_ = true;
    reveal();
}

void GtkPanelWindow::reveal() {
    if (first_draw_bound_ != 0) {
        g_source_remove(first_draw_bound_);
        first_draw_bound_ = 0;
    }
    waiting_for_draw_ = false;
    gtk_widget_set_opacity(GTK_WIDGET(window_), 1.0);
}

bool GtkPanelWindow::focus() {
    if (!gtk_widget_get_visible(GTK_WIDGET(window_))) {
        return false;
    }
    // A request that comes from the tray carries no input event; the X server's time lets
    // window managers with focus-stealing prevention grant it all the same.
    guint32 time = GDK_CURRENT_TIME;
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
    if (gdk_window != nullptr &&
        display_kind(gdk_window_get_display(gdk_window)) == DisplayKind::X11) {
        time = gdk_x11_get_server_time(gdk_window);
    }
    gtk_window_present_with_time(window_, time);
    return true;
}

std::expected<void, std::string> GtkPanelWindow::hide() {
    gtk_widget_hide(GTK_WIDGET(window_));
    // Hidden before its page drew: the next showing waits again.
    reveal();
    return {};
}

bool GtkPanelWindow::set_size(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) {
        return false;
    }
    size_ = {width, height};
    // The room where the panel is now; a move that follows may change it again.
    if (position_) {
        room_ = room_at(position_->first, position_->second);
    }
    apply_room();
    return true;
}

bool GtkPanelWindow::set_position(std::int32_t x, std::int32_t y) {
    position_ = {x, y};
    if (const ShadowRoom room = room_at(x, y); room != room_) {
        room_ = room;
        apply_room();
    }
    if (layered_) {
        place_layer(x, y);
        return true;
    }
    gtk_window_move(window_, x - room().left, y - room().top);
    return true;
}

bool GtkPanelWindow::center() {
    if (layered_) {
        // Anchored to no edge, the compositor centres the surface on its output.
        for (auto edge : {GTK_LAYER_SHELL_EDGE_TOP, GTK_LAYER_SHELL_EDGE_BOTTOM,
                          GTK_LAYER_SHELL_EDGE_LEFT, GTK_LAYER_SHELL_EDGE_RIGHT}) {
            gtk_layer_set_anchor(window_, edge, FALSE);
            gtk_layer_set_margin(window_, edge, 0);
        }
        position_.reset();
        room_ = {};
        apply_room();
        return true;
    }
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
    room_ = {};
    apply_room();
    int width = 0;
    int height = 0;
    gtk_window_get_size(window_, &width, &height);
    const int x = area.x + (area.width - width) / 2;
    const int y = area.y + (area.height - height) / 2;
    gtk_window_move(window_, x, y);
    position_ = {x + room().left, y + room().top};
    return true;
}

void GtkPanelWindow::tray_clicked(Point host_point) {
    if (sway_) {
        sway_->tray_clicked(host_point);
    }
}

std::optional<std::vector<MonitorArea>> GtkPanelWindow::monitors() {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    // What sway last told; a placement for an opening asks again, and the panel is placed
    // again when the answer differs.
    if (sway_ && gtk_widget_get_visible(GTK_WIDGET(window_)) == FALSE) {
        sway_->refresh();
    }
    auto areas = monitor_areas(display, sway_ ? sway_->areas() : std::nullopt);
    if (!areas) {
        return std::nullopt;
    }
    std::vector<MonitorArea>& list = areas->monitors;
    if (areas->told) {
        return list;
    }
    // Where the compositor told nothing and the bars leave less height free than the output
    // has (as a layer surface finds), the panel gets that height: as if the bars were all at
    // the top (where they cannot be told apart, the panel opens in the top corner), which is
    // where the compositor's distances for a top corner start and how much room a bottom
    // corner has.
    GdkWindow* probe = height_probe_ != nullptr ? gtk_widget_get_window(height_probe_) : nullptr;
    if (probe != nullptr && free_height_ > 0) {
        GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, probe);
        for (std::size_t index = 0; index < list.size(); ++index) {
            if (gdk_display_get_monitor(display, static_cast<int>(index)) == monitor) {
                Rect& area = list[index].work_area;
                area.top = std::max(area.top, area.bottom - free_height_);
            }
        }
    }
    return list;
}

std::optional<Point> GtkPanelWindow::pointer() {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    if (display_kind(display) == DisplayKind::Wayland) {
        return std::nullopt; // only the compositor knows where the pointer is
    }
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
    if (layered_) {
        // A layer surface has no position of its own to ask for: where it was put.
        if (!position_ || !size_) {
            return std::nullopt;
        }
        return Point{position_->first + size_->first / 2.0,
                     position_->second + size_->second / 2.0};
    }
    // The panel's centre: the window's, less the room for the shadow on each side.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    gtk_window_get_position(window_, &x, &y);
    gtk_window_get_size(window_, &width, &height);
    const ShadowRoom room = this->room();
    return Point{x + room.left + (width - room.left - room.right) / 2.0,
                 y + room.top + (height - room.top - room.bottom) / 2.0};
}

} // namespace tessaline::platform::linux_desktop
