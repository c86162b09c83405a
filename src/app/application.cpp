#include "app/application.h"

#include "app/setup.h"
#include "desktop/gtk_file_dialogs.h"
#include "desktop/gtk_message_dialogs.h"
#include "desktop/wayland_compositor.h"
#include "history/service.h"
#include "providers/claude/renewal.h"
#include "providers/codex/quota.h"
#include "providers/pending_changes.h"
#include "shell/command_registration.h"
#include "shell/display_backend.h"
#include "shell/self_updater.h"
#include "support/clock.h"
#include "support/paths.h"
#include "support/process_setup.h"
#include "support/unique_fd.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <fmt/format.h>
#include <glib-unix.h>
#include <pthread.h>
#include <string>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace tessaline::app {
namespace {

// The context is built on a thread of its own with a stack this large, never on the main thread.
constexpr std::size_t kContextThreadStackBytes = 8'388'608;
constexpr int kExitBuildFailed = 1;
constexpr int kExitStartupFailed = 101;

constexpr std::string_view kStartupFailureTitle = "Tessaline could not start";
constexpr std::string_view kSetupFailurePrefix =
    "Failed to setup app: error encountered during setup hook: ";
// Beside the session-bus name: with an unreachable session bus every launch would think itself
// the first, and two instances would write the same stores.
constexpr std::string_view kInstanceLockFileName = "app.tessaline.desktop.lock";

[[noreturn]] void end_process(int status) {
    std::fflush(nullptr);
    // No destructors: a worker still running a command body must not meet torn-down state.
    std::_Exit(status);
}

void write_stderr_line(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

std::string startup_failure_message(std::string_view error) {
    return fmt::format("Tessaline could not start: {}\n\nOpen Tessaline again. If it keeps "
                       "failing, email {} with this message.",
                       error, TESSALINE_SUPPORT_EMAIL);
}

// The application could not be built: the message on standard error, and in a dialog when GTK
// has a display to show it on; then the process ends with status 1.
[[noreturn]] void report_startup_failure(std::string_view error, bool gtk_ready) {
    const std::string message = startup_failure_message(error);
    write_stderr_line(message);
    if (gtk_ready) {
        GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                                   GTK_BUTTONS_OK, "%s", message.c_str());
        const std::string title(kStartupFailureTitle);
        gtk_window_set_title(reinterpret_cast<GtkWindow*>(dialog), title.c_str());
        gtk_dialog_run(reinterpret_cast<GtkDialog*>(dialog));
        gtk_widget_destroy(dialog);
    }
    end_process(kExitBuildFailed);
}

// Nothing can be shown: the session has no display we can use. That is not a fault to report to
// support, so the message says only what is missing.
[[noreturn]] void report_no_display(std::string_view missing) {
    write_stderr_line(fmt::format("Tessaline could not start: {}.", missing));
    end_process(kExitBuildFailed);
}

// Tells GDK which display to open, from what the session offers; ends the process when it
// offers none.
void choose_display() {
    shell::DisplaySession session = shell::display_session_from_environment();
    if (shell::needs_compositor_facts(session)) {
        session.compositor = platform::linux_desktop::ask_wayland_compositor();
    }
    const auto choice = shell::choose_display_backend(session);
    if (choice.missing) {
        report_no_display(*choice.missing);
    }
    if (!choice.gdk_backend.empty()) {
        setenv("GDK_BACKEND", choice.gdk_backend.c_str(), 1);
    }
}

// GTK could not open the display it was given.
std::string display_open_failure() {
    const shell::DisplaySession session = shell::display_session_from_environment();
    const std::string& backend = session.gdk_backend;
    const std::string& wayland = session.wayland_display;
    const std::string& x11 = session.x11_display;
    if (backend.starts_with("wayland") && !wayland.empty()) {
        return fmt::format("the Wayland display \"{}\" could not be opened", wayland);
    }
    if (!x11.empty()) {
        return fmt::format("the display \"{}\" could not be opened", x11);
    }
    return fmt::format("no display could be opened with GDK_BACKEND \"{}\"", backend);
}

struct ContextJob {
    std::optional<shell::ApplicationContext> context;
};

// Builds the application context on its own thread and waits for it.
shell::ApplicationContext build_context_on_thread() {
    ContextJob job;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kContextThreadStackBytes);
    pthread_t thread;
    const int created = pthread_create(
        &thread, &attributes,
        [](void* data) -> void* {
            pthread_setname_np(pthread_self(), "context");
            try {
                static_cast<ContextJob*>(data)->context =
                    shell::build_application_context(shell::embedded_page_assets());
            } catch (const std::exception& error) {
                write_stderr_line(
                    fmt::format("The generated application context failed during its creation: {}",
                                error.what()));
            }
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    if (created != 0) {
        write_stderr_line("unable to create thread with 8MiB stack");
        end_process(kExitStartupFailed);
    }
    if (const int joined = pthread_join(thread, nullptr); joined != 0) {
        write_stderr_line(fmt::format("The application context thread could not be joined: {}",
                                      std::system_category().message(joined)));
        end_process(kExitStartupFailed);
    }
    if (!job.context) {
        end_process(kExitStartupFailed);
    }
    return std::move(*job.context);
}

enum class InstanceLock { Held, Busy, Unavailable };

// Takes the instance lock file in the runtime folder (the data folder when there is none). A
// lock that cannot be made at all leaves the session-bus name as the only guard.
InstanceLock take_instance_lock(UniqueFd& lock) {
    auto folder = runtime_dir();
    if (!folder) {
        folder = app_data_dir();
        if (!folder) {
            return InstanceLock::Unavailable;
        }
        if (!create_private_folders(*folder)) {
            return InstanceLock::Unavailable;
        }
    }
    const auto path = *folder / kInstanceLockFileName;
    lock.reset(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock) {
        return InstanceLock::Unavailable;
    }
    while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        const bool busy = errno == EWOULDBLOCK;
        lock.reset();
        return busy ? InstanceLock::Busy : InstanceLock::Unavailable;
    }
    return InstanceLock::Held;
}

// The dialogs of the exports and the import: GTK's file choosers attached to the panel; a test
// build answers them from TESSALINE_FILE_DIALOGS when that is set.
std::shared_ptr<platform::FileDialogs> make_file_dialogs(Application& app) {
    if (auto answered = platform::file_dialogs_from_test_hook()) {
        return answered;
    }
    return std::make_shared<platform::linux_desktop::GtkFileDialogs>(
        app.main_thread, [&app](std::string_view label) -> GtkWindow* {
            return label == shell::kPanelWindowLabel && app.quick_window != nullptr
                       ? GTK_WINDOW(app.quick_window)
                       : nullptr;
        });
}

shell::CommandBodies command_bodies(Application& app) {
    shell::CommandBodies bodies;
    app.file_dialogs = make_file_dialogs(app);
    const shell::ExportServices exports{.dialogs = *app.file_dialogs,
                                        .open_dialogs = app.open_dialogs};
    shell::register_commands(
        bodies,
        shell::CommandServices{
            .pending_changes = pending_connection_changes(),
            .panel_pinned = app.panel_pinned,
            .panel = *app.quick_panel,
            .usage_wake = *app.usage_wake,
            .clock = system_clock(),
            // The status item and its menu, once the status item exists.
            .tray_menu = [&app]() -> shell::TrayMenuLabels* { return app.status_item.get(); },
            .status_item = [&app]() -> platform::StatusItem* { return app.status_item.get(); },
            .quit = [&app] { app.request_exit(0); },
            .states = &app.states,
            .exports = &exports,
            .url_opener = &app.url_opener,
            .tasks = app.tasks,
            .login_item = &app.login_item,
            .notifier = &app.notifier,
            .open_dialogs = &app.open_dialogs,
            .panel_shortcut = &app.panel_shortcut,
            .shortcut_registrar = app.shortcut_registrar.get(),
        });
    return bodies;
}

// Another launch handed over to this instance: show the panel under the status item.
void on_second_instance(Application& app) {
    show_quick_panel(app, 0);
}

// The event loop is ready: the set-up runs once; every later activation is another launch.
void on_activate(GApplication*, gpointer data) {
    auto& app = *static_cast<Application*>(data);
    if (app.set_up) {
        on_second_instance(app);
        return;
    }
    app.set_up = true;
    if (auto ready = setup_app(app, app.updater_enabled); !ready) {
        write_stderr_line(std::string(kSetupFailurePrefix) + ready.error());
        app.request_exit(kExitStartupFailed);
    }
}

// No command-line child outlives us: the Claude Code renewals' process groups, and the Codex
// app-server sessions, which also refuse to start from now on.
void end_child_processes() {
    kill_child_process_groups();
    kill_codex_session_children();
}

// The event loop is ending. No state is saved here: every store is written when it changes.
void on_exit(GApplication*, gpointer data) {
    auto& app = *static_cast<Application*>(data);
#ifdef TESSALINE_TEST_HOOKS
    // Test builds: how long the longest placement of the panel held the main thread, as one
    // line {"event": "longest placement N ms"} on standard output.
    if (app.quick_panel) {
        const auto longest = std::chrono::duration_cast<std::chrono::milliseconds>(
            app.quick_panel->longest_placement());
        const std::string line =
            "{\"event\": \"longest placement " + std::to_string(longest.count()) + " ms\"}\n";
        (void)!::write(STDOUT_FILENO, line.data(), line.size());
    }
#endif
    end_child_processes();
    app.sleep_watch.reset();
    app.status_item.reset();
    if (app.quick_panel) {
        app.quick_panel->attach_window(nullptr);
    }
    app.panel_window.reset();
    app.page_view.reset();
    if (app.quick_window != nullptr) {
        gtk_widget_destroy(app.quick_window);
        app.quick_window = nullptr;
    }
}

// A session that ends (or a user's Ctrl+C) asks us to stop: quit as from the menu, so that the
// exit clean-up still runs.
gboolean on_stop_signal(gpointer data) {
    static_cast<Application*>(data)->request_exit(0);
    return G_SOURCE_CONTINUE;
}

void connect(gpointer instance, const char* signal, GCallback handler, gpointer data) {
    g_signal_connect_data(instance, signal, handler, data, nullptr, G_CONNECT_DEFAULT);
}

} // namespace

