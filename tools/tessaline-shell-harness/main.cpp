// tessaline-shell-harness: the command driver of tessaline-dispatch (same lines on standard
// input and output) running inside a GTK main loop with the desktop's own status item, panel
// window and sleep watch, so that desktop tests can click the tray item from a test watcher
// and look at the panel with X tools. A plain window titled "Tessaline" stands in for the
// panel's web page. The menu's quit entry ends it with status 0, as does the end of input.

#ifndef TESSALINE_TEST_HOOKS
#error "tessaline-shell-harness is a test tool and is built only with the test hooks"
#endif

#include "common/driver_lines.h"
#include "desktop/glib_main_thread.h"
#include "desktop/gtk_panel_window.h"
#include "desktop/logind_sleep_watch.h"
#include "desktop/quick_window.h"
#include "desktop/sni_status_item.h"
#include "providers/pending_changes.h"
#include "shell/command_registration.h"
#include "shell/dispatcher.h"
#include "shell/quick_panel.h"
#include "shell/task_pool.h"
#include "shell/tray_menu.h"
#include "shell/usage_wake.h"
#include "support/process_setup.h"
#include "test_icon.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include <gtk/gtk.h>

namespace {

using namespace tessaline;
using namespace tessaline::shell;
using namespace tessaline::tools;
using namespace tessaline::platform::linux_desktop;

struct Harness {
    LineWriter out;
    std::shared_ptr<DriverPage> page = std::make_shared<DriverPage>(out);
    Dispatcher* dispatcher = nullptr;
    std::string pending_input;
};

// Reads whatever standard input holds and dispatches each whole line; the end of input quits.
gboolean read_input(GIOChannel* channel, GIOCondition, gpointer data) {
    auto* harness = static_cast<Harness*>(data);
    char chunk[4096];
    gsize got = 0;
    const GIOStatus status = g_io_channel_read_chars(channel, chunk, sizeof chunk, &got, nullptr);
    harness->pending_input.append(chunk, got);
    for (auto end = harness->pending_input.find('\n'); end != std::string::npos;
         end = harness->pending_input.find('\n')) {
        const std::string line = harness->pending_input.substr(0, end);
        harness->pending_input.erase(0, end + 1);
        if (blank(line)) {
            continue;
        }
        dispatch_line(line, *harness->dispatcher, harness->out, harness->page, {});
    }
    if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

} // namespace

int main(int argc, char** argv) {
    prepare_process();
    if (!gtk_init_check(&argc, &argv)) {
        std::fputs("tessaline-shell-harness: no display\n", stderr);
        return 1;
    }

    Harness harness;
    std::atomic<bool> panel_pinned{false};
    std::atomic<int> open_dialogs{0};
    GlibMainThread main_thread;
    TaskPool tasks;
    ThreadWakeTimer wake_timer;
    UsageWake usage_wake(wake_timer, system_clock());
    std::unique_ptr<SniStatusItem> status_item;
    QuickPanel panel(nullptr, system_clock(), PanelHolds{panel_pinned, open_dialogs},
                     [&status_item] { return status_item ? status_item->anchor() : std::nullopt; });

    // The shell's and the panel's commands; no provider services.
    CommandBodies bodies;
    register_commands(
        bodies,
        CommandServices{
            .pending_changes = pending_connection_changes(),
            .panel_pinned = panel_pinned,
            .panel = panel,
            .usage_wake = usage_wake,
            .clock = system_clock(),
            .tray_menu = [&status_item]() -> TrayMenuLabels* { return status_item.get(); },
            .status_item = [&status_item]() -> platform::StatusItem* { return status_item.get(); },
            .quit = [] { gtk_main_quit(); },
            .states = nullptr});
    Dispatcher dispatcher(std::move(bodies), main_thread, tasks);
    harness.dispatcher = &dispatcher;

    // The panel: the application's own window, around a label instead of the page.
    GtkWidget* window = build_quick_window(nullptr, gtk_label_new("Tessaline panel stand-in"));
    GtkPanelWindow panel_window(GTK_WINDOW(window),
                                {.close_requested = [&panel] { panel.on_close_requested(); },
                                 .focus_lost = [&panel] { panel.on_focus_lost(); },
                                 .monitors_changed = [&panel] { panel.on_monitors_changed(); }});
    panel.attach_window(&panel_window);

    const TrayMenuActions actions{
        .show_panel = [&panel] { panel.show_quick_panel(ShowMode::StatusItem); },
        .check_for_updates = {},
        .quit = [] { gtk_main_quit(); },
    };
    auto created = SniStatusItem::create(
        tray_menu_items(native_strings(), false), platform::linux_desktop::testing::test_app_icon(),
        {.activated = [&panel] { panel.on_tray_icon_click(); },
         .menu_event = [&actions](std::string_view id) { on_menu_event(id, actions); }});
    if (!created) {
        std::fprintf(stderr, "tessaline-shell-harness: %s\n", created.error().c_str());
        return 1;
    }
    status_item = std::move(*created);

    LogindSleepWatch sleep_watch(
        [&usage_wake, &harness] { usage_wake.on_system_wake(harness.page); });

    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_channel_set_encoding(input, nullptr, nullptr);
    g_io_channel_set_flags(input, G_IO_FLAG_NONBLOCK, nullptr);
    g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), read_input,
                   &harness);
    harness.out.write_line(R"({"event":"ready"})");

    gtk_main();

    g_io_channel_unref(input);
    panel.attach_window(nullptr);
    status_item.reset();
    return 0;
}
