#include "app/setup.h"

#include "desktop/electron_safe_storage.h"
#include "desktop/libsecret_store.h"
#include "desktop/quick_window.h"
#include "desktop/shortcut_backend.h"
#include "providers/claude/renewal.h"
#include "providers/codex/token_session.h"
#include "providers/tokens/token_store.h"
#include "shell/login_item.h"
#include "shell/native_strings.h"
#include "shell/provider_services.h"
#include "shell/tray_menu.h"
#include "shell/tray_summary.h"
#include "support/foreign_files.h"
#include "support/paths.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include <glib.h>
#include <pthread.h>

namespace tessaline::app {
namespace {

namespace fs = std::filesystem;
using platform::linux_desktop::build_quick_window;
using platform::linux_desktop::ElectronSafeStorage;
using platform::linux_desktop::GtkPanelWindow;
using platform::linux_desktop::LogindSleepWatch;
using platform::linux_desktop::make_secret_store;
using platform::linux_desktop::PageViewOptions;
using platform::linux_desktop::RgbaImage;
using platform::linux_desktop::SniStatusItem;
using platform::linux_desktop::WebViewBridge;

std::optional<fs::path> web_view_folder(const std::optional<fs::path>& base) {
    if (!base) {
        return std::nullopt;
    }
    return *base / "webkit";
}

// build_status_item: the status item "tessaline" with its menu in the current language. A
// left click toggles the panel; the menu shows it, checks for updates or quits.
std::expected<void, std::string> build_status_item(Application& app, bool updater_enabled) {
    if (!app.context.default_window_icon) {
        return std::unexpected(std::string(shell::kApplicationIconMissingText));
    }
    const auto& pixels = *app.context.default_window_icon;
    RgbaImage icon{shell::kDefaultIconSize, shell::kDefaultIconSize,
                   std::vector<std::uint8_t>(pixels.begin(), pixels.end())};
    auto item = SniStatusItem::create(
        shell::tray_menu_items(shell::native_strings(), updater_enabled), std::move(icon),
        {.activated =
             [&app] {
                 if (app.panel_window && app.status_item) {
                     if (const auto point = app.status_item->host_point()) {
                         app.panel_window->tray_clicked(*point);
                     }
                 }
                 app.quick_panel->on_tray_icon_click();
             },
         .menu_event =
             [&app](std::string_view id) {
                 shell::on_menu_event(
                     id, shell::TrayMenuActions{
                             .show_panel = [&app] { show_quick_panel(app, 0); },
                             .check_for_updates =
                                 [&app] {
                                     if (app.update_checks) {
                                         app.update_checks->check_for_updates_manually();
                                     }
                                 },
                             .quit = [&app] { app.request_exit(0); },
                         });
             }});
    if (!item) {
        return std::unexpected(item.error());
    }
    app.status_item = std::move(*item);
    return {};
}

// Runs `work` on the main loop after `delay`; callable from any thread.
void run_on_main_loop_after(std::chrono::milliseconds delay, std::function<void()> work) {
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
        [](gpointer data) {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(work)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Removes what earlier runs left in the temporary folders, on a thread of its own that nobody
// waits for: a folder on a drive that stopped answering, or a leftover's owner held in the
// kernel, holds that thread, never the start. A read that starts meanwhile loses nothing: only
// what a process that has ended made is removed, never what this one makes.
void sweep_temporaries_aside() {
    try {
        std::thread([] {
            pthread_setname_np(pthread_self(), "sweeps");
            // Token sessions that an earlier run left behind when it ended during one may still
            // hold a token.
            sweep_stale_token_session_folders(private_temp_dir());
            // A Claude renewal that a kill interrupted leaves its working folder there too.
            sweep_abandoned_renewal_workspaces(private_temp_dir());
            // A read of another tool's database that was killed while it held a copy leaves the
            // copy, sign-ins included.
            sweep_abandoned_database_copies(foreign_database_copy_folder());
        }).detach();
    } catch (const std::system_error&) {
        // No thread now: the next start sweeps.
    }
}

} // namespace

std::expected<void, std::string> setup_app(Application& app, bool updater_enabled) {
    const auto cache_dir = shell::prepare_cache_folder();
    sweep_temporaries_aside();

    // The built-in and the additional providers' services, registered once for the whole run.
    if (auto built = shell::manage_provider_services(
            app.states,
            shell::ProviderServiceOptions{
                .cache_dir = cache_dir,
                .secrets = make_secret_store(kAccountTokenService),
                .safe_storage = std::make_shared<ElectronSafeStorage>(),
            });
        !built) {
        return built;
    }
    // The global shortcut's registrar; a press always shows the panel, never hides it.
    app.shortcut_registrar = platform::linux_desktop::make_shortcut_registrar(
        app.main_thread, [&app] { show_quick_panel(app, 0); });
    // The page restores the saved shortcut at start, at login often before the desktop's portal
    // answers: the desktop is asked again a little later, and the shortcut registered then.
    shell::ask_again_after_start(app.panel_shortcut, *app.shortcut_registrar, *app.tasks,
                                 run_on_main_loop_after);
    build_dispatcher(app);

    // An accessory application on Linux is a window kept out of the task bar and pager, which
    // the panel window does itself; desktop notifications go over D-Bus and need no delegate.

    // Start at login: the autostart entry's repair and the first-launch default. A failure is
    // reported and the start goes on.
    if (auto initialized = shell::initialize_start_at_login(app.login_item); !initialized) {
        const std::string line =
            std::string(shell::kStartAtLoginInitFailedPrefix) + initialized.error() + "\n";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }

    // The status-item menu, built from the current language's texts, and the status item.
    if (auto built = build_status_item(app, updater_enabled); !built) {
        return built;
    }

    // The panel window, hidden, with its page loading.
    PageViewOptions page;
    page.assets = app.context.assets;
    page.content_security_policy = app.context.content_security_policy;
    page.data_dir = web_view_folder(app_data_dir());
    page.cache_dir = web_view_folder(cache_dir);
    page.test_page_script = app.test_page_script;
    app.page_view = std::make_unique<WebViewBridge>(*app.dispatcher, app.main_thread, page);
    app.quick_window = build_quick_window(app.gtk, app.page_view->widget());
    app.panel_window = std::make_unique<GtkPanelWindow>(
        GTK_WINDOW(app.quick_window),
        GtkPanelWindow::Events{
            .close_requested = [&app] { app.quick_panel->on_close_requested(); },
            .focus_lost = [&app] { app.quick_panel->on_focus_lost(); },
            .monitors_changed = [&app] { app.quick_panel->on_monitors_changed(); }});
    app.quick_panel->attach_window(app.panel_window.get());
    app.page_view->on_drawn(
        [&app](int width, int height) { app.panel_window->page_drawn(width, height); });
    app.page_view->load_page();

    // observe_system_wake: after sleep the page re-checks its readers and reminders at once.
    app.sleep_watch = std::make_unique<LogindSleepWatch>(
        [&app] { app.usage_wake->on_system_wake(app.page_view->page()); });
    // The update checks, only with a configured self-updater.
    if (updater_enabled) {
        start_update_checks(app);
    }
    return {};
}

} // namespace tessaline::app
