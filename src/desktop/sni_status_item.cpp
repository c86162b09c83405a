/*
 * Puts the application in the desktop's tray as a StatusNotifierItem on the session bus, with its
 * menu served beside it by dbusmenu. State flows outwards by pull: a setter or a theme change
 * updates the item's fields and emits a signal, and the host then reads the properties, which are
 * answered from those fields, so a field has to be current before its signal goes out. Clicks and
 * menu choices flow inwards through the static callbacks to the handlers given at creation.
 * Startup exports the object and the menu first and takes the bus name last.
 */
#include "desktop/sni_status_item.h"

#include "desktop/display_kind.h"
#include "shell/tray_summary.h"

#include <unistd.h>

#include <cstdlib>

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <fmt/format.h>

namespace tessaline::platform::linux_desktop {
namespace {

// Registration with the watcher passes only our bus name, so hosts look for the item at this
// conventional path; another path would leave them finding nothing.
constexpr const char* kItemPath = "/StatusNotifierItem";
// Shared by the dbusmenu server and the Menu property: hosts find the menu only while both use the
// same path.
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemId = "tessaline";
// xfce4-panel's settings daemon answers at once; a stuck one must not hold up the start.
constexpr int kXfconfTimeoutMs = 2000;
// Hosts list items by their title (tray settings, screen readers): the application's name,
// whatever the reading.
constexpr const char* kTitle = "Tessaline";

// GDBus checks incoming calls against this description before they reach method_call, which is why
// that can unpack "(ii)" without testing the type. The property types here must match the variants
// get_property returns, and a property added here needs a branch there.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <property name="XAyatanaLabel" type="s" access="read"/>
    <property name="XAyatanaLabelGuide" type="s" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
    <signal name="XAyatanaNewLabel"><arg name="label" type="s"/><arg name="guide" type="s"/></signal>
  </interface>
</node>)xml";

// Packs the pixmaps as the protocol's array of (width, height, bytes). The result is a floating
// reference, which the caller hands on to GDBus or to an enclosing variant.
GVariant* pixmap_array(const std::vector<SniPixmap>& pixmaps) {
    GVariantBuilder builder;
    // The element type is spelled out because an empty vector adds no element to infer it from;
    // with it, no pixmaps give a valid empty array.
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    for (const auto& pixmap : pixmaps) {
        // The bytes are copied into the variant, so a reply still being sent does not depend on
        // pixmaps_, which the next drawing replaces.
        GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmap.argb.data(),
                                                    pixmap.argb.size(), 1);
        g_variant_builder_add(&builder, "(ii@ay)", pixmap.width, pixmap.height, bytes);
    }
    return g_variant_builder_end(&builder);
}

GVariant* empty_pixmaps() {
    return pixmap_array({});
}

// How many device pixels make a point on this display: hosts report clicks in device pixels,
// while GDK, and with it the panel's placement, works in points. X11 scales every monitor
// alike, so the primary monitor speaks for all.
double device_pixels_per_point() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) {
        return 1.0;
    }
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // A display may name no primary monitor, as on Wayland; the first monitor stands in, and with
    // no monitor at all the scale is 1.
    if (monitor == nullptr) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    const int scale = monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1;
    return scale > 0 ? scale : 1.0;
}

