#pragma once

#include "desktop/dbus_notifier.h"
#include "desktop/glib_main_thread.h"
#include "desktop/gtk_panel_window.h"
#include "desktop/logind_sleep_watch.h"
#include "desktop/sni_status_item.h"
#include "desktop/web_view_bridge.h"
#include "platform/file_dialogs.h"
#include "platform/login_item.h"
#include "platform/url_opener.h"
#include "shell/app_context.h"
#include "shell/dispatcher.h"
#include "shell/managed_state.h"
#include "shell/panel_shortcut.h"
#include "shell/quick_panel.h"
#include "shell/task_pool.h"
#include "shell/updates.h"
#include "shell/usage_wake.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk.h>

namespace tessaline::app {

// Everything the running application holds. run() makes the one instance and never destroys
// it: the process ends with it. Main thread only, except where a member says otherwise.
struct Application {
    shell::ApplicationContext context;
    // Fixed before anything is built: whether this build has a configured self-updater.
    bool updater_enabled = false;
    GtkApplication* gtk = nullptr;
    // Any thread.
    platform::linux_desktop::GlibMainThread main_thread;
    // Any thread. Never destroyed: a command body still waiting (a connection change waits up
    // to 30 s for the page) must not hold up the exit.
    shell::TaskPool* tasks = nullptr;
    // Any thread.
    platform::XdgUrlOpener url_opener;
    // Any thread.
    platform::XdgAutostartLoginItem login_item;
    // Any thread but the main thread.
    platform::linux_desktop::DbusNotifier notifier;
    // Any thread: the panel's global shortcut, and (made by the set-up) its registrar.
    shell::PanelShortcut panel_shortcut;
    std::unique_ptr<platform::ShortcutRegistrar> shortcut_registrar;
    // Any thread.
    std::atomic<bool> panel_pinned{false};
    // Any thread: our file dialogs and prompts on screen, which keep the panel open.
    std::atomic<int> open_dialogs{0};
    // Any thread: the save and open dialogs of the exports and the import.
    std::shared_ptr<platform::FileDialogs> file_dialogs;
    // Any thread. The page's wake: its deadline, the wake after reads and after sleep.
    shell::ThreadWakeTimer wake_timer;
    std::unique_ptr<shell::UsageWake> usage_wake;
    // The panel's behaviour; its window arrives with the set-up.
    std::unique_ptr<shell::QuickPanel> quick_panel;
    // Any thread.
    shell::ManagedStates states;
    std::unique_ptr<shell::Dispatcher> dispatcher;
    std::unique_ptr<platform::linux_desktop::WebViewBridge> page_view;
    GtkWidget* quick_window = nullptr;
    std::unique_ptr<platform::linux_desktop::GtkPanelWindow> panel_window;
    std::unique_ptr<platform::linux_desktop::SniStatusItem> status_item;
    std::unique_ptr<platform::linux_desktop::LogindSleepWatch> sleep_watch;
    // With a configured self-updater: the update checks and what they use. Any thread.
    std::unique_ptr<platform::MessageDialogs> message_dialogs;
    std::unique_ptr<shell::SelfUpdater> self_updater;
    std::unique_ptr<shell::UpdateChecks> update_checks;
    // Test builds: the page script of TESSALINE_TEST_PAGE_SCRIPT.
    std::optional<std::string> test_page_script;
    bool set_up = false;
    int exit_status = 0;

    // Ends the event loop; the process then exits with `status`.
    void request_exit(int status);
};

// Builds the command dispatcher with every command body. The set-up calls it once the provider
// services are registered and before the page can call.
void build_dispatcher(Application& app);

// The self-updater, the update checks and their periodic thread. Main thread, once.
void start_update_checks(Application& app);

// Shows the panel: beside the status item (mode 0) or at the pointer (mode 1).
void show_quick_panel(Application& app, int mode);

// Starts Tessaline and runs its event loop until it quits; ends the process with its exit
// status: 0 after a quit or when another instance took over, 1 when the application cannot be
// built or an earlier instance that does not answer keeps it from running, 101 when the context
// or the set-up fails. Before the process ends it gives back what a next start needs
// (app/next_start.h).
[[noreturn]] void run();

} // namespace tessaline::app
