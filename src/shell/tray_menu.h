#pragma once

#include "shell/native_strings.h"

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline::shell {

inline constexpr std::string_view kTrayMenuLanguageFailedText =
    "The tray menu language could not be updated";

// The status-item menu's entries that carry translated texts, in relabelling order. The
// "update" entry exists even when it is not shown, so it is relabelled all the same.
enum class TrayMenuEntry { Show, Update, Quit };

// The ids menu events carry.
inline constexpr std::string_view kTrayMenuVersionId = "version";
inline constexpr std::string_view kTrayMenuShowId = "show";
inline constexpr std::string_view kTrayMenuUpdateId = "update";
inline constexpr std::string_view kTrayMenuQuitId = "quit";

std::string_view tray_menu_entry_id(TrayMenuEntry entry);

// One line of the status-item menu. The version line is a label: never enabled, never
// relabelled.
struct TrayMenuItem {
    std::string id; // empty for the separator
    std::string text;
    bool enabled = true;
    bool separator = false;
    // The update entry exists without an updater but is not shown.
    bool visible = true;

    bool operator==(const TrayMenuItem&) const = default;
};

// The menu in order: "Tessaline VERSION", a separator, "show", "update", "quit", in the texts
// of `strings`.
std::vector<TrayMenuItem> tray_menu_items(const NativeStrings& strings, bool updater_enabled);

// What the menu's entries do.
struct TrayMenuActions {
    std::function<void()> show_panel;
    // Must return at once: the check runs elsewhere.
    std::function<void()> check_for_updates;
    std::function<void()> quit;
};

// on_menu_event: runs the action of the entry `id`; other ids do nothing.
void on_menu_event(std::string_view id, const TrayMenuActions& actions);

// The menu as the shell relabels it. The status item implements it on the main thread.
class TrayMenuLabels {
public:
    virtual ~TrayMenuLabels() = default;
    // Sets the text of one entry; false when the menu refused.
    virtual bool set_entry_text(TrayMenuEntry entry, std::string_view text) = 0;
    // Lays the menu out right to left (for Arabic) or left to right; false when the menu
    // refused. A menu whose host cannot be told its direction keeps the host's.
    virtual bool set_right_to_left(bool right_to_left) = 0;
};

// Whether the texts of `language` run right to left.
bool is_right_to_left(Language language);

// Lays the menu out in the direction of `language`, then gives "show", "update" and "quit" its
// texts, in that order, stopping at the first refusal (entries already changed keep their new
// text). Runs on the main thread.
std::expected<void, std::string> relabel_tray_menu(TrayMenuLabels& menu, Language language);

} // namespace tessaline::shell
