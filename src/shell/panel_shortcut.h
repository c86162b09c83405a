#pragma once

// The panel's global shortcut: the one shortcut active now, changed so that a failed change never
// leaves the user without the old one.

#include "platform/shortcut_registrar.h"
#include "support/page_text.h"
#include "support/platform_texts.h"

#include <condition_variable>
#include <expected>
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
    std::expected<std::optional<std::string>, std::string>
    apply_panel_shortcut(platform::ShortcutRegistrar& registrar,
                         const std::optional<std::string>& wanted,
                         platform::ShortcutRequest request = platform::ShortcutRequest::Chosen);

    // The shortcut active now, at once: during a change, the one active before it.
    std::optional<std::string> active();

    // Why no shortcut can be set on this desktop (the registrar's `unavailable`), or none. The
    // desktop is asked once, by the first caller, and its answer kept. While that question is
    // open, callers answer none at once (nothing is known against a shortcut) unless
    // `wait_for_answer`.
    std::optional<std::string> refusal(platform::ShortcutRegistrar& registrar,
                                       bool wait_for_answer = false);

private:
    // Held for a whole change, so that changes run one after the other.
    std::mutex mutex_;
    // Held only to read or write what is known, never across a wait on the desktop.
    std::mutex known_mutex_;
    std::condition_variable answered_;
    // Written under both locks, so a change reads it under `mutex_` alone.
    std::optional<std::string> active_;
    bool asking_ = false;
    std::optional<std::optional<std::string>> refusal_;
    // Set when a change ended half-way through an unexpected failure: what is registered is then
    // unknown, and no further change is tried.
    bool broken_ = false;
};

} // namespace tessaline::shell
