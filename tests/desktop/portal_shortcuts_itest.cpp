// The panel shortcut through the desktop portal's GlobalShortcuts: against KDE Plasma's own portal
// and key registry, against a portal of the test's own for what Plasma's never does (decline),
// and where the desktop offers no such portal.

#include "desktop/portal_shortcut_registrar.h"
#include "desktop/shortcut_backend.h"
#include "fixtures/temp_dir.h"
#include "private_bus.h"
#include "shell/command_registration.h"
#include "shell/dispatcher.h"
#include "shell/panel_shortcut.h"
#include "shell/task_pool.h"
#include "support/platform_texts.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tessaline::platform::linux_desktop {
namespace {

using Answer = std::expected<std::optional<std::string>, std::string>;

// Runs this thread's main context, where the registrar's signals and watches arrive (it was made
// on this thread), until `done` or the patience is spent; whether `done`.
template <typename Done> bool run_main_context_until(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, FALSE);
    }
    return done();
}

class PortalShortcuts : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto tool = testing::missing_bus_tool()) {
            GTEST_SKIP() << *tool << " is not installed";
        }
        ASSERT_TRUE(bus_.use_for_this_process()) << "the private bus did not start";
    }

    // Calls the fake portal's own test interface.
    GVariant* fake_portal(const char* method, GVariant* arguments) {
        GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(
            connection, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
            "org.tessaline.FakePortal", method, arguments, nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
            nullptr, nullptr);
        g_object_unref(connection);
        return reply;
    }

    // The sessions open on the fake portal; -1 when it does not answer.
    int sessions() {
        GVariant* open = fake_portal("Sessions", nullptr);
        if (open == nullptr) {
            return -1;
        }
        guint32 count = 0;
        g_variant_get(open, "(u)", &count);
        g_variant_unref(open);
        return static_cast<int>(count);
    }

    std::vector<std::string> bound() {
        std::vector<std::string> triggers;
        GVariant* reply = fake_portal("Bound", nullptr);
        if (reply == nullptr) {
            return triggers;
        }
        GVariantIter* iter = nullptr;
        g_variant_get(reply, "(as)", &iter);
        const gchar* trigger = nullptr;
        while (g_variant_iter_next(iter, "&s", &trigger)) {
            triggers.emplace_back(trigger);
        }
        g_variant_iter_free(iter);
        g_variant_unref(reply);
        return triggers;
    }

    // Presses `trigger` on the portal, as the desktop does when the user presses the keys.
    void press(const char* trigger) {
        GVariant* reply = fake_portal("Press", g_variant_new("(s)", trigger));
        ASSERT_NE(reply, nullptr);
        g_variant_unref(reply);
    }

    // Runs this thread's main context, where presses arrive (the registrar was made on this
    // thread), until `presses_seen` have arrived or the patience is spent.
    void run_until(int presses_seen) {
        (void)run_main_context_until([&] { return presses_ >= presses_seen; });
    }

    // Runs what is pending on this thread's main context: a press that was sent arrives.
    void settle() {
        // A round trip to the portal: every signal it sent before has reached us after it.
        (void)bound();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }

    testing::PrivateBus bus_;
    int presses_ = 0;
};

TEST_F(PortalShortcuts, BindsThroughThePortalAndAChangeLeavesOnlyTheNewKeysBound) {
    auto portal = bus_.start_service("global-shortcuts");
    ASSERT_TRUE(portal) << "the portal did not start";
    PortalShortcutRegistrar registrar([this] { ++presses_; });
    shell::PanelShortcut shortcut;
    EXPECT_EQ(registrar.availability().refusal, std::nullopt);

    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, "CommandOrControl+Shift+K"),
              Answer(std::string("CommandOrControl+Shift+K")));
    EXPECT_EQ(bound(), std::vector<std::string>{"CTRL+SHIFT+k"});
    press("CTRL+SHIFT+k");
    run_until(1);
    EXPECT_EQ(presses_, 1);

    // The session is opened again with the new keys; afterwards only they fire.
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, "CommandOrControl+Alt+P"),
              Answer(std::string("CommandOrControl+Alt+P")));
    EXPECT_EQ(bound(), std::vector<std::string>{"CTRL+ALT+p"});
    press("CTRL+SHIFT+k");
    settle();
    EXPECT_EQ(presses_, 1);
    press("CTRL+ALT+p");
    run_until(2);
    EXPECT_EQ(presses_, 2);

    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, std::nullopt), Answer(std::nullopt));
    EXPECT_EQ(bound(), std::vector<std::string>{});
    press("CTRL+ALT+p");
    settle();
    EXPECT_EQ(presses_, 2);
}