// The theme's text colour, as a label in a window has it, from the theme's dark variant when
// `dark`; none without a display.
std::optional<Rgb> theme_foreground(bool dark) {
    // Widgets cannot be created without a display, so this comes before the first of them.
    if (gdk_display_get_default() == nullptr) {
        return std::nullopt;
    }
    // The window is never shown. It exists so that the label's style is resolved in the place
    // where the theme's rules expect a label.
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* label = gtk_label_new("");
    gtk_container_add(GTK_CONTAINER(window), label);
    GtkStyleContext* style = gtk_widget_get_style_context(label);
    if (dark) {
        gchar* theme = nullptr;
        g_object_get(gtk_settings_get_default(), "gtk-theme-name", &theme, nullptr);
        // Owned by GTK, kept for the run. The label takes its colour from the window.
        if (GtkCssProvider* variant = gtk_css_provider_get_named(theme, "dark")) {
            // A provider added to a style context applies to that widget alone, not to its
            // children, so the window and the label each need it. Application priority ranks above
            // the theme's own, which lets the dark variant win.
            for (GtkWidget* widget : {window, label}) {
                gtk_style_context_add_provider(gtk_widget_get_style_context(widget),
                                               GTK_STYLE_PROVIDER(variant),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
            }
        }
        g_free(theme);
    }
    GdkRGBA colour;
    // The colour is copied out before the window is destroyed, since the style context belongs to
    // the label and goes with it.
    gtk_style_context_get_color(style, gtk_style_context_get_state(style), &colour);
    gtk_widget_destroy(window);
    return Rgb{colour.red, colour.green, colour.blue};
}

// Whether xfce4-panel draws its panels dark whatever the application theme (its "dark mode",
// on by default), as its settings daemon tells.
bool xfce_panel_is_dark(GDBusConnection* connection) {
    // Blocks the calling thread until the answer or the timeout. Without an answer, as when no
    // such daemon can be reached or the property is not set, the panel counts as not dark and the
    // theme's ordinary colour is used.
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.xfce.Xfconf", "/org/xfce/Xfconf", "org.xfce.Xfconf", "GetProperty",
        g_variant_new("(ss)", "xfce4-panel", "/panels/dark-mode"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, kXfconfTimeoutMs, nullptr, nullptr);
    if (reply == nullptr) {
        return false;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    // The reply wraps a value of whatever type is stored, and reading a boolean from another type
    // is an error in GLib, so the type is tested first.
    const bool dark =
        g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return dark;
}

} // namespace

// Turns the point a host reports into points for placing the panel, or nothing when it does not
// tell where the icon is. On X11 with a scale of 2, a click at 3000, 20 becomes 1500, 10; 0, 20 is
// still a valid point, since only both zeros together mean unknown.
std::optional<Point> host_click_point(int x, int y, bool screen_coordinates,
                                      double device_pixels_per_point) {
    // Some hosts send 0, 0 when they do not know where the icon is; the panel then goes by the
    // pointer instead of the screen's corner. Only on X11 do the host and we share the
    // screen's coordinates: a host on Wayland knows no more than where in its own window the
    // click fell (waybar sends such points), so there the point says nothing of where the
    // icon is.
    if ((x == 0 && y == 0) || !screen_coordinates) {
        return std::nullopt;
    }
    // A zero or negative scale counts as 1, so the division below never meets zero.
    const double scale = device_pixels_per_point > 0.0 ? device_pixels_per_point : 1.0;
    return Point{x / scale, y / scale};
}

// The C callbacks for GDBus, GObject and dbusmenu. Being nested, they reach the item's private
// members. Each gets the item as a bare pointer that keeps nothing alive, so a registration made
// with it has to be undone in the destructor.
struct SniStatusItem::Glue {
    static void method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                            const gchar* method, GVariant* parameters,
                            GDBusMethodInvocation* invocation, gpointer data) {
        auto* item = static_cast<SniStatusItem*>(data);
        const std::string_view name = method;
        if (name == "Activate") {
            gint32 x = 0;
            gint32 y = 0;
            g_variant_get(parameters, "(ii)", &x, &y);
            // Keeps the raw coordinates as the host sent them, even when they cannot serve as a
            // place for the panel.
            item->host_point_ = Point{static_cast<double>(x), static_cast<double>(y)};
            // Without a usable point the earlier anchor_ stays as it was. Both fields are set
            // before the activated handler runs, so the handler sees this click's values.
            if (auto point = host_click_point(x, y, display_kind() == DisplayKind::X11,
                                              device_pixels_per_point())) {
                item->anchor_ = point;
            }
            // Answers before running the handler, so that the host does not wait for whatever the
            // handler does.
            g_dbus_method_invocation_return_value(invocation, nullptr);
            if (item->handlers_.activated) {
                item->handlers_.activated();
            }
            return;
        }
        // The host opens our menu itself; a middle click and scrolling do nothing.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    static GVariant* get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                  const gchar* property, GError** error, gpointer data) {
        auto* item = static_cast<SniStatusItem*>(data);
        const std::string_view name = property;
        if (name == "Category") {
            return g_variant_new_string("ApplicationStatus");
        }
        if (name == "Id") {
            return g_variant_new_string(kItemId);
        }
        if (name == "Title") {
            return g_variant_new_string(kTitle);
        }
        if (name == "XAyatanaLabel" || name == "XAyatanaLabelGuide") {
            // The guide is the widest text the label will take; hosts size the label by it.
            return g_variant_new_string(item->label_.c_str());
        }
        if (name == "Status") {
            return g_variant_new_string("Active");
        }
        if (name == "WindowId") {
            return g_variant_new_int32(0);
        }
        if (name == "IconName" || name == "OverlayIconName" || name == "AttentionIconName" ||
            name == "AttentionMovieName") {
            return g_variant_new_string("");
        }
        if (name == "IconPixmap") {
            return pixmap_array(item->pixmaps_);
        }
        if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") {
            return empty_pixmaps();
        }
        if (name == "ToolTip") {
            // The fields are icon name, icon pixmaps, title and text. The tooltip goes in as the
            // title, the part hosts show first.
            return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), item->tooltip_.c_str(), "");
        }
        if (name == "ItemIsMenu") {
            // False asks the host to call Activate on a primary click instead of opening the menu.
            return g_variant_new_boolean(FALSE);
        }
        if (name == "Menu") {
            return g_variant_new_object_path(kMenuPath);
        }
        // GDBus requires the error to be set whenever null is returned; it is sent to the caller
        // as the reply.
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
        return nullptr;
    }

    static void watcher_appeared(GDBusConnection* connection, const gchar*, const gchar*,
                                 gpointer data) {
        // A new watcher (a panel that started or restarted) learns about us.
        auto* item = static_cast<SniStatusItem*>(data);
        // Sent without waiting, and the reply is not looked at: a failure leaves the item
        // exported, and the next watcher to appear is told again.
        g_dbus_connection_call(connection, kWatcherName, kWatcherPath, kWatcherName,
                               "RegisterStatusNotifierItem",
                               g_variant_new("(s)", item->bus_name_.c_str()), nullptr,
                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    }

    // Watching starts only once our name is held, because a watcher told of a name nobody owns yet
    // could not reach us through it.
    static void name_acquired(GDBusConnection* connection, const gchar*, gpointer data) {
        auto* item = static_cast<SniStatusItem*>(data);
        // The name can be lost and acquired again, and this runs each time; the test keeps it to
        // one watch, whose id the destructor can release.
        if (item->watcher_id_ == 0) {
            item->watcher_id_ = g_bus_watch_name_on_connection(
                connection, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE, watcher_appeared, nullptr,
                item, nullptr);
        }
    }

    // The order matters: colours first, then the pixmaps drawn with them, then the signal that
    // makes hosts fetch the pixmaps. If drawing fails, the previous pixmaps remain in place.
    static void theme_changed(GObject*, GParamSpec*, gpointer data) {
        auto* item = static_cast<SniStatusItem*>(data);
        item->follow_theme();
        item->draw_icons();
        item->emit("NewIcon");
    }

    static void xfconf_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar*, GVariant* parameters, gpointer data) {
        const gchar* channel = nullptr;
        const gchar* property = nullptr;
        // Unpacking with a format that does not match is an error in GLib, so other shapes are
        // passed over. Both pointers then stay null, and the channel test below stops before the
        // property is read. The strings are borrowed from `parameters` and last only as long as
        // this call.
        if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) {
            g_variant_get(parameters, "(&s&sv)", &channel, &property, nullptr);
        }
        if (channel != nullptr && std::string_view(channel) == "xfce4-panel" &&
            std::string_view(property) == "/panels/dark-mode") {
            // The new value in the signal is not used: follow_theme asks the daemon for it again.
            // The null arguments do no harm, as theme_changed reads only `data`.
            theme_changed(nullptr, nullptr, data);
        }
    }

    static void menu_activated(DbusmenuMenuitem* menu_item, guint, gpointer data) {
        auto* item = static_cast<SniStatusItem*>(data);
        // The id was attached when the menu was built; it belongs to the menu item and is freed
        // with it.
        const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(menu_item), "id"));
        if (id != nullptr && item->handlers_.menu_event) {
            item->handlers_.menu_event(id);
        }
    }
};

