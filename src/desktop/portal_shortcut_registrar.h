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
    // The text for a desktop whose portal has no GlobalShortcuts (or no portal at all).
    std::optional<std::string> unavailable() override;

    // How long a request may wait for the portal's answer: binding may ask the user first.
    static constexpr std::chrono::seconds kAnswerDeadline{120};

private:
    static void on_activated(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar*, GVariant* parameters, gpointer data);
    std::optional<std::string> create_session();
    bool bind(const std::string& session, const std::string& trigger);
    void close_session(const std::string& session);

    std::function<void()> pressed_;
    GDBusConnection* connection_ = nullptr;
    guint activated_id_ = 0;
    std::mutex mutex_;
    // Shortcut text -> the session that binds it.
    std::map<std::string, std::string, std::less<>> sessions_;
    unsigned next_token_ = 0;
};

} // namespace tessaline::platform::linux_desktop