void start_update_checks(Application& app) {
    const auto executable = shell::running_executable();
    if (!executable) {
        write_stderr_line("Automatic update check failed: the running executable cannot be found");
        return;
    }
    app.message_dialogs =
        std::make_unique<platform::linux_desktop::GtkMessageDialogs>(app.main_thread);
    app.self_updater = std::make_unique<shell::ManifestUpdater>(shell::ManifestUpdaterOptions{
        .section = app.context.plugins["updater"],
        .current_version = std::string(app.context.version),
        .executable = *executable,
        .arguments = {executable->string()},
        .exit_cleanup = end_child_processes,
    });
    app.update_checks =
        std::make_unique<shell::UpdateChecks>(*app.self_updater, *app.message_dialogs,
                                              std::string(app.context.version), write_stderr_line);
    shell::start_update_thread(*app.update_checks);
}

void Application::request_exit(int status) {
    exit_status = status;
    g_application_quit(reinterpret_cast<GApplication*>(gtk));
}

void build_dispatcher(Application& app) {
    app.dispatcher =
        std::make_unique<shell::Dispatcher>(command_bodies(app), app.main_thread, *app.tasks);
}

void show_quick_panel(Application& app, int mode) {
    app.quick_panel->show_quick_panel(mode == 1 ? shell::ShowMode::Pointer
                                                : shell::ShowMode::StatusItem);
}

