#pragma once

#include "platform/panel_window.h"
#include "support/clock.h"
#include "support/page_text.h"
#include "support/thread_activity.h"

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline::shell {

inline constexpr std::string_view kPanelPositioningFailedText =
    page_text("Panel positioning failed");
// The one line written when a close request cannot hide the panel (the error follows).
inline constexpr std::string_view kCouldNotHidePanelPrefix =
    "Could not hide the Tessaline window: ";

// A click on the status item this soon after the panel hid itself on focus loss belongs to
// the same gesture: the click on the item is what took the focus away, so it must not reopen
// the panel it just closed.
inline constexpr std::chrono::milliseconds kClickAfterHideGuard{300};

// How show_quick_panel found the panel's anchor: the menu's "show" entry, the shortcut and a
// second launch place it at the status item (or, without one, in a corner); a click on the
// item falls back to the pointer.
enum class ShowMode { StatusItem = 0, Pointer = 1 };

// The panel window's shared state.
struct QuickState {
    std::mutex mutex;
    // The reference point of the last placement made by show_quick_panel.
    std::optional<platform::Point> anchor;
    // When the panel last hid itself on focus loss.
    std::optional<Clock::Instant> hidden_at;
    // The height the page asked for.
    double height = 440.0;
};

// What keeps the panel open when it loses the focus.
struct PanelHolds {
    // The user pinned the panel (set_panel_pinned).
    const std::atomic<bool>& pinned;
    // Our file dialogs and prompts on screen now. A count, not a flag: two dialogs may be open
    // at once, and the first to close must not let the panel hide under the second.
    const std::atomic<int>& open_dialogs;
};

// The panel window's behaviour: showing it next to the status item, the toggle on a click,
// hiding on a close request and on focus loss, and following the page's height. Every member
// runs on the main thread. The window may be absent (no desktop, or not built yet): then
// showing and toggling do nothing and a resize only stores the height.
class QuickPanel {
public:
    // `status_item_anchor` answers where the status item is, when it is known.
    QuickPanel(platform::PanelWindow* window, const Clock& clock, PanelHolds holds,
               std::function<std::optional<platform::Point>()> status_item_anchor);

    void attach_window(platform::PanelWindow* window) { window_ = window; }

    // show_quick_panel: places the panel and shows it with the focus.
    void show_quick_panel(ShowMode mode);

    // Window events of the panel.
    void on_close_requested();
    void on_focus_lost();

    // A left click on the status item: hides a visible panel, shows a hidden one, except right
    // after the panel hid itself on focus loss.
    void on_tray_icon_click();

    // The desktop told more of its monitors than the panel was placed with: a shown panel is
    // placed again as its opening placed it.
    void on_monitors_changed();

    // resize_quick after its window check: stores the height and, while the panel is shown,
    // places it again at once. Errors are the command's rejection texts.
    std::expected<void, std::string> resize_quick(double height);

    // Sizes and positions the panel for `height`; the reference point used, or none when the
    // panel could not be placed.
    std::optional<platform::Point> place_on_nearest_monitor(std::optional<platform::Point> anchor,
                                                            std::optional<platform::Point> fallback,
                                                            double height);

    QuickState& state() { return state_; }

    // What the placements so far did on the calling (main) thread that could hold it there, and
    // a click with it: reads (of a file, a socket) and waits. Counted in test builds only, which
    // report it when the application ends.
    const ThreadActivity& placement_activity() const { return placement_activity_; }
    // How many placements that counts.
    std::uint64_t placements_counted() const { return placements_counted_; }

private:
    // Where the status item is, as far as the host's point can be believed: a point that cannot
    // be the icon's place on screen gives way to the last one that could, if any.
    struct ItemPoint {
        std::optional<platform::Point> point;
        bool host_point_off_screen = false;
    };
    ItemPoint item_point();
    // Places the panel for an opening by `mode`; the reference point, none when it could not
    // be placed.
    std::optional<platform::Point> place_for_opening(ShowMode mode, double height);

    platform::PanelWindow* window_;
    const Clock& clock_;
    PanelHolds holds_;
    std::function<std::optional<platform::Point>()> status_item_anchor_;
    // The status item's last point that could be on screen.
    std::optional<platform::Point> last_item_point_;
    // How the shown panel was opened.
    ShowMode opened_by_ = ShowMode::StatusItem;
    ThreadActivity placement_activity_;
    std::uint64_t placements_counted_ = 0;
    QuickState state_;
};

} // namespace tessaline::shell
