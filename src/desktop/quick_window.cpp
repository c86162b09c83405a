#include "desktop/quick_window.h"

#include "shell/display_backend.h"

namespace tessaline::platform::linux_desktop {

GtkLayerShellKeyboardMode panel_keyboard_mode(unsigned layer_shell_version) {
    return layer_shell_version >= shell::kLayerShellKeysOnDemandVersion
               ? GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND
               : GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE;
}

GtkWidget* build_quick_window(GtkApplication* application, GtkWidget* page) {
    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto* window = reinterpret_cast<GtkWindow*>(widget);
    gtk_window_set_application(window, application);
    gtk_window_set_title(window, kQuickWindowTitle);
    gtk_window_set_default_size(window, kQuickWindowWidth, kQuickWindowHeight);
    gtk_widget_set_size_request(widget, kQuickWindowWidth, kQuickWindowHeight);
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_keep_above(window, TRUE);
    gtk_window_stick(window);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
    // Rounded corners and a shadow need a visual with alpha. It is taken whenever the display
    // has one, also while no compositor runs, so that a compositor that starts later (as one
    // may at login) can show the frame; until then the window is drawn square (GtkPanelWindow).
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget))) {
        gtk_widget_set_visual(widget, visual);
    }
    // On a Wayland compositor that offers it, the panel is a surface placed by the edges of an
    // output, above other windows (and out of the bars' zones), taking the keys once shown or
    // clicked; where layer-shell is older than that, it holds them for as long as it is shown.
    // Until it is first placed it sits in the top-right corner.
    if (gtk_layer_is_supported() != FALSE) {
        gtk_layer_init_for_window(window);
        gtk_layer_set_namespace(window, kQuickWindowLayerNamespace);
        gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_OVERLAY);
        gtk_layer_set_keyboard_mode(window, panel_keyboard_mode(gtk_layer_get_protocol_version()));
        gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
        gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_RIGHT, TRUE);
    }
    gtk_container_add(reinterpret_cast<GtkContainer*>(widget), page);
    gtk_widget_show(page);
    return widget;
}

} // namespace tessaline::platform::linux_desktop