void run() {
    prepare_process();
    // Set after the environment snapshot, so that the programs we start (a browser opened for a
    // provider page) keep the session's own backend.
    choose_display();

    static Application app; // lives until the process ends
#ifdef TESSALINE_TEST_HOOKS
    if (const char* script = std::getenv("TESSALINE_TEST_PAGE_SCRIPT")) {
        app.test_page_script = script;
    }
#endif

    app.context = build_context_on_thread();
    app.updater_enabled = shell::updater_enabled(app.context.plugins, shell::self_updater_accepts);

    const std::string identifier(app.context.identifier);
    app.gtk = gtk_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    auto* gapp = reinterpret_cast<GApplication*>(app.gtk);
    connect(gapp, "activate", reinterpret_cast<GCallback>(on_activate), &app);
    connect(gapp, "shutdown", reinterpret_cast<GCallback>(on_exit), &app);

    app.usage_wake = std::make_unique<shell::UsageWake>(app.wake_timer, system_clock());
    app.quick_panel = std::make_unique<shell::QuickPanel>(
        nullptr, system_clock(), shell::PanelHolds{app.panel_pinned, app.open_dialogs},
        []() -> std::optional<platform::Point> {
            return app.status_item ? app.status_item->anchor() : std::nullopt;
        });
    // Managed from the start, before the set-up adds the provider services.
    app.states.manage(std::shared_ptr<HistoryService>(new_history_service()));
    app.tasks = new shell::TaskPool();

    if (!gtk_init_check(nullptr, nullptr)) {
        report_no_display(display_open_failure());
    }
    GError* error = nullptr;
    if (!g_application_register(gapp, nullptr, &error)) {
        const std::string text = error != nullptr ? error->message : "registration failed";
        g_clear_error(&error);
        report_startup_failure(
            fmt::format("the application could not register on the session bus: {}", text), true);
    }
    if (g_application_get_is_remote(gapp)) {
        // Another instance runs: it shows its panel, and this launch ends.
        end_process(g_application_run(gapp, 0, nullptr) == 0 ? 0 : kExitBuildFailed);
    }
    UniqueFd instance_lock;
    if (take_instance_lock(instance_lock) == InstanceLock::Busy) {
        // Another instance runs on a session bus we cannot reach: it cannot be asked to show its
        // panel, but two instances must never write the same stores.
        end_process(0);
    }

    g_unix_signal_add(SIGTERM, on_stop_signal, &app);
    g_unix_signal_add(SIGINT, on_stop_signal, &app);
    g_application_hold(gapp);
    const int status = g_application_run(gapp, 0, nullptr);
    end_process(app.exit_status != 0 ? app.exit_status : status);
}

} // namespace tessaline::app
