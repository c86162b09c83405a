#pragma once

#include "platform/panel_window.h"

#include <functional>

#include <gtk/gtk.h>

namespace tessaline::platform::linux_desktop {

// The panel's GtkWindow as the shell moves it. The window itself (and the web view inside) is
// built elsewhere; this adapter places, shows and hides it and reports its close requests and
// focus losses. Main thread only.
class GtkPanelWindow final : public PanelWindow {
public:
    struct Events {
        std::function<void()> close_requested;
        std::function<void()> focus_lost;
    };

    GtkPanelWindow(GtkWindow* window, Events events);
    ~GtkPanelWindow() override;
    GtkPanelWindow(const GtkPanelWindow&) = delete;
    GtkPanelWindow& operator=(const GtkPanelWindow&) = delete;

    std::optional<bool> is_visible() override;
    bool show() override;
    bool focus() override;
    std::expected<void, std::string> hide() override;
    bool set_size(std::int32_t width, std::int32_t height) override;
    bool set_position(std::int32_t x, std::int32_t y) override;
    bool center() override;
    std::optional<std::vector<MonitorArea>> monitors() override;
    std::optional<Point> pointer() override;
    std::optional<Point> centre() override;

private:
    GtkWindow* window_;
    Events events_;
    gulong delete_handler_ = 0;
    gulong active_handler_ = 0;
};

} // namespace tessaline::platform::linux_desktop
