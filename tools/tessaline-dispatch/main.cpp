// tessaline-dispatch: runs the real command dispatcher and services without a window, so that
// integration tests (and anyone checking behaviour from outside) can drive every command.
//
// Standard input carries one request per line:
//   {"id":N,"cmd":NAME,"args":{...},"window":"quick"}       ("window" optional, default "quick")
// Standard output carries one line per reply, channel message and wake event:
//   {"id":N,"ok":true,"value":V}   {"id":N,"ok":false,"error":E}
//   {"channel":K,"message":M}      {"event":"tessaline-usage-wake"}
// A channel argument is written {"channel":K}. Requests run concurrently, as the page's do;
// the driver exits 0 once standard input is closed and every reply has been written (a wake
// still pending then is dropped). The services live in the folders of the environment (HOME,
// XDG_CACHE_HOME); it ends with status 1 when they cannot be built. Unlike the application, it
// leaves stale token-session folders alone: several drivers may run side by side.

#ifndef TESSALINE_TEST_HOOKS
#error "tessaline-dispatch is a test tool and is built only with the test hooks"
#endif

#include "common/driver_lines.h"
#include "history/service.h"
#include "platform/file_dialogs.h"
#include "platform/login_item.h"
#ifdef TESSALINE_DRIVER_NOTIFICATIONS
#include "desktop/dbus_notifier.h"
#endif
#include "platform/main_thread.h"
#include "platform/page_connection.h"
#include "platform/secret_store.h"
#include "platform/url_opener.h"
#include "providers/pending_changes.h"
#include "shell/command_registration.h"
#include "shell/dispatcher.h"
#include "shell/provider_services.h"
#include "shell/reply.h"
#include "shell/task_pool.h"
#include "support/json.h"
#include "support/process_setup.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace tessaline;
using namespace tessaline::shell;
using namespace tessaline::tools;

// The driver's main thread: one loop thread that runs posted work in order, as the desktop's
// event loop does. Work still queued when it is destroyed runs first.
class LoopMainThread final : public platform::MainThread {
public:
    LoopMainThread() : thread_([this] { loop(); }) {}
    ~LoopMainThread() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_one();
        thread_.join();
    }

    void post(std::function<void()> work) override {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
        }
        ready_.notify_one();
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) {
                return;
            }
            auto work = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            try {
                work();
            } catch (...) {
            }
            work = nullptr;
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

// Counts the requests whose reply has not been written yet.
class OutstandingReplies {
public:
    void add() {
        std::lock_guard lock(mutex_);
        ++count_;
    }
    void done() {
        std::lock_guard lock(mutex_);
        if (--count_ == 0) {
            all_done_.notify_all();
        }
    }
    void wait_for_all() {
        std::unique_lock lock(mutex_);
        all_done_.wait(lock, [this] { return count_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable all_done_;
    std::size_t count_ = 0;
};

} // namespace

int main() {
    prepare_process();

    // Declared so that the task workers stop before anything their bodies reach goes away.
    LineWriter out;
    OutstandingReplies outstanding;
    std::atomic<bool> panel_pinned{false};
    std::atomic<int> open_dialogs{0};
    auto page = std::make_shared<DriverPage>(out);
    // No window and no status item: resize_quick only stores the height, set_tray_summary
    // checks everything and then finds no tray, and wake events become lines.
    QuickPanel panel(nullptr, system_clock(), PanelHolds{panel_pinned, open_dialogs}, {});
    ThreadWakeTimer wake_timer;
    UsageWake usage_wake(wake_timer, system_clock());

    // The provider services as the application builds them, in the folders of the environment
    // (a test gives the driver a home of its own). Secrets go to the store TESSALINE_SECRET_STORE
    // names, else to one in memory: the driver never touches the user's own keyring.
    auto secrets = platform::secret_store_from_test_hook();
    if (!secrets) {
        secrets = std::make_shared<platform::MemorySecretStore>();
    }
    ManagedStates states;
    states.manage(std::shared_ptr<HistoryService>(new_history_service()));
    if (auto built = manage_provider_services(
            states,
            ProviderServiceOptions{
                .cache_dir = prepare_cache_folder(),
                .secrets = std::move(secrets),
                // Nor Electron's: a sealed Cursor sign-in reads as "could not be read" here.
                .safe_storage = nullptr,
            });
        !built) {
        std::cerr << "tessaline-dispatch: " << built.error() << '\n';
        return 1;
    }

    LoopMainThread main_thread;
    // Real openers: tests point BROWSER at a stand-in.
    platform::XdgUrlOpener url_opener;
    platform::XdgAutostartLoginItem login_item;
#ifdef TESSALINE_DRIVER_NOTIFICATIONS
    // The notification server of the session bus in DBUS_SESSION_BUS_ADDRESS.
    platform::linux_desktop::DbusNotifier notifier;
#endif
    TaskPool tasks;

    // No quit_app: the driver ends with its input.
    CommandBodies bodies;
    // The exports and the import need dialogs: only those answered by TESSALINE_FILE_DIALOGS.
    const auto file_dialogs = platform::file_dialogs_from_test_hook();
    std::optional<ExportServices> exports;
    if (file_dialogs) {
        exports.emplace(ExportServices{.dialogs = *file_dialogs, .open_dialogs = open_dialogs});
    }
    register_commands(bodies, CommandServices{.pending_changes = pending_connection_changes(),
                                              .panel_pinned = panel_pinned,
                                              .panel = panel,
                                              .usage_wake = usage_wake,
                                              .clock = system_clock(),
                                              .tray_menu = {},
                                              .status_item = {},
                                              .quit = {},
                                              .states = &states,
                                              .exports = exports ? &*exports : nullptr,
                                              .url_opener = &url_opener,
                                              .tasks = &tasks,
                                              .login_item = &login_item,
#ifdef TESSALINE_DRIVER_NOTIFICATIONS
                                              .notifier = &notifier,
                                              .open_dialogs = &open_dialogs,
#else
                                              .notifier = nullptr,
                                              .open_dialogs = nullptr,
#endif
                                              // The driver has no display to grab keys on.
                                              .panel_shortcut = nullptr,
                                              .shortcut_registrar = nullptr});
    Dispatcher dispatcher(std::move(bodies), main_thread, tasks);

    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (blank(line)) {
            continue;
        }
        outstanding.add();
        dispatch_line(line, dispatcher, out, page, [&outstanding] { outstanding.done(); });
    }
    outstanding.wait_for_all();
    return 0;
}