SniStatusItem::SniStatusItem(RgbaImage app_icon, Handlers handlers)
    : renderer_(std::move(app_icon)), handlers_(std::move(handlers)),
      tooltip_(shell::kTrayDefaultTooltip) {}

// The item is on the heap from the start because its callbacks hold its address. When starting
// fails, the unique_ptr destroys the half-started item, and the destructor undoes just the steps
// that were reached.
std::expected<std::unique_ptr<SniStatusItem>, std::string>
SniStatusItem::create(const std::vector<shell::TrayMenuItem>& menu, RgbaImage app_icon,
                      Handlers handlers) {
    std::unique_ptr<SniStatusItem> item(
        new SniStatusItem(std::move(app_icon), std::move(handlers)));
    if (auto started = item->start(menu); !started) {
        return std::unexpected(started.error());
    }
    return item;
}

std::expected<void, std::string>
SniStatusItem::start(const std::vector<shell::TrayMenuItem>& menu) {
    // Checked before anything touches the bus, so a missing icon fails with nothing to undo.
    if (!renderer_.has_app_icon()) {
        return std::unexpected(std::string(shell::kApplicationIconMissingText));
    }
    GError* error = nullptr;
    // This is the process's shared session connection. Dropping our reference does not close it,
    // so the registrations made on it outlive the item unless they are removed one by one.
    connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (connection_ == nullptr) {
        std::string text =
            fmt::format("The status item could not reach the session bus: {}", error->message);
        g_error_free(error);
        return std::unexpected(text);
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    // The third entry would be the property setter; it is null because the interface declares its
    // properties read-only.
    static const GDBusInterfaceVTable vtable = {Glue::method_call, Glue::get_property, nullptr, {}};
    object_id_ = g_dbus_connection_register_object(connection_, kItemPath, node->interfaces[0],
                                                   &vtable, this, nullptr, &error);
    g_dbus_node_info_unref(node);
    // An id of 0 means failure, with `error` set. The destructor reads the same 0 as nothing to
    // unregister.
    if (object_id_ == 0) {
        std::string text =
            fmt::format("The status item could not be registered: {}", error->message);
        g_error_free(error);
        return std::unexpected(text);
    }

    menu_server_ = dbusmenu_server_new(kMenuPath);
    menu_root_ = dbusmenu_menuitem_new();
    for (const auto& entry : menu) {
        DbusmenuMenuitem* child = dbusmenu_menuitem_new();
        if (entry.separator) {
            dbusmenu_menuitem_property_set(child, DBUSMENU_MENUITEM_PROP_TYPE, "separator");
        } else {
            dbusmenu_menuitem_property_set(child, DBUSMENU_MENUITEM_PROP_LABEL, entry.text.c_str());
            // The id is copied because `menu` belongs to the caller and need not outlive this
            // call; g_free releases the copy together with the menu item.
            g_object_set_data_full(G_OBJECT(child), "id", g_strdup(entry.id.c_str()), g_free);
            g_signal_connect(child, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                             G_CALLBACK(Glue::menu_activated), this);
        }
        dbusmenu_menuitem_property_set_bool(child, DBUSMENU_MENUITEM_PROP_ENABLED, entry.enabled);
        dbusmenu_menuitem_property_set_bool(child, DBUSMENU_MENUITEM_PROP_VISIBLE, entry.visible);
        dbusmenu_menuitem_child_append(menu_root_, child);
        // menu_items_ holds plain pointers: after the unref below, the root's reference is what
        // keeps the child alive. The pointers are therefore valid only as long as menu_root_ is
        // held.
        menu_items_.emplace_back(entry.id, child);
        g_object_unref(child);
    }
    dbusmenu_server_set_root(menu_server_, menu_root_);

    // The theme may change while we run (a light panel turned dark): redraw then.
    follow_theme();
    xfconf_id_ = g_dbus_connection_signal_subscribe(
        connection_, "org.xfce.Xfconf", "org.xfce.Xfconf", "PropertyChanged", "/org/xfce/Xfconf",
        nullptr, G_DBUS_SIGNAL_FLAGS_NONE, Glue::xfconf_changed, this, nullptr);
    if (GtkSettings* settings = gtk_settings_get_default()) {
        // Our own reference keeps the settings object valid until the destructor has disconnected
        // from it.
        settings_ = G_OBJECT(g_object_ref(settings));
        for (const char* property :
             {"notify::gtk-theme-name", "notify::gtk-application-prefer-dark-theme"}) {
            g_signal_connect(settings_, property, G_CALLBACK(Glue::theme_changed), this);
        }
    }

    // Until the page sends its first summary: the application icon alone.
    set_reading({}, "");

    // The process id keeps the names of several running instances apart: process 4242 takes
    // org.kde.StatusNotifierItem-4242-1.
    bus_name_ = fmt::format("org.kde.StatusNotifierItem-{}-1", ::getpid());
    // Comes last, since acquiring the name leads to registration and hosts then read the
    // properties and the menu at once. The name arrives later through the main loop, so success
    // here does not yet mean that a host shows the item.
    name_id_ =
        g_bus_own_name_on_connection(connection_, bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                     Glue::name_acquired, nullptr, this, nullptr);
    return {};
}

// Also runs for an item whose start failed midway, so each step is tested before it is undone. The
// callbacks are detached first and the connection they were registered on is released last.
SniStatusItem::~SniStatusItem() {
    if (xfconf_id_ != 0) {
        g_dbus_connection_signal_unsubscribe(connection_, xfconf_id_);
    }
    if (settings_ != nullptr) {
        g_signal_handlers_disconnect_by_data(settings_, this);
        g_object_unref(settings_);
    }
    if (watcher_id_ != 0) {
        g_bus_unwatch_name(watcher_id_);
    }
    if (name_id_ != 0) {
        g_bus_unown_name(name_id_);
    }
    if (object_id_ != 0) {
        g_dbus_connection_unregister_object(connection_, object_id_);
    }
    for (auto& [id, menu_item] : menu_items_) {
        // Has to precede the release of menu_root_, which may free these items. A host's late
        // request could also keep an item alive, and its signal would then call into a destroyed
        // object.
        g_signal_handlers_disconnect_by_data(menu_item, this);
    }
    if (menu_root_ != nullptr) {
        g_object_unref(menu_root_);
    }
    if (menu_server_ != nullptr) {
        g_object_unref(menu_server_);
    }
    if (connection_ != nullptr) {
        g_object_unref(connection_);
    }
}

// Broadcasts a signal of the item's interface to whoever listens, with no report of failure.
// Before the connection exists there is nobody to tell, so it does nothing.
void SniStatusItem::emit(const char* signal, GVariant* parameters) {
    if (connection_ == nullptr) {
        return;
    }
    g_dbus_connection_emit_signal(connection_, nullptr, kItemPath, kItemInterface, signal,
                                  parameters, nullptr);
}

// Only updates the renderer's colours; callers redraw and announce the icon themselves. Where no
// theme colour can be had, the renderer keeps the colours it has.
void SniStatusItem::follow_theme() {
    const char* variable = std::getenv("XDG_CURRENT_DESKTOP");
    const std::string_view desktop = variable != nullptr ? variable : "";
    // The desktop is tested first so that the blocking question to Xfce's daemon is asked only
    // where that panel is in use.
    const bool dark_panel = is_desktop(desktop, "XFCE") && xfce_panel_is_dark(connection_);
    if (auto foreground = theme_foreground(dark_panel)) {
        renderer_.set_colours(tray_colours(*foreground, desktop, shell::kTrayCachedAlpha));
    }
}

// Renders badge_ in every size into a local list and replaces pixmaps_ only when all have
// succeeded, so hosts never read a partial set. It emits nothing; the caller does that.
bool SniStatusItem::draw_icons() {
    // Hosts lay items out square and pick the size nearest their slot.
    std::vector<SniPixmap> pixmaps;
    for (int size : kTrayIconSizes) {
        CairoSurface surface = renderer_.render_badge(badge_, size);
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
            return false;
        }
        pixmaps.push_back(TrayRenderer::to_sni_pixmap(surface.get()));
    }
    pixmaps_ = std::move(pixmaps);
    return true;
}

