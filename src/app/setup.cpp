#include "app/setup.h"

#include "platform/linux/quick_window.h"
#include "shell/native_strings.h"
#include "shell/tray_menu.h"
#include "shell/tray_summary.h"
#include "support/paths.h"

#include <memory>
#include <system_error>

namespace tessaline::app {
namespace {

namespace fs = std::filesystem;
using platform::linux_desktop::build_quick_window;
using platform::linux_desktop::GtkPanelWindow;
using platform::linux_desktop::LogindSleepWatch;
using platform::linux_desktop::PageViewOptions;
using platform::linux_desktop::RgbaImage;
using platform::linux_desktop::SniStatusItem;
using platform::linux_desktop::WebViewBridge;

// Files an earlier version kept directly under the cache root.
constexpr std::string_view kLegacyFiles[] = {"Tessaline/quota-snapshots-v1.json",
                                             "Tessaline/usage-cooldowns-v1.json"};
constexpr std::string_view kProviderListCacheFileName = "provider-list-v1.json";

std::optional<fs::path> in_cache(const std::optional<fs::path>& cache_dir, std::string_view name) {
    if (!cache_dir) {
        return std::nullopt;
    }
    return *cache_dir / name;
}

// Legacy files go, and the cache folder is named; nothing is created here; the stores' writers
// create the folder when they first save.
std::optional<fs::path> cache_folder() {
    const auto root = xdg_cache_home();
    if (!root) {
        return std::nullopt;
    }
    for (const auto legacy : kLegacyFiles) {
        std::error_code ignored;
        fs::remove(*root / legacy, ignored);
    }
    return app_cache_dir();
}

std::expected<HttpClient, std::string> provider_client(std::string_view failure_text) {
    auto client = build_provider_http_client();
    if (!client) {
        return std::unexpected(std::string(failure_text) + client.error());
    }
    return std::move(*client);
}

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
        {.activated = [&app] { app.quick_panel->on_tray_icon_click(); },
         .menu_event =
             [&app](std::string_view id) {
                 shell::on_menu_event(id, shell::TrayMenuActions{
                                              .show_panel = [&app] { show_quick_panel(app, 0); },
                                              // No self-updater in this build.
                                              .check_for_updates = {},
                                              .quit = [&app] { app.request_exit(0); },
                                          });
             }});
    if (!item) {
        return std::unexpected(item.error());
    }
    app.status_item = std::move(*item);
    return {};
}

} // namespace

std::expected<void, std::string> setup_app(Application& app, bool updater_enabled) {
    // Built-in providers: client, cooldowns, the last good readings.
    const auto cache_dir = cache_folder();
    auto provider_http = provider_client(kProviderNetworkingFailedText);
    if (!provider_http) {
        return std::unexpected(provider_http.error());
    }
    auto cooldowns = load_cooldowns(in_cache(cache_dir, kCoreCooldownsFileName));
    auto snapshots = load_snapshots(in_cache(cache_dir, kSnapshotCacheFileName));
    app.states.manage(std::make_shared<ProviderServiceParts>(
        std::move(*provider_http), std::move(cooldowns), std::move(snapshots)));

    // Additional providers. Choosing the active signed list (the embedded default, or the
    // cached list when it verifies and is not older) waits for the provider list and its
    // verifier; until then the list refresh starts from the default.
    const auto list_path = in_cache(app_cache_dir(), kProviderListCacheFileName);
    auto additional_http = provider_client(kAdditionalNetworkingFailedText);
    if (!additional_http) {
        return std::unexpected(additional_http.error());
    }
    auto additional_cooldowns =
        load_cooldowns(in_cache(app_cache_dir(), kAdditionalCooldownsFileName));
    app.states.manage(std::make_shared<AdditionalProviderServiceParts>(
        list_path, std::move(*additional_http), std::move(additional_cooldowns)));

    // An accessory application on Linux is a window kept out of the task bar and pager, which
    // the panel window does itself; desktop notifications go over D-Bus and need no delegate.
    // Start at login (the autostart entry's repair and first-launch default) is initialised
    // here once it exists.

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
        GtkPanelWindow::Events{.close_requested = [&app] { app.quick_panel->on_close_requested(); },
                               .focus_lost = [&app] { app.quick_panel->on_focus_lost(); }});
    app.quick_panel->attach_window(app.panel_window.get());
    app.page_view->load_page();

    // observe_system_wake: after sleep the page re-checks its readers and reminders at once.
    app.sleep_watch = std::make_unique<LogindSleepWatch>(
        [&app] { app.usage_wake->on_system_wake(app.page_view->page()); });
    // This build has no self-updater, so no update thread starts.
    return {};
}

} // namespace tessaline::app
