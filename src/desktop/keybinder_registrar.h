#pragma once

#include "platform/main_thread.h"
#include "platform/shortcut_registrar.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tessaline::platform::linux_desktop {

// The keybinder accelerator of a shortcut text: "CommandOrControl+Shift+K" is "<Ctrl><Shift>k",
// "CommandOrControl+Alt+K" is "<Ctrl><Alt>k". None for any other text.
std::optional<std::string> keybinder_accelerator(std::string_view text);

// Global shortcuts through keybinder (X11 key grabs). Construct and destroy on the main thread;
// register and release from any other thread: they run on the main thread and wait for it.
class KeybinderRegistrar final : public ShortcutRegistrar {
public:
    // `pressed` runs on the main thread for every press of a registered shortcut.
    KeybinderRegistrar(MainThread& main_thread, std::function<void()> pressed);
    ~KeybinderRegistrar() override;
    KeybinderRegistrar(const KeybinderRegistrar&) = delete;
    KeybinderRegistrar& operator=(const KeybinderRegistrar&) = delete;

    bool register_shortcut(std::string_view text, ShortcutRequest request) override;
    bool release_shortcut(std::string_view text) override;

private:
    bool on_main_thread(std::function<bool()> work);

    MainThread& main_thread_;
    std::function<void()> pressed_;
    // Main thread: the accelerators bound now.
    std::set<std::string> bound_;
};

} // namespace tessaline::platform::linux_desktop
