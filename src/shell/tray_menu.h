#pragma once

#include "shell/native_strings.h"

#include <expected>
#include <string>
#include <string_view>

namespace tessaline::shell {

inline constexpr std::string_view kTrayMenuLanguageFailedText =
    "The tray menu language could not be updated";

// The status-item menu's entries that carry translated texts, in relabelling order. The
// "update" entry exists even when it is not shown, so it is relabelled all the same.
enum class TrayMenuEntry { Show, Update, Quit };

// The menu as the shell relabels it. The status item implements it on the main thread.
class TrayMenuLabels {
public:
    virtual ~TrayMenuLabels() = default;
    // Sets the text of one entry; false when the menu refused.
    virtual bool set_entry_text(TrayMenuEntry entry, std::string_view text) = 0;
};

// Gives "show", "update" and "quit" the texts of `strings`, in that order, stopping at the
// first refusal (entries already changed keep their new text). Runs on the main thread.
std::expected<void, std::string> relabel_tray_menu(TrayMenuLabels& menu,
                                                   const NativeStrings& strings);

} // namespace tessaline::shell
