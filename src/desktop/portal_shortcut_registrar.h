#pragma once

#include "platform/shortcut_registrar.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <gio/gio.h>

namespace tessaline::platform::linux_desktop {

// The trigger the portal is asked for: "CommandOrControl+Shift+K" is "CTRL+SHIFT+k" (the
// shortcuts notation: modifiers, then the key's symbol). None for any other text.
std::optional<std::string> portal_trigger(std::string_view text);

// Global shortcuts through the desktop portal's GlobalShortcuts interface (the way a Wayland
// desktop lets applications have them, where it does): each shortcut gets a session of its
// own with one binding, so that a new one is bound before the old one's session is closed.
// The session stays open while the shortcut is registered, even when the desktop bound no key
// yet: some desktops (KDE Plasma 5.27) keep the keys in their own settings and let the user
// choose them there, and the key chosen later arrives through the open session.
// register and release wait for the portal's answers on the calling thread; presses arrive on
// the thread that constructed the registrar, through its main context.
class PortalShortcutRegistrar final : public ShortcutRegistrar {
public:
    // `pressed` runs for every activation of a bound shortcut. The registrar talks to the
    // session bus.
    explicit PortalShortcutRegistrar(std::function<void()> pressed);
    ~PortalShortcutRegistrar() override;
    PortalShortcutRegistrar(const PortalShortcutRegistrar&) = delete;
    PortalShortcutRegistrar& operator=(const PortalShortcutRegistrar&) = delete;

    bool register_shortcut(std::string_view text) override;
    bool release_shortcut(std::string_view text) override;
    // The text for a desktop whose portal has no GlobalShortcuts (or no portal at all), or
    // refuses its sessions.
    std::optional<std::string> unavailable() override;
    std::optional<std::string> desktop_key(std::string_view text) override;

    // How long a request may wait for the portal's answer: binding may ask the user first.
    static constexpr std::chrono::seconds kAnswerDeadline{120};

private:
    struct Session {
        std::string path;
        // The desktop's name of the key it binds; empty while it has bound none.
        std::string key;
    };

    static void on_activated(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar*, GVariant* parameters, gpointer data);
    static void on_shortcuts_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar*, GVariant* parameters, gpointer data);
    std::string next_token();
    // The session's path, and the key the desktop named for our shortcut when it answered
    // with one.
    std::optional<std::pair<std::string, std::optional<std::string>>>
    create_session(const std::string& session_token, GVariant* shortcuts);
    void close_session(const std::string& session);

    std::function<void()> pressed_;
    GDBusConnection* connection_ = nullptr;
    guint activated_id_ = 0;
    guint changed_id_ = 0;
    std::mutex mutex_;
    // Shortcut text -> the session that binds it.
    std::map<std::string, Session, std::less<>> sessions_;
    unsigned next_token_ = 0;
};

} // namespace tessaline::platform::linux_desktop