// Shows a new badge and label. Setting the same label twice, say "42%", announces the icon both
// times but the label only once.
bool SniStatusItem::set_reading(const TrayBadge& badge, std::string_view label) {
    // draw_icons reads badge_, so the new badge is stored before drawing. On failure the old one
    // is put back; otherwise the next theme change would draw a badge whose setting was reported
    // as failed. The label is not touched in that case.
    const TrayBadge previous = std::exchange(badge_, badge);
    if (!draw_icons()) {
        badge_ = previous;
        return false;
    }
    emit("NewIcon");
    if (label_ != label) {
        label_ = label;
        emit("XAyatanaNewLabel", g_variant_new("(ss)", label_.c_str(), label_.c_str()));
    }
    return true;
}

// Hosts are told even when the text is unchanged; they fetch it through the ToolTip property.
bool SniStatusItem::set_tooltip(std::string_view tooltip) {
    tooltip_ = tooltip;
    emit("NewToolTip");
    return true;
}

// Finds the entry by its id among those built at start, and gives false when the menu has no such
// entry. dbusmenu passes the new label on to the host itself, so no signal is emitted here.
bool SniStatusItem::set_entry_text(shell::TrayMenuEntry entry, std::string_view text) {
    const std::string_view id = shell::tray_menu_entry_id(entry);
    for (auto& [entry_id, menu_item] : menu_items_) {
        if (entry_id == id) {
            // A string_view need not end in a null character, which the C call below relies on,
            // hence the copy.
            const std::string label(text);
            return dbusmenu_menuitem_property_set(menu_item, DBUSMENU_MENUITEM_PROP_LABEL,
                                                  label.c_str()) != FALSE;
        }
    }
    return false;
}

bool SniStatusItem::set_right_to_left(bool right_to_left) {
    // The server exists only once start has built the menu; until then there is nothing to give a
    // direction to.
    if (menu_server_ == nullptr) {
        return false;
    }
    // The host lays the menu out in the direction the menu's server announces.
    dbusmenu_server_set_text_direction(menu_server_, right_to_left ? DBUSMENU_TEXT_DIRECTION_RTL
                                                                   : DBUSMENU_TEXT_DIRECTION_LTR);
    return true;
}

} // namespace tessaline::platform::linux_desktop
