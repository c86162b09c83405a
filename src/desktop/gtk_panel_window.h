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
        // The warm-up before the first showing is over, or will not be: the page has drawn
        // once unseen, the bound passed, a click turned it into a showing, or the window cannot
        // be unseen. Told once.
        std::function<void()> warmed_up;
    };

    GtkPanelWindow(GtkWindow* window, Events events);
    ~GtkPanelWindow() override;
    GtkPanelWindow(const GtkPanelWindow&) = delete;
    GtkPanelWindow& operator=(const GtkPanelWindow&) = delete;

    std::optional<bool> is_visible() override;
    bool show() override;
    bool focus() override;
    std::expected<void, std::string> hide() override;
    void warm_up() override;
    bool opening() override;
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
    // Test builds: the warm-up takes the page's frames as not drawn yet, so that it lasts until
    // a showing or its bound, for a test to click while it is under way.
    void hold_warm_up();

    // How long a showing waits, see-through, for the page to draw at the panel's size before
    // the panel shows anyway.
    static constexpr std::chrono::milliseconds kFirstDrawBound{3000};
    // How long the warm-up keeps the unseen window mapped for the page's first frame. Nobody
    // waits on it, and the first frame of a web process drawing in software on a busy machine
    // takes seconds; past this the page is taken not to draw at all (its process hung), and a
    // click then waits as it would have without the warm-up.
    static constexpr std::chrono::milliseconds kWarmUpBound{30000};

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
    // Whether the window can be mapped and not seen: see-through where a compositor shows
    // see-through windows.
    bool can_veil() const;
    // Shows what the window draws, or draws it see-through.
    void set_seen(bool seen);
    // Whether the window takes the focus and the keys (not while it warms up).
    void take_keys(bool take);
    // Makes the mapped window see-through until the page draws at the panel's size, or `bound`.
    void veil(std::chrono::milliseconds bound);
    // Ends the wait for the page's frame: the panel shows.
    void reveal();
    // Ends the warm-up: unmapped, and the window takes the focus and clicks again.
    void end_warm_up();
    // Maps the window where it was last asked to be.
    void map_window();
    // Clicks on the shadow (and, while warming up, on all of the window) go to what lies below.
    void apply_input_shape();
    void tell_warmed_up();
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
    // The size the page last drew a frame at, held from the start of its drawn report to its
    // end. A showing at another size waits for a frame at its own: the window is mapped but
    // see-through (`veiled_`), `draw_bound_` pending.
    std::optional<std::pair<int, int>> drawn_size_;
    bool veiled_ = false;
    guint draw_bound_ = 0;
    // The window is mapped, unseen, for the page's first frame before any showing.
    bool warming_ = false;
    bool shown_once_ = false;
    bool warmed_up_told_ = false;
    bool warm_up_held_ = false;
    // What the shell last asked for, in points: the panel's size and its top-left corner.
    std::optional<std::pair<std::int32_t, std::int32_t>> size_;
    std::optional<std::pair<std::int32_t, std::int32_t>> position_;
    // On Wayland, what sway tells of its outputs and bars; `alive_` lets its answers, which
    // come on its threads, reach this window on the main thread while the window lives.
    std::unique_ptr<SwayAreaReader> sway_;
    std::shared_ptr<GtkPanelWindow*> alive_;
};

} // namespace tessaline::platform::linux_desktop
