#pragma once

#include "providers/pending_changes.h"
#include "shell/dispatcher.h"
#include "shell/tray_menu.h"

#include <atomic>
#include <functional>
#include <string_view>

namespace tessaline::shell {

// Each subsystem fills the body slots of its own commands through one function here, called
// by the application (and by the headless driver) before the dispatcher is built. A command
// whose subsystem has not registered it yet answers that it is not available.

inline constexpr std::string_view kUnsupportedLanguageText = "Unsupported language";

// What the shell's own bodies that need no window use.
struct ShellCommandServices {
    PendingConnectionChanges& pending_changes;
    // Keeps the panel open when it loses the focus; the panel window reads it.
    std::atomic<bool>& panel_pinned;
    // The status-item menu, or null while the set-up has not built it (always null without a
    // desktop). Called on the main thread.
    std::function<TrayMenuLabels*()> tray_menu;
};

// set_language, panel_pinned, set_panel_pinned and finish_connection_change.
void register_shell_commands(CommandBodies& bodies, const ShellCommandServices& services);

// The built-in providers' commands: refresh_provider, validate_profile,
// discover_local_providers, connect_account_token, forget_account_token,
// unlock_saved_connection and saved_connection_matches. None is registered yet.
void register_provider_commands(CommandBodies& bodies);

// refresh_additional_provider, connect_additional_provider and forget_additional_provider.
// None is registered yet.
void register_additional_provider_commands(CommandBodies& bodies);

// read_usage_history. Not registered yet.
void register_history_commands(CommandBodies& bodies);

} // namespace tessaline::shell
