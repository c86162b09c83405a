#include "desktop/portal_shortcut_registrar.h"

#include "desktop/gtk_start_without_portal.h"
#include "shell/panel_shortcut.h"
#include "support/platform_texts.h"
#include "support/text.h"

#include <algorithm>
#include <thread>

#include <fmt/format.h>

namespace tessaline::platform::linux_desktop {
namespace {

constexpr const char* kPortalName = kDesktopPortalName;
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kShortcutId = "open-panel";
constexpr const char* kShortcutDescription = "Open the Tessaline panel";
// The Name of our desktop entry: Plasma's shortcut settings show a registry entry by this name and
// take the icon of the application whose entry has it.
constexpr const char* kApplicationName = "Tessaline";
// KDE Plasma's key registry: KDE's portal files a session's shortcuts there as a component named
// after the session. It is asked, never started: where it does not run, the portal alone tells.
constexpr const char* kRegistryName = "org.kde.kglobalaccel";
constexpr const char* kRegistryPath = "/kglobalaccel";
constexpr const char* kRegistryInterface = "org.kde.KGlobalAccel";
constexpr const char* kRegistryComponentInterface = "org.kde.kglobalaccel.Component";
// Earlier versions named a session after its keys ("tessaline_ctrl_shift_k"), one registry
// component for every combination ever tried, each holding its keys.
constexpr std::string_view kEarlierSessionPrefix = "tessaline_";
constexpr gint kRegistryCallTimeoutMs = 10000;
// How long a closed session's keys may stay in use before they are taken back anyway, and how
// often the registry is asked meanwhile.
constexpr std::chrono::seconds kRegistryLetGoDeadline{2};
constexpr std::chrono::milliseconds kRegistryPollInterval{10};
// How long the question whether the portal offers shortcuts may wait for each of its answers. At
// login the portal may still be starting; a question it leaves unanswered is asked again later.
constexpr gint kAvailabilityCallTimeoutMs = 10000;
constexpr std::chrono::seconds kAvailabilityAnswerDeadline{10};

// Whether a failed call to the portal means that the portal did not answer at all (it is not on
// the bus yet, failed to start, or did not answer in time) rather than answering no.
bool portal_gave_no_answer(const GError* error) {
    for (const GDBusError code :
         {G_DBUS_ERROR_SERVICE_UNKNOWN, G_DBUS_ERROR_NAME_HAS_NO_OWNER, G_DBUS_ERROR_NO_REPLY,
          G_DBUS_ERROR_TIMEOUT, G_DBUS_ERROR_TIMED_OUT, G_DBUS_ERROR_DISCONNECTED,
          G_DBUS_ERROR_SPAWN_EXEC_FAILED, G_DBUS_ERROR_SPAWN_FORK_FAILED,
          G_DBUS_ERROR_SPAWN_CHILD_EXITED, G_DBUS_ERROR_SPAWN_CHILD_SIGNALED,
          G_DBUS_ERROR_SPAWN_FAILED, G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND}) {
        if (g_error_matches(error, G_DBUS_ERROR, code)) {
            return true;
        }
    }
    return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
           g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED);
}

// A call to the key registry; null when it fails or the registry does not run.
GVariant* call_registry(GDBusConnection* connection, const char* path, const char* interface,
                        const char* method, GVariant* arguments, const char* reply_type) {
    return g_dbus_connection_call_sync(
        connection, kRegistryName, path, interface, method, arguments,
        reply_type != nullptr ? G_VARIANT_TYPE(reply_type) : nullptr,
        G_DBUS_CALL_FLAGS_NO_AUTO_START, kRegistryCallTimeoutMs, nullptr, nullptr);
}

// Frees, without waiting, what the registry's component `component` holds: the registry drops
// the keys no session uses any more, and the component with them when nothing else is left, so
// that the desktop's settings stop listing it. Keys still in use are unregistered after that.
void release_registry_component_later(GDBusConnection* connection, const std::string& component,
                                      GCancellable* cancellable) {
    const std::string path = "/component/" + component;
    g_dbus_connection_call(connection, kRegistryName, path.c_str(), kRegistryComponentInterface,
                           "cleanUp", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                           kRegistryCallTimeoutMs, cancellable, nullptr, nullptr);
    g_dbus_connection_call(connection, kRegistryName, kRegistryPath, kRegistryInterface,
                           "unregister", g_variant_new("(ss)", component.c_str(), kShortcutId),
                           nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kRegistryCallTimeoutMs,
                           cancellable, nullptr, nullptr);
}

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

