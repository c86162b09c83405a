#include "shell/panel_shortcut.h"

namespace tessaline::shell {
namespace {

std::unexpected<std::string> fail(std::string_view text) {
    return std::unexpected(std::string(text));
}

} // namespace

bool is_accepted_shortcut_text(std::string_view text) {
    constexpr std::string_view command = "CommandOrControl+";
    if (!text.starts_with(command)) {
        return false;
    }
    text.remove_prefix(command.size());
    for (const std::string_view modifier : {"Shift+", "Alt+"}) {
        if (text.starts_with(modifier)) {
            text.remove_prefix(modifier.size());
            return text.size() == 1 && text[0] >= 'A' && text[0] <= 'Z';
        }
    }
    return false;
}

std::expected<std::optional<std::string>, std::string>
PanelShortcut::apply_panel_shortcut(platform::ShortcutRegistrar& registrar,
                                    const std::optional<std::string>& wanted,
                                    platform::ShortcutRequest request) {
    std::lock_guard lock(mutex_);
    if (broken_) {
        return fail(kShortcutUnavailableText);
    }
    try {
        if (active_ == wanted) {
            return active_;
        }
        if (wanted) {
            if (auto why = refusal(registrar, true)) {
                return fail(*why);
            }
        }
        if (wanted && !registrar.register_shortcut(*wanted, request)) {
            return fail(kShortcutNotRegisteredText);
        }
        if (!active_ || registrar.release_shortcut(*active_)) {
            std::lock_guard known(known_mutex_);
            active_ = wanted;
            return active_;
        }
        if (wanted && !registrar.release_shortcut(*wanted)) {
            return fail(kShortcutNotRolledBackText);
        }
        return fail(kShortcutNotReleasedText);
    } catch (...) {
        broken_ = true;
        throw;
    }
}

std::optional<std::string> PanelShortcut::active() {
    std::lock_guard lock(known_mutex_);
    return active_;
}

std::optional<std::string> PanelShortcut::refusal(platform::ShortcutRegistrar& registrar,
                                                  bool wait_for_answer) {
    std::unique_lock lock(known_mutex_);
    if (wait_for_answer) {
        answered_.wait(lock, [&] { return !asking_; });
    }
    if (refusal_) {
        return *refusal_;
    }
    if (asking_) {
        return std::nullopt;
    }
    asking_ = true;
    lock.unlock();
    std::optional<std::string> answer;
    try {
        answer = registrar.unavailable();
    } catch (...) {
        // Nothing learnt: the next caller asks again.
        lock.lock();
        asking_ = false;
        answered_.notify_all();
        throw;
    }
    lock.lock();
    asking_ = false;
    refusal_ = answer;
    answered_.notify_all();
    return answer;
}

} // namespace tessaline::shell
