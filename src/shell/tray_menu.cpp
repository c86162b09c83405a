/*
 * Builds the tray menu's lines, routes a clicked entry's id to its action and renames the entries
 * when the language changes. The ids tie the parts together: the items carry them and events are
 * matched against them, while relabelling addresses entries by enum value and goes through an
 * interface that may refuse.
 */
#include "shell/tray_menu.h"

#include <array>
#include <utility>

namespace tessaline::shell {

// Quit leaves the switch for the final return, so the function has a result on every path.
std::string_view tray_menu_entry_id(TrayMenuEntry entry) {
    switch (entry) {
    case TrayMenuEntry::Show:
        return kTrayMenuShowId;
    case TrayMenuEntry::Update:
        return kTrayMenuUpdateId;
    case TrayMenuEntry::Quit:
        break;
    }
    return kTrayMenuQuitId;
}

std::vector<TrayMenuItem> tray_menu_items(const NativeStrings& strings, bool updater_enabled) {
    return {
        {std::string(kTrayMenuVersionId), "Tessaline " TESSALINE_VERSION, false, false, true},
        {"", "", false, true, true},
        {std::string(kTrayMenuShowId), std::string(strings.open_item), true, false, true},
        {std::string(kTrayMenuUpdateId), std::string(strings.check_updates_item), true, false,
         updater_enabled},
        {std::string(kTrayMenuQuitId), std::string(strings.quit_item), true, false, true},
    };
}

// The version line's id and the separator's empty id match no branch, so the pointer stays null
// and nothing runs.
void on_menu_event(std::string_view id, const TrayMenuActions& actions) {
    const std::function<void()>* action = nullptr;
    if (id == kTrayMenuShowId) {
        action = &actions.show_panel;
    } else if (id == kTrayMenuUpdateId) {
        action = &actions.check_for_updates;
    } else if (id == kTrayMenuQuitId) {
        action = &actions.quit;
    }
    // An action that was never set is skipped, because calling an empty std::function throws.
    if (action != nullptr && *action) {
        (*action)();
    }
}

bool is_right_to_left(Language language) {
    return language == Language::Ar;
}

std::expected<void, std::string> relabel_tray_menu(TrayMenuLabels& menu, Language language) {
    if (!menu.set_right_to_left(is_right_to_left(language))) {
        return std::unexpected(std::string(kTrayMenuLanguageFailedText));
    }
    // The direction has been accepted by now; a refusal below does not turn it back.
    const NativeStrings& strings = native_strings_of(language);
    const std::array<std::pair<TrayMenuEntry, std::string_view>, 3> labels = {{
        {TrayMenuEntry::Show, strings.open_item},
        {TrayMenuEntry::Update, strings.check_updates_item},
        {TrayMenuEntry::Quit, strings.quit_item},
    }};
    for (const auto& [entry, text] : labels) {
        if (!menu.set_entry_text(entry, text)) {
            return std::unexpected(std::string(kTrayMenuLanguageFailedText));
        }
    }
    return {};
}

} // namespace tessaline::shell