// KDE Plasma's portal (xdg-desktop-portal with xdg-desktop-portal-kde) and the desktop's key
// registry (kglobalaccel), started on demand by a private bus as a Plasma session starts them.
// Without a Plasma session they cannot grab keys (the registry has no keyboard to listen to) nor
// show the desktop's key settings (the portal asks for them to be opened, and nothing does):
// the keys the user chooses there and a press of them reach the registry over the bus, and the
// test sends them that way.
class PlasmaPortalShortcuts : public ::testing::Test {
protected:
    void SetUp() override {
        // The services the bus starts on demand, by the files that tell it how.
        for (const char* service :
             {"org.freedesktop.portal.Desktop", "org.freedesktop.impl.portal.desktop.kde",
              "org.kde.kglobalaccel"}) {
            if (::access(fmt::format("/usr/share/dbus-1/services/{}.service", service).c_str(),
                         R_OK) != 0) {
                GTEST_SKIP() << service << " is not installed";
            }
        }
        if (auto tool = testing::missing_bus_tool()) {
            GTEST_SKIP() << *tool << " is not installed";
        }
    }

    // The portal's programs outlive their bus: each program the bus started is ended here.
    void TearDown() override {
        if (!bus_ || !bus_->address()) {
            return;
        }
        GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (connection == nullptr) {
            return;
        }
        const auto bus_call = [&](const char* method, GVariant* arguments, const char* type) {
            return g_dbus_connection_call_sync(connection, "org.freedesktop.DBus",
                                               "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                               method, arguments, G_VARIANT_TYPE(type),
                                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        };
        if (GVariant* names = bus_call("ListNames", nullptr, "(as)")) {
            GVariantIter* iter = nullptr;
            g_variant_get(names, "(as)", &iter);
            const gchar* name = nullptr;
            while (g_variant_iter_next(iter, "&s", &name)) {
                GVariant* pid = name[0] == ':' ? bus_call("GetConnectionUnixProcessID",
                                                          g_variant_new("(s)", name), "(u)")
                                               : nullptr;
                if (pid != nullptr) {
                    guint32 id = 0;
                    g_variant_get(pid, "(u)", &id);
                    if (id != 0 && static_cast<pid_t>(id) != ::getpid()) {
                        ::kill(static_cast<pid_t>(id), SIGTERM);
                    }
                    g_variant_unref(pid);
                }
            }
            g_variant_iter_free(iter);
            g_variant_unref(names);
        }
        g_object_unref(connection);
    }

    // Starts the bus of a session of `desktop` (XDG_CURRENT_DESKTOP); the portal and the
    // registry start when first called.
    void start_session(const std::string& desktop) {
        const auto runtime = home_ / "run";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        bus_.emplace(TESSALINE_SOURCE_DIR "/tests/fixtures/desktop_session_bus.conf",
                     std::vector<std::string>{
                         "XDG_CURRENT_DESKTOP=" + desktop, "QT_QPA_PLATFORM=offscreen",
                         "HOME=" + home_.path().string(), "XDG_RUNTIME_DIR=" + runtime.string()});
        ASSERT_TRUE(bus_->use_for_this_process()) << "the private bus did not start";
        // The registry starts with the entries of the desktop's own programs, where the machine
        // has them installed (Plasma's files in /usr/share/kglobalaccel): not the test's.
        installed_components_ = registry_components();
    }

    // A process stopped, as one too busy to answer, until resume() or the end of the scope.
    class Stopped {
    public:
        explicit Stopped(pid_t pid) : pid_(pid), stopped_(pid > 0 && ::kill(pid, SIGSTOP) == 0) {}
        ~Stopped() { resume(); }
        Stopped(const Stopped&) = delete;
        Stopped& operator=(const Stopped&) = delete;
        bool stopped() const { return stopped_; }
        void resume() {
            if (stopped_) {
                ::kill(pid_, SIGCONT);
                stopped_ = false;
            }
        }

    private:
        pid_t pid_;
        bool stopped_;
    };

    // The process that owns `name` on the session's bus; 0 when none does.
    pid_t owner_of(const char* name) {
        GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(
            connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "GetConnectionUnixProcessID", g_variant_new("(s)", name), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        g_object_unref(connection);
        guint32 pid = 0;
        if (reply != nullptr) {
            g_variant_get(reply, "(u)", &pid);
            g_variant_unref(reply);
        }
        return static_cast<pid_t>(pid);
    }

    // Calls the desktop's key registry; its reply, null when the call fails.
    GVariant* registry_call(const std::string& path, const char* interface, const char* method,
                            GVariant* arguments) {
        GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            connection, "org.kde.kglobalaccel", path.c_str(), interface, method, arguments, nullptr,
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        g_object_unref(connection);
        if (reply == nullptr) {
            ADD_FAILURE() << method << ": " << error->message;
            g_error_free(error);
        }
        return reply;
    }

    bool key_registry(const std::string& path, const char* interface, const char* method,
                      GVariant* arguments) {
        GVariant* reply = registry_call(path, interface, method, arguments);
        if (reply != nullptr) {
            g_variant_unref(reply);
        }
        return reply != nullptr;
    }

    bool registry(const char* method, GVariant* arguments) {
        return key_registry("/kglobalaccel", "org.kde.KGlobalAccel", method, arguments);
    }

    // An application files `action` of its `component` in the registry with `key`, as
    // applications using the desktop's shortcut library do.
    void file_keys(const char* component, const char* action, int key) {
        const gchar* id[] = {component, action, component, action, nullptr};
        ASSERT_TRUE(registry("doRegister", g_variant_new("(^as)", id)));
        // 4: the key given, not one the registry remembers.
        ASSERT_TRUE(registry("setShortcut", g_variant_new_parsed("(%^as, [%i], %u)", id, key, 4u)));
    }

    // The keys the registry gives `action` of `component` (none: no key).
    std::vector<int> registry_keys(const char* component, const char* action) {
        const gchar* id[] = {component, action, "", "", nullptr};
        std::vector<int> keys;
        GVariant* reply = registry_call("/kglobalaccel", "org.kde.KGlobalAccel", "shortcut",
                                        g_variant_new("(^as)", id));
        if (reply == nullptr) {
            return keys;
        }
        GVariantIter* iter = nullptr;
        g_variant_get(reply, "(ai)", &iter);
        gint32 key = 0;
        while (g_variant_iter_next(iter, "i", &key)) {
            if (key != 0) {
                keys.push_back(key);
            }
        }
        g_variant_iter_free(iter);
        g_variant_unref(reply);
        return keys;
    }

    // Whether the registry would give `key` to a newcomer: nobody holds it.
    bool key_free(int key) {
        GVariant* reply =
            registry_call("/kglobalaccel", "org.kde.KGlobalAccel", "isGlobalShortcutAvailable",
                          g_variant_new("(is)", key, "newcomer"));
        gboolean free = FALSE;
        if (reply != nullptr) {
            g_variant_get(reply, "(b)", &free);
            g_variant_unref(reply);
        }
        return free;
    }

    // The registry's components that the test or the registrar made (all but those it started
    // with), by name, as the desktop's shortcut settings list them.
    std::vector<std::string> components() {
        std::vector<std::string> names;
        std::ranges::copy_if(registry_components(), std::back_inserter(names),
                             [&](const std::string& name) {
                                 return !std::ranges::binary_search(installed_components_, name);
                             });
        return names;
    }

    // The name under which the desktop's shortcut settings show the registry's `component`.
    std::string friendly_name(const std::string& component) {
        std::string name;
        GVariant* reply =
            registry_call("/component/" + component, "org.freedesktop.DBus.Properties", "Get",
                          g_variant_new("(ss)", "org.kde.kglobalaccel.Component", "friendlyName"));
        if (reply != nullptr) {
            GVariant* value = nullptr;
            g_variant_get(reply, "(v)", &value);
            name = g_variant_get_string(value, nullptr);
            g_variant_unref(value);
            g_variant_unref(reply);
        }
        return name;
    }

    // All of the registry's components, by name, sorted.
    std::vector<std::string> registry_components() {
        std::vector<std::string> names;
        GVariant* reply =
            registry_call("/kglobalaccel", "org.kde.KGlobalAccel", "allComponents", nullptr);
        if (reply == nullptr) {
            return names;
        }
        GVariantIter* iter = nullptr;
        g_variant_get(reply, "(ao)", &iter);
        const gchar* path = nullptr;
        while (g_variant_iter_next(iter, "&o", &path)) {
            names.emplace_back(
                std::string_view(path).substr(std::string_view(path).rfind('/') + 1));
        }
        g_variant_iter_free(iter);
        g_variant_unref(reply);
        std::ranges::sort(names);
        return names;
    }

    // Watches the bus for BindShortcuts calls: on Plasma each one opens the desktop's key
    // settings in front of the user. A monitor connection of its own sees every call.
    class BindWatch {
    public:
        explicit BindWatch(const std::string& address) {
            connection_ = g_dbus_connection_new_for_address_sync(
                address.c_str(),
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, nullptr);
            if (connection_ == nullptr) {
                return;
            }
            // A monitor may send nothing: every call and signal it sees is taken here, before
            // GDBus answers calls it does not know.
            g_dbus_connection_add_filter(connection_, on_message, this, nullptr);
            const gchar* rules[] = {
                "type='method_call',interface='org.freedesktop.portal.GlobalShortcuts',"
                "member='BindShortcuts'",
                "type='method_call',interface='org.freedesktop.portal.Session',member='Close'",
                "type='signal',interface='org.tessaline.Test',member='Mark'", nullptr};
            GVariant* reply = g_dbus_connection_call_sync(
                connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                "org.freedesktop.DBus.Monitoring", "BecomeMonitor",
                g_variant_new("(^asu)", rules, 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                nullptr);
            watching_ = reply != nullptr;
            if (reply != nullptr) {
                g_variant_unref(reply);
            }
        }
        ~BindWatch() {
            if (connection_ != nullptr) {
                g_dbus_connection_close_sync(connection_, nullptr, nullptr);
                g_object_unref(connection_);
            }
        }
        BindWatch(const BindWatch&) = delete;
        BindWatch& operator=(const BindWatch&) = delete;

        bool watching() const { return watching_; }

        // The BindShortcuts calls made so far: a mark sent after everything this process sent
        // reaches the monitor after all of it, so once the mark is seen the count is complete.
        int binds() {
            GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
            const int mark = ++marks_sent_;
            g_dbus_connection_emit_signal(session, nullptr, "/org/tessaline/Test",
                                          "org.tessaline.Test", "Mark", nullptr, nullptr);
            g_dbus_connection_flush_sync(session, nullptr, nullptr);
            g_object_unref(session);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (marks_seen_.load() < mark && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::yield();
            }
            EXPECT_GE(marks_seen_.load(), mark) << "the bus monitor did not see the mark";
            return binds_.load();
        }

        // Waits until `count` portal sessions were closed; false when that did not happen.
        bool closed(int count) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (closes_.load() < count && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::yield();
            }
            return closes_.load() >= count;
        }

    private:
        static GDBusMessage* on_message(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                        gpointer data) {
            auto* watch = static_cast<BindWatch*>(data);
            const auto type = g_dbus_message_get_message_type(message);
            if (incoming &&
                (type == G_DBUS_MESSAGE_TYPE_METHOD_CALL || type == G_DBUS_MESSAGE_TYPE_SIGNAL)) {
                const char* member = g_dbus_message_get_member(message);
                if (member != nullptr && std::string_view(member) == "BindShortcuts") {
                    ++watch->binds_;
                } else if (member != nullptr && std::string_view(member) == "Close") {
                    ++watch->closes_;
                } else if (member != nullptr && std::string_view(member) == "Mark") {
                    ++watch->marks_seen_;
                }
                g_object_unref(message);
                return nullptr;
            }
            return message;
        }

        GDBusConnection* connection_ = nullptr;
        bool watching_ = false;
        std::atomic<int> binds_{0};
        std::atomic<int> closes_{0};
        std::atomic<int> marks_seen_{0};
        int marks_sent_ = 0;
    };

    // Starts watching BindShortcuts calls on the session's bus.
    void watch_binds() {
        binds_.emplace(*bus_->address());
        ASSERT_TRUE(binds_->watching()) << "the bus did not take the monitor";
    }

    // The user presses the keys of our shortcut, filed in the registry under `component`.
    void press(const std::string& component) {
        ASSERT_TRUE(key_registry("/component/" + component, "org.kde.kglobalaccel.Component",
                                 "invokeShortcut", g_variant_new("(s)", "open-panel")));
    }

    // The user sets the keys of an action in the desktop's key settings, which file them in
    // the registry as these do; `key` is a Qt key code with its modifiers, 0 for none.
    bool choose_keys(const std::string& component, const char* action, int key) {
        const gchar* id[] = {component.c_str(), action, component.c_str(), action, nullptr};
        GVariant* keys = key == 0 ? g_variant_new_parsed("(%^as, @a(ai) [])", id)
                                  : g_variant_new_parsed("(%^as, [([%i, 0, 0, 0],)])", id, key);
        return key_registry("/kglobalaccel", "org.kde.KGlobalAccel", "setForeignShortcutKeys",
                            keys);
    }

    // Runs this thread's main context, where the portal's signals arrive, until `done` holds
    // or the patience is spent (the portal answers within a second when it works at all).
    template <typename Done> bool run_until(Done done) { return run_main_context_until(done); }

    static constexpr int kCtrl = 0x04000000;
    static constexpr int kShift = 0x02000000;
    static constexpr int kAlt = 0x08000000;
    // The registry's name for the panel shortcut's session.
    static constexpr const char* kComponent = PortalShortcutRegistrar::kSessionName;
    static constexpr const char* kAction = "open-panel";

    testing::TempDir home_;
    std::optional<testing::PrivateBus> bus_;
    std::vector<std::string> installed_components_;
    std::optional<BindWatch> binds_;
    int presses_ = 0;
};

TEST_F(PlasmaPortalShortcuts, BindsThePreferredKeysAndFollowsTheKeysTheUserChoosesInTheDesktop) {
    start_session("KDE");
    watch_binds();
    const std::string wanted = "CommandOrControl+Shift+K";
    {
        PortalShortcutRegistrar registrar([this] { ++presses_; });
        shell::PanelShortcut shortcut;
        EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, wanted), Answer(wanted));
        EXPECT_EQ(registrar.desktop_key(wanted), "Ctrl+Shift+K");
        EXPECT_EQ(registry_keys(kComponent, kAction), std::vector<int>{kCtrl | kShift | 'K'});
        // Listed under the application's name, by which the settings find its desktop entry.
        EXPECT_EQ(friendly_name(kComponent), "Tessaline");
        // The session bound the keys: nothing opens the desktop's key settings.
        EXPECT_EQ(binds_->binds(), 0);
        press(kComponent);
        EXPECT_TRUE(run_until([&] { return presses_ == 1; })) << "the press did not arrive";

        // The user picks other keys in the desktop's key settings: they are what the settings
        // show from now on, and they open the panel.
        ASSERT_TRUE(choose_keys(kComponent, kAction, kCtrl | kAlt | 'T'));
        EXPECT_TRUE(run_until([&] { return registrar.desktop_key(wanted) == "Ctrl+Alt+T"; }))
            << "the desktop's new keys did not arrive";
        press(kComponent);
        EXPECT_TRUE(run_until([&] { return presses_ == 2; })) << "the press did not arrive";
    }
    // The next start restores the shortcut under the same name, with the keys the user chose,
    // and opens nothing.
    PortalShortcutRegistrar registrar([this] { ++presses_; });
    shell::PanelShortcut shortcut;
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, wanted, ShortcutRequest::Restored),
              Answer(wanted));
    EXPECT_EQ(registrar.desktop_key(wanted), "Ctrl+Alt+T");
    press(kComponent);
    EXPECT_TRUE(run_until([&] { return presses_ == 3; })) << "the press did not arrive";
    EXPECT_EQ(binds_->binds(), 0);
    EXPECT_EQ(components(), std::vector<std::string>{kComponent});
    EXPECT_EQ(friendly_name(kComponent), "Tessaline");

    // Removed, the shortcut gives its keys back and leaves nothing in the desktop's settings.
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, std::nullopt), Answer(std::nullopt));
    EXPECT_TRUE(key_free(kCtrl | kAlt | 'T'));
    EXPECT_EQ(components(), std::vector<std::string>{});
}

