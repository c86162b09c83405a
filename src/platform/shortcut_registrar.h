#pragma once

// The desktop's registrar of global keyboard shortcuts: a registered shortcut reaches us
// whichever application has the focus.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline::platform {

// Why a shortcut is registered: the user chose it just now, or the start restores the one saved.
// A desktop that lets the user pick the keys in its own settings may open them for a choice; a
// restore must never open anything, since nobody asked.
enum class ShortcutRequest { Chosen, Restored };

// The desktop's answer to whether it registers global shortcuts at all.
struct ShortcutAvailability {
    // Why no shortcut can be registered here (the desktop offers no way), as the text the
    // settings show; none where registering may work.
    std::optional<std::string> refusal;
    // False when the desktop gave no answer of its own: its service is not on the bus yet (at
    // login it may still be starting), or it did not answer in time. `refusal` then tells what
    // holds for now, and the desktop is asked again later.
    bool definite = true;

    bool operator==(const ShortcutAvailability&) const = default;
};

class ShortcutRegistrar {
public:
    virtual ~ShortcutRegistrar() = default;
    // Reads `text` ("CommandOrControl+Shift+K": Control, Shift or Alt, a letter) as a shortcut
    // and registers it, so that its presses show the panel; waits for the desktop's answer. False
    // when the text cannot be read or the desktop refuses (another program holds the keys).
    // Never call from the thread that owns the windows.
    virtual bool register_shortcut(std::string_view text, ShortcutRequest request) = 0;
    // Unregisters a shortcut registered with this text and forgets it; false when it cannot.
    virtual bool release_shortcut(std::string_view text) = 0;
    // Whether the desktop registers shortcuts at all. May ask the desktop, and wait for its
    // answer within a bound: never call from the thread that owns the windows.
    virtual ShortcutAvailability availability() { return {}; }
    // The desktop's own name of the key it binds for the registered shortcut `text`
    // ("Ctrl+Alt+T"): where the desktop keeps the keys in its own settings, the user may have
    // chosen others there. Empty while the desktop holds no key for it (another application holds
    // the keys, or the user removed them) and waits for the user to choose one in its settings;
    // none where the shortcut's own keys are bound, or `text` is not registered. Answers at once
    // from what the registrar has learnt from the desktop; asks nothing.
    virtual std::optional<std::string> desktop_key(std::string_view /*text*/) {
        return std::nullopt;
    }
    // Runs `appeared` each time the desktop's service that registers shortcuts gets an owner on
    // the bus (at login it may start long after us), through the main context of the thread
    // that calls this; never where there is no such service to watch. Call once.
    virtual void watch_desktop_service(std::function<void()> /*appeared*/) {}
};

} // namespace tessaline::platform
