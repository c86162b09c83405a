#include "desktop/dbus_notifier.h"

#include "support/process.h"

#include <chrono>
#include <gio/gio.h>
#include <optional>
#include <sys/wait.h>
#include <vector>

namespace tessaline::platform::linux_desktop {
namespace {

constexpr const char* kServiceName = "org.freedesktop.Notifications";
constexpr const char* kServicePath = "/org/freedesktop/Notifications";
constexpr const char* kAppId = "app.tessaline.desktop";

struct CallResult {
    GVariant* value = nullptr;
    GError* error = nullptr;
    bool done = false;
};

NotifierFault fault_of(const GError* error) {
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMED_OUT) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY)) {
        return NotifierFault::timed_out;
    }
    if (error->domain == G_DBUS_ERROR && (error->code == G_DBUS_ERROR_SERVICE_UNKNOWN ||
                                          error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
                                          (error->code >= G_DBUS_ERROR_SPAWN_EXEC_FAILED &&
                                           error->code <= G_DBUS_ERROR_SPAWN_NO_MEMORY))) {
        return NotifierFault::no_server;
    }
    return NotifierFault::refused;
}

// Calls `method` of the notification server and waits for its answer, at most the server's wait.
std::expected<GVariant*, NotifierFault> call_server(const char* method, GVariant* parameters,
                                                    const GVariantType* reply_type) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        g_clear_error(&error);
        if (parameters != nullptr) {
            g_variant_unref(g_variant_ref_sink(parameters));
        }
        return std::unexpected(NotifierFault::no_server);
    }
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    CallResult result;
    const auto timeout =
        std::chrono::duration_cast<std::chrono::milliseconds>(kNotificationServerWait).count();
    g_dbus_connection_call(
        bus, kServiceName, kServicePath, kServiceName, method, parameters, reply_type,
        G_DBUS_CALL_FLAGS_NONE, static_cast<int>(timeout), nullptr,
        [](GObject* source, GAsyncResult* answer, gpointer data) {
            auto* into = static_cast<CallResult*>(data);
            into->value = g_dbus_connection_call_finish(reinterpret_cast<GDBusConnection*>(source),
                                                        answer, &into->error);
            into->done = true;
        },
        &result);
    while (!result.done) {
        g_main_context_iteration(context, TRUE);
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    g_object_unref(bus);
    if (result.value == nullptr) {
        const NotifierFault fault =
            result.error != nullptr ? fault_of(result.error) : NotifierFault::refused;
        g_clear_error(&result.error);
        return std::unexpected(fault);
    }
    return result.value;
}

} // namespace

std::expected<NotificationServer, NotifierFault> DbusNotifier::server() {
    auto answer = call_server("GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"));
    if (!answer) {
        return std::unexpected(answer.error());
    }
    NotificationServer server;
    GVariantIter* capabilities = nullptr;
    g_variant_get(*answer, "(as)", &capabilities);
    const gchar* capability = nullptr;
    while (g_variant_iter_next(capabilities, "&s", &capability)) {
        if (std::string_view(capability) == "body-markup") {
            server.body_markup = true;
        }
    }
    g_variant_iter_free(capabilities);
    g_variant_unref(*answer);
    return server;
}

std::expected<void, NotifierFault> DbusNotifier::notify(std::string_view id, std::string_view title,
                                                        std::string_view body) {
    std::uint32_t replaces = 0;
    {
        std::lock_guard lock(mutex_);
        if (auto known = server_ids_.find(id); known != server_ids_.end()) {
            replaces = known->second;
        }
    }
    const std::string summary(title);
    const std::string text(body);
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(kAppId));
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", "Tessaline", replaces, kAppId,
                                         summary.c_str(), text.c_str(), nullptr, &hints, -1);
    auto answer = call_server("Notify", parameters, G_VARIANT_TYPE("(u)"));
    if (!answer) {
        return std::unexpected(answer.error());
    }
    std::uint32_t shown = 0;
    g_variant_get(*answer, "(u)", &shown);
    g_variant_unref(*answer);
    std::lock_guard lock(mutex_);
    server_ids_.insert_or_assign(std::string(id), shown);
    return {};
}

bool DbusNotifier::open_settings() {
    struct DesktopSettings {
        std::string_view desktop;
        const char* program;
        std::vector<std::string> args;
    };
    const DesktopSettings known[] = {
        {"GNOME", "/usr/bin/gnome-control-center", {"notifications"}},
        {"KDE", "/usr/bin/systemsettings", {"kcm_notifications"}},
        {"XFCE", "/usr/bin/xfce4-notifyd-config", {}},
    };
    const auto& env = environment_snapshot();
    const std::string desktops = env_get(env, "XDG_CURRENT_DESKTOP").value_or("");
    for (const auto& settings : known) {
        // A list such as "ubuntu:GNOME".
        std::string_view rest = desktops;
        bool named = false;
        while (!rest.empty() && !named) {
            const auto colon = rest.find(':');
            named = rest.substr(0, colon) == settings.desktop;
            rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        }
        if (!named) {
            continue;
        }
        SpawnOptions options;
        options.program = settings.program;
        options.args = settings.args;
        options.env = env;
        auto child = spawn_process(options);
        if (!child) {
            return true;
        }
        // Started is enough: the settings window stays open for as long as the user likes.
        release_child(std::move(*child));
        return false;
    }
    return true;
}

} // namespace tessaline::platform::linux_desktop
