// The keybinder accelerators of the panel shortcut's texts.

#include "desktop/keybinder_registrar.h"

#include <gtest/gtest.h>

namespace tessaline::platform::linux_desktop {
namespace {

// Pins how a shortcut's text turns into a keybinder accelerator: CommandOrControl becomes <Ctrl>,
// and the capital letter is written small, so Shift is bound only where the text names it.
TEST(KeybinderAccelerator, BindsTheLettersOwnKeyWithControlAndShiftOrAlt) {
    EXPECT_EQ(keybinder_accelerator("CommandOrControl+Shift+K"), "<Ctrl><Shift>k");
    EXPECT_EQ(keybinder_accelerator("CommandOrControl+Alt+A"), "<Ctrl><Alt>a");
    EXPECT_EQ(keybinder_accelerator("CommandOrControl+Shift+Z"), "<Ctrl><Shift>z");
    // A second Control, or a letter not written as a capital, gives no accelerator at all.
    EXPECT_EQ(keybinder_accelerator("CommandOrControl+Control+K"), std::nullopt);
    EXPECT_EQ(keybinder_accelerator("CommandOrControl+Shift+k"), std::nullopt);
}

} // namespace
} // namespace tessaline::platform::linux_desktop
