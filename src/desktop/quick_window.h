#pragma once

#include <gtk-layer-shell/gtk-layer-shell.h>
#include <gtk/gtk.h>

namespace tessaline::platform::linux_desktop {

// The panel's label as the commands know it, and its size at start in points.
inline constexpr const char* kQuickWindowTitle = "Tessaline";
inline constexpr int kQuickWindowWidth = 360;
inline constexpr int kQuickWindowHeight = 440;
// The panel's name among a Wayland compositor's layer surfaces.
inline constexpr const char* kQuickWindowLayerNamespace = "tessaline";

// How the panel as a layer surface takes the keys, on a compositor whose layer-shell has
// `layer_shell_version`: on demand, as other windows do, where the protocol knows that (4 and
// later); before that, for as long as it is shown.
GtkLayerShellKeyboardMode panel_keyboard_mode(unsigned layer_shell_version);

// Creates the panel window around `page` (the web view), hidden: a borderless, fixed-size window
// that stays above others on every workspace and stays out of the task bar and pager (on Wayland,
// where the compositor offers layer-shell, a layer surface above the others). Its close
// requests and focus losses are the panel's to handle (GtkPanelWindow). The window belongs to
// `application` until it is destroyed.
GtkWidget* build_quick_window(GtkApplication* application, GtkWidget* page);

} // namespace tessaline::platform::linux_desktop