class InlineMainThread final : public platform::MainThread {
public:
    void post(std::function<void()> work) override { work(); }
};

// The settings page asks what the desktop makes of the shortcut while a change the user chose
// waits on the desktop: here the desktop's key registry does not answer for a while, which KDE's
// portal and the registrar wait for. The page is answered at once with what holds until the
// change is done, and the change then completes.
TEST_F(PlasmaPortalShortcuts, TheSettingsAreAnsweredAtOnceWhileAChangeWaitsOnTheDesktop) {
    start_session("KDE");
    watch_binds();
    PortalShortcutRegistrar registrar([this] { ++presses_; });
    shell::PanelShortcut shortcut;
    InlineMainThread main_thread;
    shell::TaskPool tasks;
    shell::CommandBodies bodies;
    shell::register_panel_shortcut_command(bodies, shortcut, registrar);
    shell::Dispatcher dispatcher(std::move(bodies), main_thread, tasks);
    const auto send = [&](std::string_view args, std::string name) {
        auto outcome = std::make_shared<std::promise<std::string>>();
        auto answer = outcome->get_future();
        shell::CommandCall command;
        command.name = std::move(name);
        command.args = nlohmann::json::parse(args);
        command.reply = shell::make_reply(
            [outcome](shell::CommandOutcome o) { outcome->set_value(shell::envelope_json(o)); });
        EXPECT_TRUE(dispatcher.dispatch_command(std::move(command)));
        return answer;
    };
    const auto change_to = [&](const char* text) {
        return send(fmt::format(R"({{"shortcut":"{}"}})", text), "set_panel_shortcut");
    };
    ASSERT_EQ(change_to("CommandOrControl+Shift+K").get(),
              R"({"ok":true,"value":"CommandOrControl+Shift+K"})");

    Stopped registry(owner_of("org.kde.kglobalaccel"));
    ASSERT_TRUE(registry.stopped()) << "the key registry does not run";
    auto change = change_to("CommandOrControl+Alt+J");
    // The change has begun (it gives the old keys back first) and waits on the registry.
    ASSERT_TRUE(binds_->closed(1)) << "the change did not begin";
    auto during = send("{}", "panel_shortcut_desktop");
    EXPECT_EQ(during.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "the settings' question waited for the change";
    registry.resume();
    EXPECT_EQ(during.get(),
              R"({"ok":true,"value":{"key":"Ctrl+Shift+K","refusal":null,"waiting":false}})");
    ASSERT_EQ(change.wait_for(PortalShortcutRegistrar::kAnswerDeadline), std::future_status::ready)
        << "the change did not complete";
    EXPECT_EQ(change.get(), R"({"ok":true,"value":"CommandOrControl+Alt+J"})");
    EXPECT_EQ(send("{}", "panel_shortcut_desktop").get(),
              R"({"ok":true,"value":{"key":"Ctrl+Alt+J","refusal":null,"waiting":false}})");
}

TEST_F(PlasmaPortalShortcuts, AKeyAnotherApplicationHoldsIsNeverShownBound) {
    start_session("KDE");
    watch_binds();
    file_keys("otherapp", "launch", kCtrl | kAlt | 'J');
    const std::string wanted = "CommandOrControl+Alt+J";
    {
        // The user chooses the keys the other application holds: the desktop's portal still
        // names them, its registry gives us none. The desktop asks the user to choose others,
        // in its key settings, which the user's choice opens once.
        PortalShortcutRegistrar registrar([this] { ++presses_; });
        shell::PanelShortcut shortcut;
        EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, wanted), Answer(wanted));
        EXPECT_EQ(registrar.desktop_key(wanted), "");
        EXPECT_EQ(binds_->binds(), 1);
        EXPECT_EQ(registry_keys("otherapp", "launch"), std::vector<int>{kCtrl | kAlt | 'J'});
        EXPECT_EQ(registry_keys(kComponent, kAction), std::vector<int>{});
        EXPECT_EQ(friendly_name(kComponent), "Tessaline");
    }
    // At the next start the keys are still taken: the settings say so, and nothing opens.
    PortalShortcutRegistrar registrar([this] { ++presses_; });
    shell::PanelShortcut shortcut;
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, wanted, ShortcutRequest::Restored),
              Answer(wanted));
    EXPECT_EQ(registrar.desktop_key(wanted), "");
    EXPECT_EQ(binds_->binds(), 1);
}

