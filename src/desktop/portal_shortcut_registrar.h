#pragma once

#include "platform/shortcut_registrar.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <gio/gio.h>

namespace tessaline::platform::linux_desktop {

// The trigger the portal is asked for: "CommandOrControl+Shift+K" is "CTRL+SHIFT+k" (the
// shortcuts notation: modifiers, then the key's symbol). None for any other text.
std::optional<std::string> portal_trigger(std::string_view text);

// Global shortcuts through the desktop portal's GlobalShortcuts interface (the way a Wayland
// desktop lets applications have them, where it does). The panel shortcut has one session under
// one name, the same at every start: a desktop that keeps the keys in its own settings (KDE
// Plasma 5.27 files them in its key registry, kglobalaccel, under the session's name) finds the
// key the user chose there again, and lists one entry for us whatever keys were tried. A change
// of keys releases the old keys in the registry, closes the session and opens it again with the
// new ones. The session stays open while the shortcut is registered, even when the desktop bound
// no key: the key the user chooses in the desktop's settings arrives through it.
// register and release wait for the portal's answers on the calling thread; presses arrive on
// the thread that constructed the registrar, through its main context, where the keys earlier
// versions left in the registry under other names are released as well. What the desktop binds
// is known from its answers and signals: desktop_key() asks nothing.
// KDE's portal files the session in the registry under the session's name and shows that name in
// the desktop's shortcut settings; the registrar gives the entry the application's name, by which
// the settings find our desktop entry and its icon.
class PortalShortcutRegistrar final : public ShortcutRegistrar {
public:
    // `pressed` runs for every activation of a bound shortcut. The registrar talks to the
    // session bus.
    explicit PortalShortcutRegistrar(std::function<void()> pressed);
    ~PortalShortcutRegistrar() override;
    PortalShortcutRegistrar(const PortalShortcutRegistrar&) = delete;
    PortalShortcutRegistrar& operator=(const PortalShortcutRegistrar&) = delete;

    bool register_shortcut(std::string_view text, ShortcutRequest request) override;
    bool release_shortcut(std::string_view text) override;
    // A refusal for a desktop whose portal has no GlobalShortcuts or refuses its sessions; the
    // same, not definite, while no portal is on the bus or it does not answer in time.
    ShortcutAvailability availability() override;
    std::optional<std::string> desktop_key(std::string_view text) override;
    // `appeared` runs whenever the portal's name gets an owner, and at once where it has one.
    void watch_desktop_service(std::function<void()> appeared) override;

    // How long a request may wait for the portal's answer: binding may ask the user first.
    static constexpr std::chrono::seconds kAnswerDeadline{120};
    // The name of the panel shortcut's session, and so its entry in a desktop's key registry.
    static constexpr const char* kSessionName = "tessaline";

private:
    struct Session {
        // The shortcut text it binds.
        std::string text;
        std::string path;
        // The desktop's name of the key it binds; empty while it has bound none.
        std::string key;
    };

    static void on_activated(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar*, GVariant* parameters, gpointer data);
    static void on_shortcuts_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar*, GVariant* parameters, gpointer data);
    static void on_registry_components(GObject* source, GAsyncResult* result, gpointer data);
    // Gives the session's registry entry the application's name, where the registry has one.
    void name_registry_entry();
    std::string next_token();
    // The session's path, and the key the desktop named for our shortcut when it answered
    // with one. With `no_answer`, a probe whose waits are short; it tells whether a failure was
    // the portal's want of an answer rather than its refusal.
    std::optional<std::pair<std::string, std::optional<std::string>>>
    create_session(const std::string& session_token, GVariant* shortcuts,
                   bool* no_answer = nullptr);
    // Opens the panel shortcut's session for `trigger`; the key named in its answer, confirmed
    // by the desktop's key registry where there is one.
    std::optional<Session> open_session(std::string_view text, const std::string& trigger);
    void close_session(const std::string& session);
    // Closes the session and gives its keys back to the desktop.
    void end_session(const Session& session);
    // Whether the desktop's key registry gives the session's shortcut a key; none where the
    // desktop has no such registry running.
    std::optional<bool> registry_holds_key();

    std::function<void()> pressed_;
    GDBusConnection* connection_ = nullptr;
    GCancellable* cancellable_ = nullptr;
    guint activated_id_ = 0;
    guint changed_id_ = 0;
    guint portal_watch_id_ = 0;
    std::function<void()> portal_appeared_;
    std::mutex mutex_;
    // The panel shortcut's session, while one is registered.
    std::optional<Session> session_;
    // Texts whose session gave way to the one registered after them: releasing them is done.
    std::set<std::string, std::less<>> superseded_;
    unsigned next_token_ = 0;
};

} // namespace tessaline::platform::linux_desktop