    // Calls `method` and waits for the response until `answer_deadline`; its results when the
    // portal granted the request (response 0), else none. `call_timeout_ms` bounds the call
    // itself (-1: the bus's default).
    GVariant* call(const char* method, GVariant* parameters,
                   std::chrono::seconds answer_deadline = PortalShortcutRegistrar::kAnswerDeadline,
                   gint call_timeout_ms = -1) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, kPortalName, kPortalPath, kShortcutsInterface, method, parameters,
            G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr, &error);
        if (reply == nullptr) {
            no_answer_ = portal_gave_no_answer(error);
            g_error_free(error);
            return nullptr;
        }
        g_variant_unref(reply);
        GSource* deadline =
            g_timeout_source_new_seconds(static_cast<guint>(answer_deadline.count()));
        g_source_set_callback(
            deadline,
            [](gpointer data) {
                auto* request = static_cast<PortalRequest*>(data);
                request->answered_ = true;
                request->no_answer_ = true;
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

    // Whether the last call failed for want of an answer rather than on the portal's own word.
    bool no_answer() const { return no_answer_; }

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
    bool no_answer_ = false;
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

// Whether the registry's keys of an action (its answer to "shortcut", (ai)) hold a key.
bool registry_reply_holds_key(GVariant* reply) {
    GVariantIter* iter = nullptr;
    g_variant_get(reply, "(ai)", &iter);
    gint32 key = 0;
    bool holds = false;
    while (g_variant_iter_next(iter, "i", &key)) {
        holds = holds || key != 0;
    }
    g_variant_iter_free(iter);
    return holds;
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
    : pressed_(std::move(pressed)), cancellable_(g_cancellable_new()) {
    connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (connection_ == nullptr) {
        return;
    }
    activated_id_ = g_dbus_connection_signal_subscribe(
        connection_, kPortalName, kShortcutsInterface, "Activated", kPortalPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, on_activated, this, nullptr);
    changed_id_ = g_dbus_connection_signal_subscribe(
        connection_, kPortalName, kShortcutsInterface, "ShortcutsChanged", kPortalPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, on_shortcuts_changed, this, nullptr);
    g_dbus_connection_call(connection_, kRegistryName, kRegistryPath, kRegistryInterface,
                           "allComponents", nullptr, G_VARIANT_TYPE("(ao)"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, kRegistryCallTimeoutMs, cancellable_,
                           on_registry_components, this);
}

PortalShortcutRegistrar::~PortalShortcutRegistrar() {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    if (connection_ == nullptr) {
        return;
    }
    g_dbus_connection_signal_unsubscribe(connection_, activated_id_);
    g_dbus_connection_signal_unsubscribe(connection_, changed_id_);
    if (portal_watch_id_ != 0) {
        g_bus_unwatch_name(portal_watch_id_);
    }
    // The keys stay with the desktop: at the next start the session finds them again.
    if (session_) {
        close_session(session_->path);
    }
    g_object_unref(connection_);
}

// The key registry's components: the ones earlier versions left are released.
void PortalShortcutRegistrar::on_registry_components(GObject* source, GAsyncResult* result,
                                                     gpointer data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply == nullptr) {
        // Cancelled (the registrar is gone), or no registry runs.
        g_error_free(error);
        return;
    }
    auto* registrar = static_cast<PortalShortcutRegistrar*>(data);
    GVariantIter* iter = nullptr;
    g_variant_get(reply, "(ao)", &iter);
    const gchar* path = nullptr;
    while (g_variant_iter_next(iter, "&o", &path)) {
        const std::string_view component =
            std::string_view(path).substr(std::string_view(path).find_last_of('/') + 1);
        if (component.starts_with(kEarlierSessionPrefix)) {
            release_registry_component_later(registrar->connection_, std::string(component),
                                             registrar->cancellable_);
        }
    }
    g_variant_iter_free(iter);
    g_variant_unref(reply);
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
        ours = registrar->session_ && registrar->session_->path == session;
    }
    if (ours && std::string_view(id) == kShortcutId && registrar->pressed_) {
        registrar->pressed_();
    }
}

// The user changed the keys in the desktop's own settings: the portal relays the keys its
// registry now gives the session.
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
    if (registrar->session_ && registrar->session_->path == session) {
        registrar->session_->key = key;
    }
}

void PortalShortcutRegistrar::watch_desktop_service(std::function<void()> appeared) {
    if (connection_ == nullptr || portal_watch_id_ != 0) {
        return;
    }
    portal_appeared_ = std::move(appeared);
    // Watched without starting it: a portal the bus can start is started by the next question.
    portal_watch_id_ = g_bus_watch_name_on_connection(
        connection_, kPortalName, G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
            static_cast<PortalShortcutRegistrar*>(data)->portal_appeared_();
        },
        nullptr, this, nullptr);
}