TEST_F(PlasmaPortalShortcuts, AChangedOrRemovedShortcutGivesItsKeysBackAndEarlierEntriesGo) {
    start_session("KDE");
    // Earlier versions left an entry for every combination tried, each holding its keys.
    file_keys("tessaline_ctrl_shift_k", kAction, kCtrl | kShift | 'K');
    file_keys("tessaline_ctrl_alt_j", kAction, kCtrl | kAlt | 'J');
    file_keys("otherapp", "launch", kCtrl | kAlt | 'O');
    ASSERT_FALSE(key_free(kCtrl | kShift | 'K'));
    PortalShortcutRegistrar registrar([this] { ++presses_; });
    shell::PanelShortcut shortcut;
    EXPECT_TRUE(run_until([&] { return components() == std::vector<std::string>{"otherapp"}; }))
        << "the entries earlier versions left are still listed";
    EXPECT_TRUE(key_free(kCtrl | kShift | 'K'));
    EXPECT_TRUE(key_free(kCtrl | kAlt | 'J'));

    const std::string first = "CommandOrControl+Shift+K";
    const std::string second = "CommandOrControl+Alt+P";
    ASSERT_EQ(shortcut.apply_panel_shortcut(registrar, first), Answer(first));
    EXPECT_EQ(registry_keys(kComponent, kAction), std::vector<int>{kCtrl | kShift | 'K'});
    ASSERT_EQ(shortcut.apply_panel_shortcut(registrar, second), Answer(second));
    EXPECT_EQ(registrar.desktop_key(second), "Ctrl+Alt+P");
    EXPECT_EQ(registry_keys(kComponent, kAction), std::vector<int>{kCtrl | kAlt | 'P'});
    EXPECT_TRUE(key_free(kCtrl | kShift | 'K'));
    EXPECT_EQ(components(), (std::vector<std::string>{"otherapp", kComponent}));
    press(kComponent);
    EXPECT_TRUE(run_until([&] { return presses_ == 1; })) << "the press did not arrive";

    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, std::nullopt), Answer(std::nullopt));
    EXPECT_TRUE(key_free(kCtrl | kAlt | 'P'));
    EXPECT_EQ(components(), std::vector<std::string>{"otherapp"});
}

