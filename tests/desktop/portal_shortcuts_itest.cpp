// The panel shortcut through the desktop portal's GlobalShortcuts, against a portal of the test's
// own on a private session bus, and where the desktop offers no such portal.

#include "desktop/portal_shortcut_registrar.h"
#include "desktop/shortcut_backend.h"
#include "private_bus.h"
#include "shell/panel_shortcut.h"
#include "support/platform_texts.h"

#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace tessaline::platform::linux_desktop {
namespace {

using Answer = std::expected<std::optional<std::string>, std::string>;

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
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (presses_ < presses_seen && std::chrono::steady_clock::now() < deadline) {
            g_main_context_iteration(nullptr, FALSE);
        }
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

TEST_F(PortalShortcuts, BindsThroughThePortalAndSwapsWithoutAGap) {
    auto portal = bus_.start_service("global-shortcuts");
    ASSERT_TRUE(portal) << "the portal did not start";
    PortalShortcutRegistrar registrar([this] { ++presses_; });
    shell::PanelShortcut shortcut;
    EXPECT_EQ(registrar.unavailable(), std::nullopt);

    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, "CommandOrControl+Shift+K"),
              Answer(std::string("CommandOrControl+Shift+K")));
    EXPECT_EQ(bound(), std::vector<std::string>{"CTRL+SHIFT+k"});
    press("CTRL+SHIFT+k");
    run_until(1);
    EXPECT_EQ(presses_, 1);

    // The new binding is made before the old session is closed; afterwards only it fires.
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, "CommandOrControl+Alt+P"),
              Answer(std::string("CommandOrControl+Alt+P")));
    EXPECT_EQ(bound(), std::vector<std::string>{"CTRL+ALT+p"});
    press("CTRL+ALT+p");
    run_until(2);
    EXPECT_EQ(presses_, 2);

    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, std::nullopt), Answer(std::nullopt));
    EXPECT_EQ(bound(), std::vector<std::string>{});
    press("CTRL+ALT+p");
    settle();
    EXPECT_EQ(presses_, 2);
}

TEST_F(PortalShortcuts, ADeclinedBindingIsRefusedAndLeavesNoSessionOpen) {
    auto portal = bus_.start_service("global-shortcuts-refused");
    ASSERT_TRUE(portal) << "the portal did not start";
    PortalShortcutRegistrar registrar([this] { ++presses_; });
    shell::PanelShortcut shortcut;
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, "CommandOrControl+Shift+K"),
              std::unexpected(std::string(shell::kShortcutNotRegisteredText)));
    GVariant* open = fake_portal("Sessions", nullptr);
    ASSERT_NE(open, nullptr);
    guint32 sessions = 1;
    g_variant_get(open, "(u)", &sessions);
    g_variant_unref(open);
    EXPECT_EQ(sessions, 0u);
    // Nothing was registered, so nothing is active to remove.
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, std::nullopt), Answer(std::nullopt));
}

TEST_F(PortalShortcuts, WaylandWithoutTheShortcutPortalSaysHowToBindAKeyInstead) {
    struct Case {
        const char* name;
        const char* service; // none: no portal on the bus
    };
    const Case cases[] = {
        {"a portal without GlobalShortcuts", "portal-without-shortcuts"},
        {"no portal", nullptr},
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
        EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, "CommandOrControl+Shift+K"),
                  std::unexpected(std::string(platform_text::shortcut_desktop_offers_none)));
        // Nothing is active, so removing the shortcut asks nothing of the desktop.
        EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, std::nullopt), Answer(std::nullopt));
    }
}

} // namespace
} // namespace tessaline::platform::linux_desktop
