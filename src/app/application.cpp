#include "app/application.h"

#include "app/next_start.h"
#include "app/setup.h"
#include "desktop/gtk_file_dialogs.h"
#include "desktop/gtk_message_dialogs.h"
#include "desktop/gtk_start_without_portal.h"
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
#include <thread>
#include <unistd.h>
#include <utility>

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

// How long a start waits for an earlier instance that owns the bus name to answer its
// activation. One that is ending gives its name back within its children's grace and its bus
// flush, which an error answer then says at once.
constexpr std::chrono::milliseconds kEarlierInstanceAnswerLimit{10'000};
// How long a start waits for the instance lock of an earlier instance that is ending, and how
// often it looks.
constexpr std::chrono::milliseconds kEndingInstanceLimit{5'000};
constexpr std::chrono::milliseconds kEndingInstanceLook{100};

// The instance lock, held from the start until the process ends.
UniqueFd& instance_lock() {
    static UniqueFd lock;
    return lock;
}

// The session-bus connection the application registered on; null before.
GDBusConnection*& session_bus() {
    static GDBusConnection* connection = nullptr;
    return connection;
}

void end_child_processes();

// Gives back what a next start needs, even while a thread held by the kernel keeps the process
// alive after the main thread exits: the command-line children are ended, the instance lock is
// given back, then every socket is shut down (the session bus drops our names with it, after
// what was queued has been sent), and WebKit's processes, whose connection ends with it, are
// given a moment to save the page's storage and end. A start that still finds the bus name
// before it goes is answered with an error as it goes, and then finds the lock free.
void release_for_next_start() {
    end_child_processes();
    if (UniqueFd& lock = instance_lock()) {
        (void)::flock(lock.get(), LOCK_UN);
        lock.reset();
    }
    flush_session_bus(session_bus());
    shut_down_sockets();
    end_page_processes();
}

[[noreturn]] void end_process(int status) {
    std::fflush(nullptr);
    release_for_next_start();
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

// Takes the instance lock file in the runtime folder (the data folder when there is none) into
// instance_lock(). A lock that cannot be made at all leaves the session-bus name as the only
// guard. Busy leaves the file open, so that its holder can be looked up.
InstanceLock take_instance_lock() {
    UniqueFd& lock = instance_lock();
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
        if (errno == EWOULDBLOCK) {
            return InstanceLock::Busy;
        }
        lock.reset();
        return InstanceLock::Unavailable;
    }
    return InstanceLock::Held;
}

// The lock is busy: waits, within kEndingInstanceLimit, while its holder is an instance that is
// ending. `holder` receives who holds it, when that can be told.
InstanceLock wait_for_ending_holder(std::optional<pid_t>& holder) {
    const auto deadline = std::chrono::steady_clock::now() + kEndingInstanceLimit;
    for (;;) {
        holder = flock_holder(instance_lock().get());
        if (!holder || !process_is_ending(*holder) ||
            std::chrono::steady_clock::now() >= deadline) {
            return InstanceLock::Busy;
        }
        std::this_thread::sleep_for(kEndingInstanceLook);
        const InstanceLock lock = take_instance_lock();
        if (lock != InstanceLock::Busy) {
            return lock;
        }
    }
}

// Why this start cannot run beside the earlier instance that holds the lock, and what to do.
std::string earlier_instance_text(const std::optional<pid_t>& holder) {
    if (!holder) {
        return "Tessaline could not start: an earlier Tessaline does not answer; end it, then "
               "start Tessaline again.";
    }
    if (process_is_ending(*holder)) {
        return fmt::format("Tessaline could not start: an earlier Tessaline (process {}) is still "
                           "ending, held up by a read of a file or network that does not answer; "
                           "start Tessaline again once that process has ended.",
                           *holder);
    }
    return fmt::format("Tessaline could not start: an earlier Tessaline (process {}) does not "
                       "answer; end it with \"kill {}\", then start Tessaline again.",
                       *holder, *holder);
}

// The earlier instance's object path on the bus, as GApplication makes it from the identifier.
std::string application_object_path(std::string_view identifier) {
    std::string path = "/";
    for (const char c : identifier) {
        path.push_back(c == '.' ? '/' : c == '-' ? '_' : c);
    }
    return path;
}

// Asks the instance that owns the bus name to show its panel, as GApplication's own activation
// does, and says whether it answered within kEarlierInstanceAnswerLimit.
bool earlier_instance_answers(GApplication* application, std::string_view identifier) {
    GDBusConnection* bus = g_application_get_dbus_connection(application);
    if (bus == nullptr) {
        return false;
    }
    GVariantBuilder platform;
    g_variant_builder_init(&platform, G_VARIANT_TYPE_VARDICT);
    for (const auto& [variable, key] : {std::pair{"DESKTOP_STARTUP_ID", "desktop-startup-id"},
                                        std::pair{"XDG_ACTIVATION_TOKEN", "activation-token"}}) {
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
            g_variant_builder_add(&platform, "{sv}", key, g_variant_new_string(value));
        }
    }
    const std::string name(identifier);
    const std::string path = application_object_path(identifier);
    GVariant* reply = g_dbus_connection_call_sync(
        bus, name.c_str(), path.c_str(), "org.freedesktop.Application", "Activate",
        g_variant_new("(a{sv})", &platform), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
        static_cast<int>(kEarlierInstanceAnswerLimit.count()), nullptr, nullptr);
    if (reply == nullptr) {
        return false;
    }
    g_variant_unref(reply);
    return true;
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

// No command-line child outlives us: the Claude Code renewals' process groups, the Codex
// app-server sessions, which also refuse to start from now on, and the child launchers.
void end_child_processes() {
    kill_child_process_groups();
    kill_codex_session_children();
    end_child_launchers();
}

// The event loop is ending. No state is saved here: every store is written when it changes.
void on_exit(GApplication*, gpointer data) {
    auto& app = *static_cast<Application*>(data);
#ifdef TESSALINE_TEST_HOOKS
    // Test builds: what the panel's placements did on the main thread that could hold it, as
    // one line {"event": "placements N read R waited W"} on standard output.
    if (app.quick_panel) {
        const ThreadActivity& activity = app.quick_panel->placement_activity();
        const std::string line = "{\"event\": \"placements " +
                                 std::to_string(app.quick_panel->placements_counted()) + " read " +
                                 std::to_string(activity.reads) + " waited " +
                                 std::to_string(activity.waits) + "\"}\n";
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

// Whether another connection owns the bus name `identifier`, asked within
// kEarlierInstanceAnswerLimit; false when the bus cannot be asked.
bool name_has_owner(const std::string& identifier) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) {
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", identifier.c_str()), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, static_cast<int>(kEarlierInstanceAnswerLimit.count()), nullptr,
        nullptr);
    g_object_unref(bus);
    if (reply == nullptr) {
        return false;
    }
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned != FALSE;
}

enum class Registration {
    first,  // this launch owns the bus name
    remote, // another instance owns it
    silent, // another owner of the name did not answer the registration's questions
};

// Makes the application and registers it on the session bus.
Registration register_application(Application& app, const std::string& identifier) {
    app.gtk = gtk_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    auto* gapp = reinterpret_cast<GApplication*>(app.gtk);
    connect(gapp, "activate", reinterpret_cast<GCallback>(on_activate), &app);
    connect(gapp, "shutdown", reinterpret_cast<GCallback>(on_exit), &app);
    GError* error = nullptr;
    bool registered = false;
    {
        // GTK's start runs inside the registration, and must not wait on the portal.
        const platform::linux_desktop::GtkStartWithoutPortal without_portal;
        registered = g_application_register(gapp, nullptr, &error) != FALSE;
    }
    if (!registered) {
        const std::string text = error != nullptr ? error->message : "registration failed";
        g_clear_error(&error);
        // A registration that finds the name taken asks its owner for its actions: an owner
        // that does not answer (or answers as no application does) fails it.
        if (name_has_owner(identifier)) {
            return Registration::silent;
        }
        report_startup_failure(
            fmt::format("the application could not register on the session bus: {}", text), true);
    }
    // Kept, with a reference of ours: the application lets go of it as its run ends.
    if (GDBusConnection* bus = g_application_get_dbus_connection(gapp);
        bus != nullptr && session_bus() == nullptr) {
        session_bus() = G_DBUS_CONNECTION(g_object_ref(bus));
    }
    return g_application_get_is_remote(gapp) ? Registration::remote : Registration::first;
}

// Makes this launch the running instance, holding the bus name and the instance lock; ends the
// process when another instance runs (after asking it to show its panel) or when an earlier one
// that does not answer keeps this one from running (saying why).
GApplication* become_the_instance(Application& app, const std::string& identifier) {
    Registration registration = register_application(app, identifier);
    std::optional<pid_t> holder;
    if (registration == Registration::remote &&
        earlier_instance_answers(G_APPLICATION(app.gtk), identifier)) {
        // Another instance runs: it shows its panel, and this launch ends.
        end_process(0);
    }
    if (registration != Registration::first) {
        // The instance that owns the name does not answer: it is ending (its name goes with its
        // connection, after its lock) or stuck. Its lock says which.
        InstanceLock lock = take_instance_lock();
        if (lock == InstanceLock::Busy) {
            lock = wait_for_ending_holder(holder);
        }
        if (lock == InstanceLock::Busy) {
            write_stderr_line(earlier_instance_text(holder));
            end_process(kExitBuildFailed);
        }
        g_object_unref(app.gtk);
        if (register_application(app, identifier) != Registration::first) {
            write_stderr_line(fmt::format(
                "Tessaline could not start: another program holds its name \"{}\" on the "
                "session bus and does not answer; end it, then start Tessaline again.",
                identifier));
            end_process(kExitBuildFailed);
        }
        return G_APPLICATION(app.gtk);
    }
    GApplication* gapp = G_APPLICATION(app.gtk);
    if (take_instance_lock() == InstanceLock::Busy &&
        wait_for_ending_holder(holder) == InstanceLock::Busy) {
        if (holder && process_is_ending(*holder)) {
            write_stderr_line(earlier_instance_text(holder));
            end_process(kExitBuildFailed);
        }
        // Another instance runs on a session bus we cannot reach: it cannot be asked to show its
        // panel, but two instances must never write the same stores.
        instance_lock().reset();
        end_process(0);
    }
    return gapp;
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
        // The new executable starts in this process, once every other thread of it has ended:
        // one held by the kernel holds the exec too, so everything a next start needs is given
        // back first.
        .exit_cleanup = release_for_next_start,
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
    GApplication* gapp = become_the_instance(app, std::string(app.context.identifier));

    g_unix_signal_add(SIGTERM, on_stop_signal, &app);
    g_unix_signal_add(SIGINT, on_stop_signal, &app);
    g_application_hold(gapp);
    const int status = g_application_run(gapp, 0, nullptr);
    end_process(app.exit_status != 0 ? app.exit_status : status);
}

} // namespace tessaline::app