TEST_F(PlasmaPortalShortcuts, WithoutKeysOnTheDesktopTheShortcutWaitsForTheUserToChooseThem) {
    start_session("KDE");
    const std::string wanted = "CommandOrControl+Shift+K";
    {
        // An earlier run, where the user removed the keys in the desktop's key settings.
        PortalShortcutRegistrar registrar([this] { ++presses_; });
        shell::PanelShortcut shortcut;
        ASSERT_EQ(shortcut.apply_panel_shortcut(registrar, wanted), Answer(wanted));
        ASSERT_TRUE(choose_keys(kComponent, kAction, 0));
        ASSERT_TRUE(run_until([&] { return registrar.desktop_key(wanted) == ""; }))
            << "the removal did not arrive";
    }
    // The next start: the desktop binds no keys and waits for the user to choose some in its
    // settings, which the restore does not open. The shortcut stays wanted, its session open
    // for the keys to come.
    watch_binds();
    PortalShortcutRegistrar registrar([this] { ++presses_; });
    shell::PanelShortcut shortcut;
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, wanted, ShortcutRequest::Restored),
              Answer(wanted));
    EXPECT_EQ(registrar.desktop_key(wanted), "");
    EXPECT_EQ(binds_->binds(), 0);
    ASSERT_TRUE(choose_keys(kComponent, kAction, kCtrl | kAlt | 'T'));
    EXPECT_TRUE(run_until([&] { return registrar.desktop_key(wanted) == "Ctrl+Alt+T"; }))
        << "the keys the user chose did not arrive";
    press(kComponent);
    EXPECT_TRUE(run_until([&] { return presses_ == 1; })) << "the press did not arrive";
}

