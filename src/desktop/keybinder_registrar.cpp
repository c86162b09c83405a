/*
 * Turns shortcut texts into X11 key grabs and runs one shared callback when a grabbed combination
 * is pressed. Registering and releasing translate the text on the calling thread, then hand the
 * rest to the main thread and wait for its answer. The set of bound accelerators is used only on
 * the main thread and so has no lock; it also tells the destructor what to unbind.
 */
#include "desktop/keybinder_registrar.h"

#include "shell/panel_shortcut.h"
#include "support/text.h"

#include <future>
#include <keybinder.h>
#include <memory>

namespace tessaline::platform::linux_desktop {
namespace {

void on_key_pressed(const char* /*keystring*/, void* data) {
    const auto& pressed = *static_cast<std::function<void()>*>(data);
    if (pressed) {
        pressed();
    }
}

} // namespace

std::optional<std::string> keybinder_accelerator(std::string_view text) {
    // The fixed offsets below count on this check. For "CommandOrControl+Shift+K", 24 characters
    // long, the cut skips the prefix's 17 and takes 24 - 19 = 5, which is "Shift".
    if (!shell::is_accepted_shortcut_text(text)) {
        return std::nullopt;
    }
    // "CommandOrControl+" is followed by "Shift+" or "Alt+" and the letter; the key's own
    // (lower-case) symbol is bound, which Shift held does not change.
    const std::string_view modifier = text.substr(17, text.size() - 19);
    return "<Ctrl><" + std::string(modifier) + ">" + ascii_lower(text.back());
}

KeybinderRegistrar::KeybinderRegistrar(MainThread& main_thread, std::function<void()> pressed)
    : main_thread_(main_thread), pressed_(std::move(pressed)) {
    keybinder_init();
    // With cooked accelerators a binding that holds Shift grabs the keys but never fires.
    keybinder_set_use_cooked_accelerators(FALSE);
}

KeybinderRegistrar::~KeybinderRegistrar() {
    for (const auto& accelerator : bound_) {
        keybinder_unbind_all(accelerator.c_str());
    }
}

bool KeybinderRegistrar::on_main_thread(std::function<bool()> work) {
    auto done = std::make_shared<std::promise<bool>>();
    auto answer = done->get_future();
    main_thread_.post([done, work = std::move(work)] {
        // An exception becomes false here, so it neither escapes into the main loop nor leaves the
        // caller without an answer.
        try {
            done->set_value(work());
        } catch (...) {
            done->set_value(false);
        }
    });
    return answer.get();
}

bool KeybinderRegistrar::register_shortcut(std::string_view text, ShortcutRequest) {
    const auto accelerator = keybinder_accelerator(text);
    if (!accelerator) {
        return false;
    }
    return on_main_thread([this, accelerator = *accelerator] {
        // A repeated request succeeds without a second bind, so one release is enough to undo it.
        if (bound_.contains(accelerator)) {
            return true;
        }
        // Each binding holds the address of `pressed_`, so it must be undone before this object
        // goes; the destructor does that.
        if (!keybinder_bind(accelerator.c_str(), on_key_pressed, &pressed_)) {
            return false;
        }
        bound_.insert(accelerator);
        return true;
    });
}

bool KeybinderRegistrar::release_shortcut(std::string_view text) {
    const auto accelerator = keybinder_accelerator(text);
    if (!accelerator) {
        return false;
    }
    return on_main_thread([this, accelerator = *accelerator] {
        if (bound_.erase(accelerator) == 0) {
            return false;
        }
        keybinder_unbind_all(accelerator.c_str());
        return true;
    });
}

} // namespace tessaline::platform::linux_desktop
