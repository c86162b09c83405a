// How the panel takes the keys as a layer surface.

#include "desktop/quick_window.h"

#include <gtest/gtest.h>

namespace tessaline::platform::linux_desktop {
namespace {

// On demand from layer-shell 4 (sway 1.7 and later); before that the panel holds the keys while
// it is shown (sway 1.6, older Wayfire and labwc offer version 3), rather than getting none.
TEST(QuickWindow, ThePanelTakesTheKeysOnDemandWhereLayerShellKnowsHow) {
    EXPECT_EQ(panel_keyboard_mode(3), GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE);
    EXPECT_EQ(panel_keyboard_mode(4), GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND);
    EXPECT_EQ(panel_keyboard_mode(5), GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND);
}

} // namespace
} // namespace tessaline::platform::linux_desktop
