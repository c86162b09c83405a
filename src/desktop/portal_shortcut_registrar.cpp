#include "desktop/portal_shortcut_registrar.h"

#include "shell/panel_shortcut.h"
#include "support/platform_texts.h"
#include "support/text.h"

#include <algorithm>

#include <fmt/format.h>

namespace tessaline::platform::linux_desktop {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kShortcutId = "open-panel";
constexpr const char* kShortcutDescription = "Open the Tessaline panel";

// One portal request: the call, then its Response signal on the request's own object. The
// signal is awaited in a main context of this call's own, so that any thread may wait, the
// main thread included, and nothing else runs meanwhile.
class PortalRequest {
public:
    PortalRequest(GDBusConnection* connection, const std::string& token)
        : connection_(connection), context_(g_main_context_new()) {
        // The portal answers on an object named after our connection and the token we chose;
        // listening before the call leaves no gap for the answer to slip through.
        std::string sender = g_dbus_connection_get_unique_name(connection) + 1;
        std::replace(sender.begin(), sender.end(), '.', '_');
        path_ = fmt::format("{}/request/{}/{}", kPortalPath, sender, token);
        g_main_context_push_thread_default(context_);
        subscription_ = g_dbus_connection_signal_subscribe(
            connection, kPortalName, "org.freedesktop.portal.Request", "Response", path_.c_str(),
            nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_response, this, nullptr);
    }

    ~PortalRequest() {
        g_dbus_connection_signal_unsubscribe(connection_, subscription_);
        g_main_context_pop_thread_default(context_);
        if (results_ != nullptr) {
            g_variant_unref(results_);
        }
        g_main_context_unref(context_);
    }

    PortalRequest(const PortalRequest&) = delete;
    PortalRequest& operator=(const PortalRequest&) = delete;

    // Calls `method` and waits for the response; its results when the portal granted the
    // request (response 0), else none.
    GVariant* call(const char* method, GVariant* parameters) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, kPortalName, kPortalPath, kShortcutsInterface, method, parameters,
            G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        if (reply == nullptr) {
            g_error_free(error);
            return nullptr;
        }
        g_variant_unref(reply);
        GSource* deadline = g_timeout_source_new_seconds(
            static_cast<guint>(PortalShortcutRegistrar::kAnswerDeadline.count()));
        g_source_set_callback(
            deadline,
            [](gpointer data) {
                static_cast<PortalRequest*>(data)->answered_ = true;
                return G_SOURCE_REMOVE;
            },
            this, nullptr);
        g_source_attach(deadline, context_);
        while (!answered_) {
            g_main_context_iteration(context_, TRUE);
        }
        g_source_destroy(deadline);
        g_source_unref(deadline);
        return response_ == 0 ? results_ : nullptr;
    }

private:
    static void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                            const gchar*, GVariant* parameters, gpointer data) {
        auto* request = static_cast<PortalRequest*>(data);
        if (request->answered_ || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) {
            return;
        }
        g_variant_get(parameters, "(u@a{sv})", &request->response_, &request->results_);
        request->answered_ = true;
    }

    GDBusConnection* connection_;
    GMainContext* context_;
    std::string path_;
    guint subscription_ = 0;
    bool answered_ = false;
    guint32 response_ = 2;
    GVariant* results_ = nullptr;
};

// Our shortcut as the portal takes it: its id, what it does, and the keys we would like.
GVariant* shortcuts_variant(const std::string& trigger) {
    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&properties, "{sv}", "description",
                          g_variant_new_string(kShortcutDescription));
    g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                          g_variant_new_string(trigger.c_str()));
    g_variant_builder_add(&shortcuts, "(sa{sv})", kShortcutId, &properties);
    return g_variant_builder_end(&shortcuts);
}

// The desktop's name of the key it binds for our shortcut in a list of shortcuts
// (a(sa{sv})): "" when ours is listed without a key, none when it is not listed.
std::optional<std::string> key_in_list(GVariant* list) {
    std::optional<std::string> key;
    GVariantIter iter;
    g_variant_iter_init(&iter, list);
    const gchar* id = nullptr;
    GVariant* properties = nullptr;
    while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
        if (std::string_view(id) == kShortcutId) {
            const gchar* described = nullptr;
            key = g_variant_lookup(properties, "trigger_description", "&s", &described) ? described
                                                                                        : "";
        }
        g_variant_unref(properties);
    }
    return key;
}

