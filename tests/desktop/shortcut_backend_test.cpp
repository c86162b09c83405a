// Which facility registers the panel shortcut on which display and session.

#include "desktop/portal_shortcut_registrar.h"
#include "desktop/shortcut_backend.h"
#include "shell/display_backend.h"
#include "shell/panel_shortcut.h"
#include "support/platform_texts.h"

#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace tessaline::platform::linux_desktop {
namespace {

// Two inputs decide the facility: the display kind, and whether the session counts as Wayland.
// Either session string is enough for the latter: X11 with "wayland-0" alone or with "wayland"
// alone already gives Portal.
TEST(ShortcutBackend, KeyGrabsOnlyOnAnX11SessionThePortalOnWaylandNothingElsewhere) {
    struct Case {
        DisplayKind display;
        const char* wayland_display;
        const char* session_type;
        ShortcutBackend backend;
    };
    const Case cases[] = {
        {DisplayKind::X11, nullptr, nullptr, ShortcutBackend::Keybinder},
        {DisplayKind::X11, nullptr, "x11", ShortcutBackend::Keybinder},
        {DisplayKind::X11, "", nullptr, ShortcutBackend::Keybinder},
        // XWayland: its key grabs only see keys while an X11 window has the focus.
        {DisplayKind::X11, "wayland-0", nullptr, ShortcutBackend::Portal},
        {DisplayKind::X11, nullptr, "wayland", ShortcutBackend::Portal},
        {DisplayKind::Wayland, "wayland-0", "wayland", ShortcutBackend::Portal},
        {DisplayKind::Other, nullptr, nullptr, ShortcutBackend::Unsupported},
        {DisplayKind::Other, "wayland-0", "wayland", ShortcutBackend::Unsupported},
    };
    for (const auto& c : cases) {
        // The fallback to "-" is needed because building a std::string from a null pointer is
        // undefined.
        SCOPED_TRACE(std::string(c.wayland_display ? c.wayland_display : "-") + " " +
                     (c.session_type ? c.session_type : "-"));
        shell::DisplaySession session;
        session.wayland_display = c.wayland_display ? c.wayland_display : "";
        session.session_type = c.session_type ? c.session_type : "";
        // The display kind outranks the session: "wayland-0" with "wayland" gives Portal on a
        // Wayland display but Unsupported on Other.
        EXPECT_EQ(choose_shortcut_backend(c.display, shell::is_wayland_session(session)),
                  c.backend);
    }
}

// CommandOrControl turns into CTRL, the other modifier into capitals and the key into lower case,
// so "CommandOrControl+Alt+Z" yields "CTRL+ALT+z". A key already in lower case, or Shift as the
// sole modifier, yields no trigger.
TEST(ShortcutBackend, ThePortalGetsTheShortcutAsItsOwnTriggerText) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"CommandOrControl+Shift+K", "CTRL+SHIFT+k"},
        {"CommandOrControl+Alt+Z", "CTRL+ALT+z"},
        {"CommandOrControl+Alt+A", "CTRL+ALT+a"},
        {"CommandOrControl+Shift+k", std::nullopt},
        {"Shift+K", std::nullopt},
    };
    for (const auto& [text, trigger] : cases) {
        EXPECT_EQ(portal_trigger(text), trigger) << text;
    }
}

TEST(ShortcutBackend, AnUnsupportedDisplayGetsItsOwnTextNeverChooseAnother) {
    NoShortcutRegistrar registrar{std::string(platform_text::shortcut_display_unsupported)};
    shell::PanelShortcut shortcut;
    const auto answer = shortcut.apply_panel_shortcut(registrar, "CommandOrControl+Shift+K");
    // Stops the test if the shortcut was accepted, so error() is read only from a refusal.
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), platform_text::shortcut_display_unsupported);
    // Keeps the two texts distinct; the check above would still pass if both constants held the
    // same words.
    EXPECT_NE(answer.error(), shell::kShortcutNotRegisteredText);
}

} // namespace
} // namespace tessaline::platform::linux_desktop
