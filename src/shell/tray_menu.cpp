#include "shell/tray_menu.h"

#include <array>
#include <utility>

namespace tessaline::shell {

std::expected<void, std::string> relabel_tray_menu(TrayMenuLabels& menu,
                                                   const NativeStrings& strings) {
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