// The same in the results of a request, under "shortcuts".
std::optional<std::string> key_in_results(GVariant* results) {
    GVariant* list = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"));
    if (list == nullptr) {
        return std::nullopt;
    }
    auto key = key_in_list(list);
    g_variant_unref(list);
    return key;
}

} // namespace

std::optional<std::string> portal_trigger(std::string_view text) {
    if (!shell::is_accepted_shortcut_text(text)) {
        return std::nullopt;
    }
    const std::string_view modifier = text.substr(17, text.size() - 19);
    std::string trigger = "CTRL+";
    for (char c : modifier) {
        trigger += ascii_upper(c);
    }
    trigger += '+';
    trigger += ascii_lower(text.back());
    return trigger;
}

PortalShortcutRegistrar::PortalShortcutRegistrar(std::function<void()> pressed)
    : pressed_(std::move(pressed)) {
    connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (connection_ != nullptr) {
        activated_id_ = g_dbus_connection_signal_subscribe(
            connection_, kPortalName, kShortcutsInterface, "Activated", kPortalPath, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, on_activated, this, nullptr);
        changed_id_ = g_dbus_connection_signal_subscribe(
            connection_, kPortalName, kShortcutsInterface, "ShortcutsChanged", kPortalPath, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, on_shortcuts_changed, this, nullptr);
    }
}

PortalShortcutRegistrar::~PortalShortcutRegistrar() {
    if (connection_ == nullptr) {
        return;
    }
    g_dbus_connection_signal_unsubscribe(connection_, activated_id_);
    g_dbus_connection_signal_unsubscribe(connection_, changed_id_);
    for (const auto& [text, session] : sessions_) {
        close_session(session.path);
    }
    g_object_unref(connection_);
}

void PortalShortcutRegistrar::on_activated(GDBusConnection*, const gchar*, const gchar*,
                                           const gchar*, const gchar*, GVariant* parameters,
                                           gpointer data) {
    auto* registrar = static_cast<PortalShortcutRegistrar*>(data);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) {
        return;
    }
    const gchar* session = nullptr;
    const gchar* id = nullptr;
    g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
    bool ours = false;
    {
        std::lock_guard lock(registrar->mutex_);
        for (const auto& [text, bound] : registrar->sessions_) {
            ours = ours || bound.path == session;
        }
    }
    if (ours && std::string_view(id) == kShortcutId && registrar->pressed_) {
        registrar->pressed_();
    }
}

// The user changed the keys in the desktop's own settings.
void PortalShortcutRegistrar::on_shortcuts_changed(GDBusConnection*, const gchar*, const gchar*,
                                                   const gchar*, const gchar*, GVariant* parameters,
                                                   gpointer data) {
    auto* registrar = static_cast<PortalShortcutRegistrar*>(data);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oa(sa{sv}))"))) {
        return;
    }
    const gchar* session = nullptr;
    GVariant* list = nullptr;
    g_variant_get(parameters, "(&o@a(sa{sv}))", &session, &list);
    const std::string key = key_in_list(list).value_or("");
    g_variant_unref(list);
    std::lock_guard lock(registrar->mutex_);
    for (auto& [text, bound] : registrar->sessions_) {
        if (bound.path == session) {
            bound.key = key;
        }
    }
}

