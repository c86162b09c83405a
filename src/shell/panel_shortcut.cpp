/*
 * Swaps the one active global shortcut through a registrar and settles restored shortcuts once the
 * desktop has answered. A change holds `mutex_` from start to end and takes `known_mutex_` inside
 * it for short reads and writes, so the two are locked in that order. Questions to the desktop go
 * through `availability`, which keeps a single one open at a time. A restore without a definite
 * answer is parked with `waiting_` set; the retry chain started at the end later registers it or
 * drops it.
 */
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
    // Returning from inside the loop allows exactly one modifier: "CommandOrControl+Shift+K"
    // leaves "K" and passes, while "CommandOrControl+Shift+Alt+K" leaves "Alt+K" and fails on its
    // length.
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
        // Asking again for a shortcut that is still waiting goes on past this point, since it has
        // yet to be registered.
        if (active_ == wanted && !waiting_) {
            return active_;
        }
        // A shortcut that waits for the desktop's answer is not registered: nothing to release.
        const bool registered = active_ && !waiting_;
        if (wanted) {
            // A question already open is waited for: its answer may forbid the change.
            const auto known = availability(registrar, true);
            if (known.refusal) {
                // Parking is limited to the case where nothing is registered: `waiting_` says
                // there is nothing to release, which would be untrue if an older shortcut still
                // held its keys.
                if (known.definite || request != platform::ShortcutRequest::Restored ||
                    registered) {
                    return fail(*known.refusal);
                }
                std::lock_guard known_lock(known_mutex_);
                active_ = wanted;
                waiting_ = true;
                return active_;
            }
        }
        // The old shortcut is still registered here, so a failure can return with `active_`
        // untouched.
        if (wanted && !registrar.register_shortcut(*wanted, request)) {
            return fail(kShortcutNotRegisteredText);
        }
        // Clearing a waiting shortcut ends here without a call to the registrar: `registered` is
        // false, so the release is skipped and only the stored state changes.
        if (!registered || registrar.release_shortcut(*active_)) {
            std::lock_guard known(known_mutex_);
            active_ = wanted;
            waiting_ = false;
            return active_;
        }
        // The old shortcut stays active, so the new one is taken back; with `wanted` empty nothing
        // was registered and there is nothing to undo.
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

bool PanelShortcut::waits_for_desktop() {
    std::lock_guard lock(known_mutex_);
    return waiting_;
}

std::optional<std::string> PanelShortcut::refusal(platform::ShortcutRegistrar& registrar,
                                                  bool wait_for_answer) {
    return availability(registrar, wait_for_answer).refusal;
}

platform::ShortcutAvailability PanelShortcut::availability(platform::ShortcutRegistrar& registrar,
                                                           bool wait_for_answer) {
    std::unique_lock lock(known_mutex_);
    // The registrar bounds its own question, so this wait is bounded too.
    if (wait_for_answer) {
        // After this wait `asking_` is false, so a waiting caller gets the definite answer or asks
        // for itself, and does not take the earlier answer returned below.
        answered_.wait(lock, [&] { return !asking_; });
    }
    if (known_ && known_->definite) {
        return *known_;
    }
    if (asking_) {
        // What held at the last answer; nothing is known against a shortcut before any.
        return known_.value_or(
            platform::ShortcutAvailability{.refusal = std::nullopt, .definite = false});
    }
    asking_ = true;
    // Unlocked for the length of the question, so that readers of the known state are not held up;
    // `asking_` keeps them from opening a second question.
    lock.unlock();
    platform::ShortcutAvailability answer;
    try {
        answer = registrar.availability();
    } catch (...) {
        // Nothing learnt: the next caller asks again.
        lock.lock();
        asking_ = false;
        answered_.notify_all();
        throw;
    }
    lock.lock();
    asking_ = false;
    known_ = answer;
    answered_.notify_all();
    return answer;
}

bool PanelShortcut::ask_again(platform::ShortcutRegistrar& registrar) {
    std::unique_lock change(mutex_, std::try_to_lock);
    // False means not settled yet, so the retry chain schedules another attempt.
    if (!change || broken_) {
        return false;
    }
    const auto known = availability(registrar, true);
    if (!known.definite) {
        return false;
    }
    register_waiting(registrar, known);
    return true;
}

void PanelShortcut::register_waiting(platform::ShortcutRegistrar& registrar) {
    std::unique_lock change(mutex_, std::try_to_lock);
    if (!change || broken_) {
        return;
    }
    std::unique_lock lock(known_mutex_);
    if (!known_ || !known_->definite) {
        return;
    }
    const auto known = *known_;
    // The overload below locks `known_mutex_` itself, and a std::mutex must not be locked twice by
    // one thread.
    lock.unlock();
    register_waiting(registrar, known);
}

void PanelShortcut::register_waiting(platform::ShortcutRegistrar& registrar,
                                     const platform::ShortcutAvailability& known) {
    // `waiting_` and `active_` change only under `mutex_`, which the caller holds.
    if (!waiting_) {
        return;
    }
    // Registered as the start restored it; where the desktop offers none, nothing is kept.
    bool registered = false;
    try {
        // `waiting_` is set only together with a value in `active_`, so the dereference holds. A
        // refusal skips the registrar call and lets the shortcut be dropped below.
        registered = !known.refusal &&
                     registrar.register_shortcut(*active_, platform::ShortcutRequest::Restored);
    } catch (...) {
        broken_ = true;
        throw;
    }
    std::lock_guard lock(known_mutex_);
    if (!registered) {
        active_.reset();
    }
    waiting_ = false;
}

namespace {

// Schedules one question, and the next only after that one came back unsettled, so each pause
// starts after the previous attempt has finished. Attempts 0 to 5 wait 2, 4, 8, 16, 32 and 64
// seconds, and from attempt 6 on the pause is 120. The callbacks hold references to the shortcut,
// registrar and pool, which must outlive them; `later` is copied along.
void ask_again_from(std::size_t attempt, PanelShortcut& shortcut,
                    platform::ShortcutRegistrar& registrar, TaskPool& tasks,
                    std::function<void(std::chrono::milliseconds, std::function<void()>)> later) {
    const std::chrono::milliseconds delay =
        attempt < kAskAgainDelays.size() ? kAskAgainDelays[attempt] : kAskAgainInterval;
    later(delay, [attempt, &shortcut, &registrar, &tasks, later] {
        tasks.submit([attempt, &shortcut, &registrar, &tasks, later] {
            if (!shortcut.ask_again(registrar)) {
                ask_again_from(attempt + 1, shortcut, registrar, tasks, later);
            }
        });
    });
}

} // namespace

void ask_again_after_start(
    PanelShortcut& shortcut, platform::ShortcutRegistrar& registrar, TaskPool& tasks,
    std::function<void(std::chrono::milliseconds, std::function<void()>)> later) {
    // A portal that starts late answers at once: no need to wait for the next question.
    registrar.watch_desktop_service([&shortcut, &registrar, &tasks] {
        // The result can be dropped: a definite answer is kept, so the timed chain finds it at a
        // later turn and stops.
        tasks.submit([&shortcut, &registrar] { shortcut.ask_again(registrar); });
    });
    ask_again_from(0, shortcut, registrar, tasks, std::move(later));
}

} // namespace tessaline::shell
