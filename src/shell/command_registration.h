#pragma once

#include "platform/login_item.h"
#include "platform/notifier.h"
#include "platform/shortcut_registrar.h"
#include "platform/status_item.h"
#include "platform/url_opener.h"
#include "providers/pending_changes.h"
#include "shell/dispatcher.h"
#include "shell/managed_state.h"
#include "shell/panel_shortcut.h"
#include "shell/quick_panel.h"
#include "shell/task_pool.h"
#include "shell/tray_menu.h"
#include "shell/tray_summary.h"
#include "shell/usage_wake.h"
#include "support/clock.h"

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

// What the panel and tray commands use. Everything is reached on the main thread.
struct PanelCommandServices {
    QuickPanel& panel;
    UsageWake& usage_wake;
    // The wall clock that bounds wake deadlines.
    const Clock& clock;
    // The status item, or null while there is none (always null without a desktop).
    std::function<platform::StatusItem*()> status_item;
};

// resize_quick, set_usage_wake and set_tray_summary; the summary's catalog providers are looked
// up in the provider catalog of this build.
void register_panel_commands(CommandBodies& bodies, const PanelCommandServices& services);

// The built-in providers' commands: refresh_provider, validate_profile,
// discover_local_providers, connect_account_token, forget_account_token,
// unlock_saved_connection and saved_connection_matches, over the services that
// manage_provider_services registered in `states`, which must outlive the dispatcher. Without
// those services nothing is registered.
void register_provider_commands(CommandBodies& bodies, const ManagedStates& states);

// refresh_additional_provider, connect_additional_provider and forget_additional_provider over
// the AdditionalProviderService registered in `states` (which must outlive the dispatcher;
// nothing is registered without it).
void register_additional_provider_commands(CommandBodies& bodies, const ManagedStates& states);

// read_usage_history over the HistoryService registered in `states` (which must outlive the
// dispatcher; nothing is registered without it). Every read, whatever its outcome, ends with
// the short wake of `usage_wake` for the calling window.
void register_history_commands(CommandBodies& bodies, const ManagedStates& states,
                               UsageWake& usage_wake);

// open_provider_page. The command runs on the main thread, which must never wait for a browser:
// the address is decided and checked there, and a task worker waits for `opener` and then
// settles the reply. `opener` and `tasks` must outlive the dispatcher.
void register_provider_page_command(CommandBodies& bodies, platform::UrlOpener& opener,
                                    TaskPool& tasks);

// startup_enabled and set_startup_enabled over `login_item`, which must outlive the dispatcher.
void register_startup_commands(CommandBodies& bodies, platform::LoginItem& login_item);

// notification_permission, request_notification_permission, open_notification_settings and
// queue_usage_notification over `notifier`; a permission request counts in `open_dialogs` while
// it runs. Both must outlive the dispatcher.
void register_notification_commands(CommandBodies& bodies, platform::Notifier& notifier,
                                    std::atomic<int>& open_dialogs);

// set_panel_shortcut over the active `shortcut` and `registrar`; both must outlive the
// dispatcher.
void register_panel_shortcut_command(CommandBodies& bodies, PanelShortcut& shortcut,
                                     platform::ShortcutRegistrar& registrar);

} // namespace tessaline::shell
