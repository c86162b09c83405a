#pragma once

#include "platform/login_item.h"
#include "platform/notifier.h"
#include "platform/shortcut_registrar.h"
#include "platform/status_item.h"
#include "platform/url_opener.h"
#include "providers/pending_changes.h"
#include "shell/dispatcher.h"
#include "shell/exports.h"
#include "shell/managed_state.h"
#include "shell/panel_shortcut.h"
#include "shell/quick_panel.h"
#include "shell/task_pool.h"
#include "shell/tray_menu.h"
#include "shell/tray_summary.h"
#include "shell/usage_wake.h"
#include "support/clock.h"
#include "support/page_text.h"

#include <atomic>
#include <functional>
#include <string_view>

namespace tessaline::shell {

// Each subsystem fills the body slots of its own commands through one function here, and
// register_commands calls them all: the application, the headless driver and the shell harness
// build their dispatchers from it. A command whose body is not registered answers that it is
// not available.

inline constexpr std::string_view kUnsupportedLanguageText = page_text("Unsupported language");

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
// those services nothing is registered. Every refresh ends with the short wake of `usage_wake`
// for the calling window.
void register_provider_commands(CommandBodies& bodies, const ManagedStates& states,
                                UsageWake& usage_wake);

// refresh_additional_provider, connect_additional_provider and forget_additional_provider over
// the AdditionalProviderService registered in `states` (which must outlive the dispatcher;
// nothing is registered without it). Every refresh ends with the short wake of `usage_wake`
// for the calling window.
void register_additional_provider_commands(CommandBodies& bodies, const ManagedStates& states,
                                           UsageWake& usage_wake);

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

// set_panel_shortcut and panel_shortcut_desktop over the active `shortcut` and `registrar`;
// both must outlive the dispatcher.
void register_panel_shortcut_command(CommandBodies& bodies, PanelShortcut& shortcut,
                                     platform::ShortcutRegistrar& registrar);

// save_usage_export, save_support_export and open_preferences_import through `services`, whose
// dialogs and counter must outlive the dispatcher.
void register_export_commands(CommandBodies& bodies, const ExportServices& services);

// Everything the bodies use, as each program that builds a dispatcher has it. A service the
// program lacks is null, and the commands that need it stay unregistered.
struct CommandServices {
    PendingConnectionChanges& pending_changes;
    std::atomic<bool>& panel_pinned;
    QuickPanel& panel;
    UsageWake& usage_wake;
    const Clock& clock;
    // The status-item menu and the status item, or null while there is none.
    std::function<TrayMenuLabels*()> tray_menu;
    std::function<platform::StatusItem*()> status_item;
    // Ends the program after quit_app has answered; null: no quit_app.
    std::function<void()> quit;
    // The provider and history services; null: none of their commands.
    const ManagedStates* states = nullptr;
    // The dialogs of the exports and the import; null: none of their commands.
    const ExportServices* exports = nullptr;
    // The browser opener of the provider pages and the pool whose worker waits for it; null:
    // no open_provider_page.
    platform::UrlOpener* url_opener = nullptr;
    TaskPool* tasks = nullptr;
    // The start-at-login entry; null: neither start-at-login command.
    platform::LoginItem* login_item = nullptr;
    // The notification server and the count of open dialogs; null: no notification command.
    platform::Notifier* notifier = nullptr;
    std::atomic<int>* open_dialogs = nullptr;
    // The active panel shortcut and the registrar; null: no set_panel_shortcut.
    PanelShortcut* panel_shortcut = nullptr;
    platform::ShortcutRegistrar* shortcut_registrar = nullptr;
};

// Fills every body slot this program can serve, one subsystem after the other.
void register_commands(CommandBodies& bodies, const CommandServices& services);

} // namespace tessaline::shell
