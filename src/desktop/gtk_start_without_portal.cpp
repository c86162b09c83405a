/*
 * Puts a message filter on the process's shared session-bus connection, so that a question for the
 * portal's owner gets a "no owner" error in place of the bus's successful answer. Going out, the
 * filter notes the serial of each matching GetNameOwner call and lets the call pass; coming in, it
 * swaps the reply that carries a noted serial for an error it builds itself. Other traffic passes
 * unchanged. The noted serials live in a mutex-guarded set owned by the filter, which the
 * destructor takes off the connection again.
 */
#include "desktop/gtk_start_without_portal.h"

#include <mutex>
#include <set>
#include <string_view>

namespace tessaline::platform::linux_desktop {
namespace {

constexpr const char* kBusName = "org.freedesktop.DBus";

// The serials of the questions for the portal's owner still awaiting the bus's reply. The filter
// runs on GDBus's worker thread, and may run once more after it was removed: the state goes with
// the filter's own destroy notification.
struct Lookups {
    std::mutex mutex;
    std::set<guint32> serials;
};

bool asks_for_portal_owner(GDBusMessage* message) {
    if (g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL ||
        g_strcmp0(g_dbus_message_get_destination(message), kBusName) != 0 ||
        g_strcmp0(g_dbus_message_get_member(message), "GetNameOwner") != 0) {
        return false;
    }
    GVariant* body = g_dbus_message_get_body(message);
    // The type is checked before unpacking, since g_variant_get demands a body that fits its
    // format; `&s` then borrows the text from the body, so nothing is freed here.
    if (body == nullptr || !g_variant_is_of_type(body, G_VARIANT_TYPE("(s)"))) {
        return false;
    }
    const gchar* name = nullptr;
    g_variant_get(body, "(&s)", &name);
    return std::string_view(name) == kDesktopPortalName;
}

GDBusMessage* hide_portal_owner(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                gpointer data) {
    auto* lookups = static_cast<Lookups*>(data);
    if (!incoming) {
        if (asks_for_portal_owner(message)) {
            std::lock_guard lock(lookups->mutex);
            lookups->serials.insert(g_dbus_message_get_serial(message));
        }
        return message;
    }
    if (g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_RETURN) {
        return message;
    }
    const guint32 reply_serial = g_dbus_message_get_reply_serial(message);
    {
        std::lock_guard lock(lookups->mutex);
        // Erasing is both the test and the cleanup: with 12 noted, the reply to 12 removes it and
        // is replaced, while a reply to 13 erases nothing and passes.
        if (lookups->serials.erase(reply_serial) == 0) {
            return message;
        }
    }
    // The bus's own answer for a name nobody owns.
    GDBusMessage* no_owner = g_dbus_message_new();
    g_dbus_message_set_message_type(no_owner, G_DBUS_MESSAGE_TYPE_ERROR);
    g_dbus_message_set_flags(no_owner, G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
    g_dbus_message_set_serial(no_owner, g_dbus_message_get_serial(message));
    // GDBus pairs an answer with its waiting call by this serial; without it the caller would wait
    // on.
    g_dbus_message_set_reply_serial(no_owner, reply_serial);
    g_dbus_message_set_sender(no_owner, g_dbus_message_get_sender(message));
    g_dbus_message_set_destination(no_owner, g_dbus_message_get_destination(message));
    g_dbus_message_set_error_name(no_owner, "org.freedesktop.DBus.Error.NameHasNoOwner");
    g_dbus_message_set_body(no_owner, g_variant_new("(s)", "The name is not owned"));
    // The filter owns the message it is handed, so it must release the one it does not return.
    g_object_unref(message);
    return no_owner;
}

} // namespace

GtkStartWithoutPortal::GtkStartWithoutPortal()
    : connection_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    if (connection_ == nullptr) {
        return; // no bus: GTK asks nothing either
    }
    filter_id_ =
        g_dbus_connection_add_filter(connection_, hide_portal_owner, new Lookups,
                                     [](gpointer data) { delete static_cast<Lookups*>(data); });
}

GtkStartWithoutPortal::~GtkStartWithoutPortal() {
    if (connection_ == nullptr) {
        return;
    }
    g_dbus_connection_remove_filter(connection_, filter_id_);
    g_object_unref(connection_);
}

} // namespace tessaline::platform::linux_desktop