ShortcutAvailability PortalShortcutRegistrar::availability() {
    const ShortcutAvailability offers_none{
        .refusal = std::string(platform_text::shortcut_desktop_offers_none)};
    if (connection_ == nullptr) {
        return offers_none; // no session bus, for the whole run
    }
    GError* error = nullptr;
    GVariant* version = g_dbus_connection_call_sync(
        connection_, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", kShortcutsInterface, "version"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, kAvailabilityCallTimeoutMs, nullptr, &error);
    if (version == nullptr) {
        // A portal that answers without GlobalShortcuts offers none; one that is not there yet
        // may still start.
        const bool no_answer = portal_gave_no_answer(error);
        g_error_free(error);
        return {.refusal = offers_none.refusal, .definite = !no_answer};
    }
    g_variant_unref(version);
    // The portal may offer the interface and route it to a backend that cannot serve it on
    // this desktop (KDE's, installed on GNOME or sway, refuses every session outside Plasma): a
    // session of its own, closed at once, tells.
    bool no_answer = false;
    if (auto session = create_session(next_token() + "_probe", nullptr, &no_answer)) {
        close_session(session->first);
        return {};
    }
    return {.refusal = offers_none.refusal, .definite = !no_answer};
}

std::optional<bool> PortalShortcutRegistrar::registry_holds_key() {
    const gchar* action[] = {kSessionName, kShortcutId, "", "", nullptr};
    GVariant* reply = call_registry(connection_, kRegistryPath, kRegistryInterface, "shortcut",
                                    g_variant_new("(^as)", action), "(ai)");
    if (reply == nullptr) {
        return std::nullopt;
    }
    const bool holds = registry_reply_holds_key(reply);
    g_variant_unref(reply);
    return holds;
}

std::optional<std::string> PortalShortcutRegistrar::desktop_key(std::string_view text) {
    std::lock_guard lock(mutex_);
    if (!session_ || session_->text != text) {
        return std::nullopt;
    }
    return session_->key;
}

std::string PortalShortcutRegistrar::next_token() {
    std::lock_guard lock(mutex_);
    return fmt::format("tessaline{}", next_token_++);
}

std::optional<std::pair<std::string, std::optional<std::string>>>
PortalShortcutRegistrar::create_session(const std::string& session_token, GVariant* shortcuts,
                                        bool* no_answer) {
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
    // A probe (no shortcuts) only asks whether sessions are served, which needs no user.
    GVariant* results = no_answer == nullptr
                            ? request.call("CreateSession", g_variant_new("(a{sv})", &options))
                            : request.call("CreateSession", g_variant_new("(a{sv})", &options),
                                           kAvailabilityAnswerDeadline, kAvailabilityCallTimeoutMs);
    if (results == nullptr) {
        if (no_answer != nullptr) {
            *no_answer = request.no_answer();
        }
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

void PortalShortcutRegistrar::end_session(const Session& session) {
    close_session(session.path);
    // A registry keeps a closed session's keys, taken and doing nothing. It drops the keys no
    // session uses any more, and its entry with them, when told to; KDE's portal lets go of the
    // keys a moment after the session closed, which is awaited first. Keys it still holds at the
    // deadline are taken back one by one (the emptied entry then stays).
    const std::string component = fmt::format("/component/{}", kSessionName);
    const auto deadline = std::chrono::steady_clock::now() + kRegistryLetGoDeadline;
    for (;;) {
        GVariant* active = call_registry(connection_, component.c_str(),
                                         kRegistryComponentInterface, "isActive", nullptr, "(b)");
        if (active == nullptr) {
            return; // no registry, or nothing of ours in it
        }
        gboolean in_use = FALSE;
        g_variant_get(active, "(b)", &in_use);
        g_variant_unref(active);
        if (!in_use || std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(kRegistryPollInterval);
    }
    if (GVariant* reply = call_registry(connection_, component.c_str(), kRegistryComponentInterface,
                                        "cleanUp", nullptr, nullptr)) {
        g_variant_unref(reply);
    }
    if (registry_holds_key() == true) {
        if (GVariant* reply =
                call_registry(connection_, kRegistryPath, kRegistryInterface, "unregister",
                              g_variant_new("(ss)", kSessionName, kShortcutId), nullptr)) {
            g_variant_unref(reply);
        }
    }
}

std::optional<PortalShortcutRegistrar::Session>
PortalShortcutRegistrar::open_session(std::string_view text, const std::string& trigger) {
    const auto created = create_session(kSessionName, shortcuts_variant(trigger));
    if (!created) {
        return std::nullopt;
    }
    Session session{std::string(text), created->first, created->second.value_or("")};
    if (!session.key.empty() && registry_holds_key() == false) {
        session.key.clear();
    }
    name_registry_entry();
    return session;
}

void PortalShortcutRegistrar::name_registry_entry() {
    // Only an entry the portal filed is named: one made here would list a shortcut that nothing
    // serves. KDE's portal files it again, under the session's name, with every session.
    const std::string component = fmt::format("/component/{}", kSessionName);
    GVariant* exists = call_registry(connection_, component.c_str(), kRegistryComponentInterface,
                                     "isActive", nullptr, "(b)");
    if (exists == nullptr) {
        return;
    }
    g_variant_unref(exists);
    const gchar* action[] = {kSessionName, kShortcutId, kApplicationName, kShortcutDescription,
                             nullptr};
    if (GVariant* reply = call_registry(connection_, kRegistryPath, kRegistryInterface,
                                        "doRegister", g_variant_new("(^as)", action), nullptr)) {
        g_variant_unref(reply);
    }
}

bool PortalShortcutRegistrar::register_shortcut(std::string_view text, ShortcutRequest request) {
    const auto trigger = portal_trigger(text);
    if (!trigger || connection_ == nullptr) {
        return false;
    }
    std::optional<Session> previous;
    {
        std::lock_guard lock(mutex_);
        if (session_ && session_->text == text) {
            return true;
        }
        previous = session_;
    }
    // One session name serves every combination: the old keys are given back and the session
    // opened again with the new ones.
    if (previous) {
        end_session(*previous);
    }
    // On failure the previous shortcut is opened again, as the caller still counts on it.
    const auto give_up = [&](const std::optional<std::string>& failed_path) {
        if (failed_path) {
            end_session(Session{std::string(text), *failed_path, {}});
        }
        std::optional<Session> restored;
        if (previous) {
            restored = open_session(previous->text, *portal_trigger(previous->text));
        }
        std::lock_guard lock(mutex_);
        session_ = restored;
        return false;
    };
    auto opened = open_session(text, *trigger);
    if (!opened) {
        return give_up(std::nullopt);
    }
    const std::string path = opened->path;
    const bool bound = !opened->key.empty();
    // Recorded before binding, so that no activation of the new binding is missed.
    {
        std::lock_guard lock(mutex_);
        session_ = std::move(opened);
        superseded_.erase(std::string(text));
        if (previous) {
            superseded_.insert(previous->text);
        }
    }
    // Bound with the session: binding again would only open the desktop's key settings. A
    // restore at start opens nothing either: the desktop waits for the user to choose keys in
    // its settings, and the keys chosen there arrive through the session.
    if (bound || request == ShortcutRequest::Restored) {
        return true;
    }
    const std::string token = next_token();
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    PortalRequest binding(connection_, token);
    GVariant* results =
        binding.call("BindShortcuts", g_variant_new("(o@a(sa{sv})sa{sv})", path.c_str(),
                                                    shortcuts_variant(*trigger), "", &options));
    if (results == nullptr) {
        // Declined, or the portal failed.
        {
            std::lock_guard lock(mutex_);
            if (previous) {
                superseded_.erase(previous->text);
            }
        }
        return give_up(path);
    }
    // The portal answers the shortcuts it bound. Ours may be missing or have no key yet: the
    // desktop then asks the user to choose the key in its own settings, and the one chosen
    // arrives through the session, which stays open.
    std::string key = key_in_results(results).value_or("");
    if (!key.empty() && registry_holds_key() == false) {
        key.clear();
    }
    std::lock_guard lock(mutex_);
    if (session_ && session_->path == path) {
        session_->key = key;
    }
    return true;
}

bool PortalShortcutRegistrar::release_shortcut(std::string_view text) {
    std::optional<Session> ending;
    {
        std::lock_guard lock(mutex_);
        if (const auto found = superseded_.find(text); found != superseded_.end()) {
            superseded_.erase(found);
            return true;
        }
        if (!session_ || session_->text != text) {
            return false;
        }
        ending = std::move(session_);
        session_.reset();
    }
    end_session(*ending);
    return true;
}

} // namespace tessaline::platform::linux_desktop