// At login the portal may be too busy starting to answer: the restore of the saved shortcut
// waits for its answer, and once the portal answers the next question, the key is bound, without a
// restart.
TEST_F(PlasmaPortalShortcuts, ASavedShortcutIsBoundOnceAPortalThatDidNotAnswerAnswers) {
    start_session("KDE");
    watch_binds();
    PortalShortcutRegistrar registrar([this] { ++presses_; });
    shell::PanelShortcut shortcut;
    // The portal and KDE's part of it start; KDE's part then stops answering for a while, so
    // that the portal tells it offers GlobalShortcuts but serves no session.
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    for (const char* service :
         {"org.freedesktop.portal.Desktop", "org.freedesktop.impl.portal.desktop.kde"}) {
        GVariant* started = g_dbus_connection_call_sync(
            connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "StartServiceByName", g_variant_new("(su)", service, 0u), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        ASSERT_NE(started, nullptr) << service << " did not start";
        g_variant_unref(started);
    }
    g_object_unref(connection);
    Stopped portal(owner_of("org.freedesktop.impl.portal.desktop.kde"));
    ASSERT_TRUE(portal.stopped()) << "KDE's portal does not run";

    const std::string wanted = "CommandOrControl+Shift+K";
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, wanted, ShortcutRequest::Restored),
              Answer(wanted));
    EXPECT_EQ(registry_keys(kComponent, kAction), std::vector<int>{});

    portal.resume();
    EXPECT_TRUE(shortcut.ask_again(registrar)) << "the portal's answer was not taken";
    EXPECT_EQ(registrar.desktop_key(wanted), "Ctrl+Shift+K");
    EXPECT_EQ(registry_keys(kComponent, kAction), std::vector<int>{kCtrl | kShift | 'K'});
    press(kComponent);
    EXPECT_TRUE(run_until([&] { return presses_ == 1; })) << "the press did not arrive";
    // A restore opens nothing.
    EXPECT_EQ(binds_->binds(), 0);
}

