#pragma once

#include "desktop/panel_frame.h"
#include "desktop/sway_work_area.h"
#include "platform/panel_window.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <gtk/gtk.h>

namespace tessaline::platform::linux_desktop {

// The panel's GtkWindow as the shell moves it. The window itself (and the web view inside) is
// built elsewhere; this adapter places, shows and hides it, draws its frame and reports its close
// requests and focus losses. Where the desktop composites, the frame is the rounded panel on its
// shadow (panel_frame.h), and sizes and positions are those of the panel inside the shadow's
// room, which ends at the work area's edge so that the panel can sit flush against it; the adapter
// follows the desktop when a compositor starts or stops. On Wayland, where the window is a layer
// surface (quick_window.h), a position is carried out as the corner of the output the panel is
// nearest to and its distances from that corner's two edges, which the compositor counts from the
// bars' edges. Main thread only.
class GtkPanelWindow final : public PanelWindow {
public:
    struct Events {
        std::function<void()> close_requested;
        std::function<void()> focus_lost;
        // What the compositor tells of the monitors changed (sway, whose answers come from a
        // reader of their own after the panel was placed with the last ones).
        std::function<void()> monitors_changed;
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

    // A tray host's point of a click on our icon, as it sent it: on sway it may tell which of
    // the bars holding a tray was clicked (SwayAreaReader::tray_clicked).
    void tray_clicked(Point host_point);

    // The page in the panel has drawn a frame at `width` x `height` points.
    void page_drawn(int width, int height);

    // How long the first showing waits, see-through, for the page to draw at the panel's size
    // before the panel shows anyway.
    static constexpr std::chrono::milliseconds kFirstDrawBound{3000};

    // Whether the panel is drawn with rounded corners and a shadow now.
    bool framed() const { return framed_; }
    // Whether the panel is a layer surface, placed by the edges of an output.
    bool layered() const { return layered_; }

private:
    struct Glue;

    // The room for the shadow around the panel inside the window, in points; none while the
    // panel is drawn square.
    ShadowRoom room() const;
    // The room for a panel of the last size at (x, y): cut where the work area ends closer.
    ShadowRoom room_at(std::int32_t x, std::int32_t y);
    // Sets the page's margins to the room and the window's size to the panel's and the room.
    void apply_room();
    // Tells the window manager the room as the window's frame extents: the panel, not its
    // shadow, is the window.
    void publish_frame_extents();
    // Draws the frame when the desktop composites and the window can be see-through.
    void follow_compositing();
    // Draws the frame or not, and places the panel again so that it stays where it was.
    void apply_frame(bool framed);
    // A layer surface: the corner and the distances from its edges for the panel at (x, y).
    void place_layer(std::int32_t x, std::int32_t y);
    // Ends the wait for the page's first frame: the panel shows.
    void reveal();
    // A layer surface one point wide that the compositor stretches over the height the output's
    // bars leave free, which tells the panel how tall it may grow there.
    void start_height_probe();

    GtkWindow* window_;
    Events events_;
    GdkScreen* screen_;
    gulong delete_handler_ = 0;
    gulong active_handler_ = 0;
    gulong draw_handler_ = 0;
    gulong drawn_handler_ = 0;
    gulong allocate_handler_ = 0;
    gulong composited_handler_ = 0;
    bool framed_ = false;
    ShadowRoom room_;
    bool layered_ = false;
    GtkWidget* height_probe_ = nullptr;
    gulong probe_handler_ = 0;
    // The height the bars leave free on the probe's output, in points; 0 before it is known.
    int free_height_ = 0;
    // Whether the page has been drawn in the shown panel since it was built; while the first
    // showing waits for that, the window is mapped but see-through, `first_draw_bound_` pending.
    bool drawn_once_ = false;
    bool waiting_for_draw_ = false;
    guint first_draw_bound_ = 0;
    // What the shell last asked for, in points: the panel's size and its top-left corner.
    std::optional<std::pair<std::int32_t, std::int32_t>> size_;
    std::optional<std::pair<std::int32_t, std::int32_t>> position_;
    // On Wayland, what sway tells of its outputs and bars; `alive_` lets its answers, which
    // come on its threads, reach this window on the main thread while the window lives.
    std::unique_ptr<SwayAreaReader> sway_;
    std::shared_ptr<GtkPanelWindow*> alive_;
};

} // namespace tessaline::platform::linux_desktop
