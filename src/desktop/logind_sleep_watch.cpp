/*
 * Connects to the system bus asynchronously, then subscribes to logind's sleep signal and runs the
 * callback on each wake-up. The constructor only starts the connection attempt; the subscription
 * exists once that has succeeded. Results and signals arrive through the main context of the
 * constructing thread, so that thread decides where the callback runs.
 */
#include "desktop/logind_sleep_watch.h"

namespace tessaline::platform::linux_desktop {

LogindSleepWatch::LogindSleepWatch(std::function<void()> woke)
    : woke_(std::move(woke)), cancellable_(g_cancellable_new()) {
    g_bus_get(G_BUS_TYPE_SYSTEM, cancellable_, connected, this);
}

LogindSleepWatch::~LogindSleepWatch() {
    // The pending connection attempt still calls back, with a cancelled result: it must not
    // reach this object any more.
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    // Zero means the connection never came about. Otherwise the subscription goes first, while the
    // connection is still held, since its handler points at this object.
    if (subscription_ != 0) {
        g_dbus_connection_signal_unsubscribe(connection_, subscription_);
    }
    if (connection_ != nullptr) {
        g_object_unref(connection_);
    }
}

void LogindSleepWatch::connected(GObject*, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_finish(result, &error);
    if (connection == nullptr) {
        // Cancelled (the watch is gone) or no system bus: no wake events.
        g_error_free(error);
        return;
    }
    // Only a successful result may touch `data`: after a cancelled one the watch is already
    // destroyed.
    auto* self = static_cast<LogindSleepWatch*>(data);
    self->connection_ = connection;
    self->subscription_ = g_dbus_connection_signal_subscribe(
        connection, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
        "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
            GVariant* parameters, gpointer watch) {
            if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) {
                return;
            }
            gboolean going_to_sleep = TRUE;
            g_variant_get(parameters, "(b)", &going_to_sleep);
            auto* owner = static_cast<LogindSleepWatch*>(watch);
            // The signal carries true before sleep and false after it, so one sleep and wake-up
            // runs the callback once, on the second signal.
            if (!going_to_sleep && owner->woke_) {
                owner->woke_();
            }
        },
        self, nullptr);
}

} // namespace tessaline::platform::linux_desktop