TEST_F(PlasmaPortalShortcuts, OnAnotherDesktopItsPortalBindsNothingAndTheSettingsSaySoAtOnce) {
    // Installed beside GNOME, KDE's portal is what the portal routes GlobalShortcuts to; outside
    // Plasma it refuses every session.
    start_session("GNOME");
    PortalShortcutRegistrar registrar([this] { ++presses_; });
    shell::PanelShortcut shortcut;
    // Its refusal is the portal's own word, kept for the whole run.
    EXPECT_EQ(registrar.availability(),
              (ShortcutAvailability{.refusal =
                                        std::string(platform_text::shortcut_desktop_offers_none)}));
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, "CommandOrControl+Shift+K"),
              std::unexpected(std::string(platform_text::shortcut_desktop_offers_none)));
}

TEST_F(PortalShortcuts, ADeclinedBindingIsRefusedAndLeavesNoSessionOpen) {
    auto portal = bus_.start_service("global-shortcuts-refused");
    ASSERT_TRUE(portal) << "the portal did not start";
    PortalShortcutRegistrar registrar([this] { ++presses_; });
    shell::PanelShortcut shortcut;
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, "CommandOrControl+Shift+K"),
              std::unexpected(std::string(shell::kShortcutNotRegisteredText)));
    EXPECT_EQ(sessions(), 0);
    // Nothing was registered, so nothing is active to remove.
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, std::nullopt), Answer(std::nullopt));
}

