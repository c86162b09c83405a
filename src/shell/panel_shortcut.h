#pragma once

// The panel's global shortcut: the one shortcut active now, changed so that a failed change never
// leaves the user without the old one.

#include "platform/shortcut_registrar.h"
#include "shell/task_pool.h"
#include "support/page_text.h"
#include "support/platform_texts.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline::shell {

inline constexpr std::string_view kChooseShortcutText = platform_text::shortcut_choose;
inline constexpr std::string_view kShortcutNotChangedText =
    page_text("The shortcut setting could not be changed.");
inline constexpr std::string_view kShortcutUnavailableText =
    page_text("The shortcut setting is unavailable.");
inline constexpr std::string_view kShortcutNotRegisteredText =
    page_text("This shortcut could not be registered. Choose another combination.");
inline constexpr std::string_view kShortcutNotReleasedText =
    page_text("The previous shortcut could not be released. Try again.");
inline constexpr std::string_view kShortcutNotRolledBackText = page_text(
    "The shortcut change could not be rolled back. Restart Tessaline before changing keys again.");

// Exactly "CommandOrControl", then "Shift" or "Alt", then one capital letter A to Z, joined by
// "+"; case matters.
bool is_accepted_shortcut_text(std::string_view text);

// The pauses between the questions to the desktop after start, while it has not answered
// whether it registers shortcuts: at login its portal may still be starting.
inline constexpr std::array<std::chrono::seconds, 6> kAskAgainDelays{
    std::chrono::seconds(2),  std::chrono::seconds(4),  std::chrono::seconds(8),
    std::chrono::seconds(16), std::chrono::seconds(32), std::chrono::seconds(64)};
// The pause between the questions once those are spent. A portal that was stopped at login and
// resumes later shows nothing on the bus (its name kept its owner): only a question tells.
inline constexpr std::chrono::seconds kAskAgainInterval{120};

// The active shortcut: none at every start, until the page sends the saved one. A change may wait
// long on the desktop (a portal that asks the user); what the settings page asks meanwhile is
// answered at once from what is known.
class PanelShortcut {
public:
    // Makes `wanted` (an accepted text, or none for no shortcut) the active shortcut, all under
    // one lock, so that concurrent changes run one after the other. The new shortcut is
    // registered before the old one is released; the stored value changes only when the whole
    // swap succeeded. The answer is the shortcut active afterwards, or the text of the failure.
    // `request` tells the registrar whether the user chose `wanted` or the start restores it.
    // A restore before the desktop has answered whether it registers shortcuts at all is kept
    // as the active shortcut and registered by ask_again once the desktop says it does.
    std::expected<std::optional<std::string>, std::string>
    apply_panel_shortcut(platform::ShortcutRegistrar& registrar,
                         const std::optional<std::string>& wanted,
                         platform::ShortcutRequest request = platform::ShortcutRequest::Chosen);

    // The shortcut active now, at once: during a change, the one active before it.
    std::optional<std::string> active();

    // Whether the active shortcut is a restore that waits for the desktop's answer: it is not
    // registered yet, so its keys do nothing.
    bool waits_for_desktop();

    // Why no shortcut can be set on this desktop (the registrar's refusal), or none. Only a
    // definite answer of the desktop is kept; until there is one, each caller that finds no
    // question open asks again. While a question is open, callers answer at once with what the
    // last answer said (none at first: nothing is known against a shortcut) unless
    // `wait_for_answer`.
    std::optional<std::string> refusal(platform::ShortcutRegistrar& registrar,
                                       bool wait_for_answer = false);

    // Asks the desktop again unless it has answered definitely, and registers a restored
    // shortcut that waited for its answer. Does nothing while a change runs, which asks itself.
    // True once the desktop has answered definitely: nothing is left to ask.
    bool ask_again(platform::ShortcutRegistrar& registrar);

    // Registers a restored shortcut that waited for the desktop's answer, where the desktop has
    // answered definitely; asks nothing. Does nothing while a change runs.
    void register_waiting(platform::ShortcutRegistrar& registrar);

private:
    // The same with the desktop's definite answer `known`; the caller holds `mutex_`.
    void register_waiting(platform::ShortcutRegistrar& registrar,
                          const platform::ShortcutAvailability& known);
    platform::ShortcutAvailability availability(platform::ShortcutRegistrar& registrar,
                                                bool wait_for_answer);

    // Held for a whole change, so that changes run one after the other.
    std::mutex mutex_;
    // Held only to read or write what is known, never across a wait on the desktop.
    std::mutex known_mutex_;
    std::condition_variable answered_;
    // Written under both locks, so a change reads it under `mutex_` alone.
    std::optional<std::string> active_;
    // Whether `active_` waits for the desktop's answer and is not registered yet.
    bool waiting_ = false;
    bool asking_ = false;
    // The desktop's last answer; kept for good once it is definite.
    std::optional<platform::ShortcutAvailability> known_;
    // Set when a change ended half-way through an unexpected failure: what is registered is then
    // unknown, and no further change is tried.
    bool broken_ = false;
};

// Asks the desktop again after each of kAskAgainDelays, one after the other, then every
// kAskAgainInterval, until it answers definitely (PanelShortcut::ask_again); and at once whenever
// the registrar sees the desktop's service come onto the bus. `later(delay, work)`, called from
// any thread, runs `work` on the main loop after `delay`; each question runs on `tasks`, never on
// the main loop. Call on the main loop's thread.
void ask_again_after_start(
    PanelShortcut& shortcut, platform::ShortcutRegistrar& registrar, TaskPool& tasks,
    std::function<void(std::chrono::milliseconds, std::function<void()>)> later);

} // namespace tessaline::shell