std::optional<std::string> PortalShortcutRegistrar::unavailable() {
    if (connection_ != nullptr) {
        GVariant* version = g_dbus_connection_call_sync(
            connection_, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", kShortcutsInterface, "version"), G_VARIANT_TYPE("(v)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (version != nullptr) {
            g_variant_unref(version);
            // The portal may offer the interface and route it to a backend that cannot serve
            // it on this desktop (KDE's, installed on GNOME or sway, refuses every session
            // outside Plasma): a session of its own, closed at once, tells.
            if (auto session = create_session(next_token() + "_probe", nullptr)) {
                close_session(session->first);
                return std::nullopt;
            }
        }
    }
    return std::string(platform_text::shortcut_desktop_offers_none);
}

std::optional<std::string> PortalShortcutRegistrar::desktop_key(std::string_view text) {
    std::lock_guard lock(mutex_);
    const auto found = sessions_.find(text);
    if (found == sessions_.end()) {
        return std::nullopt;
    }
    return found->second.key;
}

std::string PortalShortcutRegistrar::next_token() {
    std::lock_guard lock(mutex_);
    return fmt::format("tessaline{}", next_token_++);
}

std::optional<std::pair<std::string, std::optional<std::string>>>
PortalShortcutRegistrar::create_session(const std::string& session_token, GVariant* shortcuts) {
    const std::string token = next_token();
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "session_handle_token",
                          g_variant_new_string(session_token.c_str()));
    if (shortcuts != nullptr) {
        // KDE's portal of Plasma 5.27 files the shortcuts it is given here with the desktop's
        // keys and answers the key it bound; from BindShortcuts alone it binds nothing and only
        // opens its key settings. Other portals ignore the option.
        g_variant_builder_add(&options, "{sv}", "shortcuts", shortcuts);
    }
    PortalRequest request(connection_, token);
    GVariant* results = request.call("CreateSession", g_variant_new("(a{sv})", &options));
    if (results == nullptr) {
        return std::nullopt;
    }
    // Portals send the session's path as a string; accept an object path as well.
    GVariant* handle = g_variant_lookup_value(results, "session_handle", nullptr);
    if (handle == nullptr || !(g_variant_is_of_type(handle, G_VARIANT_TYPE_STRING) ||
                               g_variant_is_of_type(handle, G_VARIANT_TYPE_OBJECT_PATH))) {
        if (handle != nullptr) {
            g_variant_unref(handle);
        }
        return std::nullopt;
    }
    std::string session = g_variant_get_string(handle, nullptr);
    g_variant_unref(handle);
    if (!g_variant_is_object_path(session.c_str())) {
        return std::nullopt;
    }
    return std::pair{session, key_in_results(results)};
}

void PortalShortcutRegistrar::close_session(const std::string& session) {
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, kPortalName, session.c_str(), "org.freedesktop.portal.Session", "Close",
        nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply != nullptr) {
        g_variant_unref(reply);
    }
}

bool PortalShortcutRegistrar::register_shortcut(std::string_view text) {
    const auto trigger = portal_trigger(text);
    if (!trigger || connection_ == nullptr) {
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        if (sessions_.contains(text)) {
            return true;
        }
    }
    // Each shortcut's session has a name of its own, the same at every start: a desktop that
    // keeps the keys in its own settings files them under that name, so that the key the user
    // chose there is found again.
    std::string session_token = ascii_lowercase("tessaline_" + *trigger);
    std::ranges::replace(session_token, '+', '_');
    const auto created = create_session(session_token, shortcuts_variant(*trigger));
    if (!created) {
        return false;
    }
    const auto& [session, named] = *created;
    // Recorded before binding, so that no activation of the new binding is missed.
    {
        std::lock_guard lock(mutex_);
        sessions_.insert_or_assign(std::string(text), Session{session, named.value_or("")});
    }
    if (named && !named->empty()) {
        // Bound with the session: binding again would only open the desktop's key settings.
        return true;
    }
    const std::string token = next_token();
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    PortalRequest request(connection_, token);
    GVariant* results =
        request.call("BindShortcuts", g_variant_new("(o@a(sa{sv})sa{sv})", session.c_str(),
                                                    shortcuts_variant(*trigger), "", &options));
    if (results == nullptr) {
        // Declined, or the portal failed.
        {
            std::lock_guard lock(mutex_);
            sessions_.erase(std::string(text));
        }
        close_session(session);
        return false;
    }
    // The portal answers the shortcuts it bound. Ours may be missing or have no key yet: the
    // desktop then asks the user to choose the key in its own settings, and the one chosen
    // arrives through the session, which stays open.
    const std::string key = key_in_results(results).value_or("");
    std::lock_guard lock(mutex_);
    if (auto found = sessions_.find(text); found != sessions_.end()) {
        found->second.key = key;
    }
    return true;
}

bool PortalShortcutRegistrar::release_shortcut(std::string_view text) {
    std::string session;
    {
        std::lock_guard lock(mutex_);
        auto found = sessions_.find(text);
        if (found == sessions_.end()) {
            return false;
        }
        session = found->second.path;
        sessions_.erase(found);
    }
    // Closing the session ends its binding.
    close_session(session);
    return true;
}

} // namespace tessaline::platform::linux_desktop