// At login the portal may not be on the bus yet: the saved shortcut waits, and is registered
// once a later question finds the portal there.
TEST_F(PortalShortcuts, ASavedShortcutIsRegisteredOnceThePortalIsOnTheBus) {
    PortalShortcutRegistrar registrar([this] { ++presses_; });
    shell::PanelShortcut shortcut;
    const std::string wanted = "CommandOrControl+Shift+K";
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, wanted, ShortcutRequest::Restored),
              Answer(wanted));
    EXPECT_FALSE(shortcut.ask_again(registrar)) << "no portal, taken as the desktop's last word";
    EXPECT_EQ(registrar.desktop_key(wanted), std::nullopt);

    auto portal = bus_.start_service("global-shortcuts");
    ASSERT_TRUE(portal) << "the portal did not start";
    EXPECT_TRUE(shortcut.ask_again(registrar));
    // The session is open and waits for the keys the user chooses in the desktop's settings.
    EXPECT_EQ(sessions(), 1);
    EXPECT_EQ(registrar.desktop_key(wanted), "");
    EXPECT_EQ(shortcut.active(), wanted);
}

// A portal that comes onto the bus only after the questions at start have grown to their longest
// pause: its name getting an owner is taken as the moment to ask, and the saved shortcut is bound
// then, with no timer run and no settings page opened.
TEST_F(PortalShortcuts, ASavedShortcutIsBoundAsSoonAsALatePortalGetsItsName) {
    PortalShortcutRegistrar registrar([this] { ++presses_; });
    shell::PanelShortcut shortcut;
    // The main loop's timers: each waits here until the test runs it.
    std::mutex mutex;
    std::condition_variable scheduled;
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> timers;
    shell::TaskPool tasks;
    shell::ask_again_after_start(shortcut, registrar, tasks,
                                 [&](std::chrono::milliseconds delay, std::function<void()> work) {
                                     std::lock_guard lock(mutex);
                                     timers.emplace_back(delay, std::move(work));
                                     scheduled.notify_all();
                                 });
    const std::string wanted = "CommandOrControl+Shift+K";
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, wanted, ShortcutRequest::Restored),
              Answer(wanted));
    EXPECT_TRUE(shortcut.waits_for_desktop());
    // Every question at start finds no portal, until the pause has grown to its longest.
    for (;;) {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(scheduled.wait_for(lock, std::chrono::seconds(30), [&] {
            return !timers.empty();
        })) << "the desktop was not asked again";
        if (timers.front().first == shell::kAskAgainInterval) {
            break;
        }
        auto work = std::move(timers.front().second);
        timers.erase(timers.begin());
        lock.unlock();
        work();
    }
    ASSERT_TRUE(shortcut.waits_for_desktop());

    auto portal = bus_.start_service("global-shortcuts");
    ASSERT_TRUE(portal) << "the portal did not start";
    EXPECT_TRUE(run_main_context_until([&] { return !shortcut.waits_for_desktop(); }))
        << "the portal's arrival was not taken as its answer";
    EXPECT_EQ(shortcut.active(), wanted);
    EXPECT_EQ(sessions(), 1);
    EXPECT_EQ(registrar.desktop_key(wanted), "");
    std::lock_guard lock(mutex);
    EXPECT_EQ(timers.size(), 1u) << "a timer ran, or asked again after the answer";
}

TEST_F(PortalShortcuts, WaylandWithoutTheShortcutPortalSaysHowToBindAKeyInstead) {
    struct Case {
        const char* name;
        const char* service; // none: no portal on the bus
        // Whether that is the desktop's last word: a portal not on the bus may still start.
        bool definite;
    };
    const Case cases[] = {
        {"a portal without GlobalShortcuts", "portal-without-shortcuts", true},
        {"no portal", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ChildProcess> portal;
        if (c.service != nullptr) {
            portal = bus_.start_service(c.service);
            ASSERT_TRUE(portal) << "the portal did not start";
        }
        PortalShortcutRegistrar registrar([this] { ++presses_; });
        shell::PanelShortcut shortcut;
        EXPECT_EQ(registrar.availability().definite, c.definite);
        EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, "CommandOrControl+Shift+K"),
                  std::unexpected(std::string(platform_text::shortcut_desktop_offers_none)));
        // Nothing is active, so removing the shortcut asks nothing of the desktop.
        EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, std::nullopt), Answer(std::nullopt));
    }
}

} // namespace
} // namespace tessaline::platform::linux_desktop
