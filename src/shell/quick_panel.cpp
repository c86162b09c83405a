/*
 * Places, shows, hides and resizes the panel window. Openings and monitor changes go through
 * place_for_opening, which chooses a reference point from the status item or the pointer;
 * place_on_nearest_monitor then turns that point into a size and position, and a resize calls it
 * directly. The mutex in state_ covers the height, the anchor and the hide time, and is released
 * before each call on the window. opened_by_ and last_item_point_ have no lock, so they rely on
 * the main thread alone using them.
 */
#include "shell/quick_panel.h"

#include "shell/dispatcher.h"
#include "shell/panel_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace tessaline::shell {

QuickPanel::QuickPanel(platform::PanelWindow* window, const Clock& clock, PanelHolds holds,
                       std::function<std::optional<platform::Point>()> status_item_anchor)
    : window_(window), clock_(clock), holds_(holds),
      status_item_anchor_(std::move(status_item_anchor)) {}

std::optional<platform::Point>
QuickPanel::place_on_nearest_monitor(std::optional<platform::Point> anchor,
                                     std::optional<platform::Point> fallback, double height) {
    if (window_ == nullptr) {
        return std::nullopt;
    }
#ifdef TESSALINE_TEST_HOOKS
    // The destructor adds up the activity on each way out below, so placements that fail are
    // counted too. Where the meter gives no reading, neither total changes.
    struct Counted {
        ThreadActivityMeter meter;
        ThreadActivity& total;
        std::uint64_t& placements;
        ~Counted() {
            if (const auto activity = meter.since()) {
                total += *activity;
                ++placements;
            }
        }
    } counted{ThreadActivityMeter(), placement_activity_, placements_counted_};
#endif
    auto monitors = window_->monitors();
    if (!monitors) {
        return std::nullopt;
    }
    // Where the pointer cannot be told (Wayland keeps it from clients), the monitor whose tray
    // was most likely clicked.
    if (!fallback && !monitors->empty()) {
        // The monitor's top left corner stands for it: one that starts at 1920,0 gives the
        // fallback 1920,0.
        const platform::Rect& likely = likely_tray_monitor(*monitors).bounds;
        fallback =
            platform::Point{static_cast<double>(likely.left), static_cast<double>(likely.top)};
    }
    auto placement = place_panel(*monitors, anchor, fallback, height);
    if (!placement) {
        return std::nullopt;
    }
    // A size that cannot be set leaves the position untouched, while a position that cannot be set
    // leaves the new size in place.
    if (!window_->set_size(placement->width, placement->height) ||
        !window_->set_position(placement->x, placement->y)) {
        return std::nullopt;
    }
    return placement->reference;
}

// Dereferences window_, so callers check it for null first.
QuickPanel::ItemPoint QuickPanel::item_point() {
    std::optional<platform::Point> point =
        status_item_anchor_ ? status_item_anchor_() : std::nullopt;
    // Without an answer from the host the last point is not brought back; only a point off every
    // monitor does that.
    if (!point) {
        return {};
    }
    // When the monitors cannot be read, the host's point is taken as it is and remembered.
    if (auto monitors = window_->monitors(); monitors && !is_on_a_monitor(*monitors, *point)) {
        return {.point = last_item_point_, .host_point_off_screen = true};
    }
    last_item_point_ = point;
    return {.point = point};
}

std::optional<platform::Point> QuickPanel::place_for_opening(ShowMode mode, double height) {
    const auto pointer = window_->pointer();
    const auto item = item_point();
    std::optional<platform::Point> anchor = item.point;
    // A host's point off every monitor says nothing of where the icon is: the panel then goes by
    // the last point that was on one, or to the corner by the bars, not to the pointer.
    if (!anchor && mode == ShowMode::Pointer && !item.host_point_off_screen) {
        anchor = pointer;
    }
    // The pointer is passed as the fallback in both modes, even where it was not allowed to be the
    // anchor.
    return place_on_nearest_monitor(anchor, pointer, height);
}

void QuickPanel::show_quick_panel(ShowMode mode) {
    if (window_ == nullptr) {
        return;
    }
    // The height is copied out so that the placement runs without the lock.
    double height = kDefaultPanelHeight;
    {
        std::lock_guard lock(state_.mutex);
        height = state_.height;
    }
    // Kept so that on_monitors_changed can repeat the same choice of anchor.
    opened_by_ = mode;
    const auto placed = place_for_opening(mode, height);
    if (!placed) {
        // Nowhere to go by: at least show the whole panel in the middle of its screen.
        window_->set_size(kPanelWidth, round_to_i32(height));
        window_->center();
    }
    {
        // Stored even when empty: after a centred opening, a later resize must not go by the
        // anchor of an earlier one.
        std::lock_guard lock(state_.mutex);
        state_.anchor = placed;
    }
    window_->show();
    window_->focus();
}

void QuickPanel::on_monitors_changed() {
    if (window_ == nullptr || window_->is_visible() != true) {
        return;
    }
    double height = kDefaultPanelHeight;
    {
        std::lock_guard lock(state_.mutex);
        height = state_.height;
    }
    // Placed anew, not from the last reference point: the monitor the panel belongs on may be
    // another one now (sway's focus), and the corner by the bars another one.
    if (const auto placed = place_for_opening(opened_by_, height)) {
        std::lock_guard lock(state_.mutex);
        state_.anchor = placed;
    }
}

void QuickPanel::on_close_requested() {
    if (window_ == nullptr) {
        return;
    }
    if (auto hidden = window_->hide(); !hidden) {
        std::string line(kCouldNotHidePanelPrefix);
        line += hidden.error();
        line += '\n';
        std::fputs(line.c_str(), stderr);
    }
}

void QuickPanel::on_focus_lost() {
    // Either hold is enough to keep the panel open, and neither sets hidden_at.
    if (window_ == nullptr || holds_.open_dialogs.load() > 0 || holds_.pinned.load()) {
        return;
    }
    // A panel already hidden, for instance by a click on the item, must not set hidden_at, or the
    // next click would be swallowed.
    if (window_->is_visible() != true) {
        return;
    }
    (void)window_->hide();
    std::lock_guard lock(state_.mutex);
    state_.hidden_at = clock_.now_instant();
}

void QuickPanel::on_tray_icon_click() {
    std::optional<Clock::Instant> hidden_at;
    Clock::Instant now;
    {
        std::lock_guard lock(state_.mutex);
        // Taking the time out makes it count for one click only: a second click inside the guard
        // toggles the panel as usual.
        hidden_at = std::exchange(state_.hidden_at, std::nullopt);
        now = clock_.now_instant();
    }
    if (hidden_at) {
        // A clock reading not later than the hide counts as zero elapsed time. With a hide at 1000
        // ms, a click at 1120 ms is ignored, while one at 1300 ms goes on, as 300 is not below the
        // guard.
        const auto elapsed = now > *hidden_at ? now - *hidden_at : Clock::Instant::duration{};
        if (elapsed < kClickAfterHideGuard) {
            return;
        }
    }
    if (window_ == nullptr) {
        return;
    }
    if (window_->is_visible() == true) {
        (void)window_->hide();
        return;
    }
    show_quick_panel(ShowMode::Pointer);
}

std::expected<void, std::string> QuickPanel::resize_quick(double height) {
    // NaN is neither below the minimum nor above the maximum, so the range tests alone would let
    // it through.
    if (!std::isfinite(height) || height < kMinPanelHeight || height > kMaxPanelHeight) {
        return std::unexpected(std::string(kInvalidPanelResizeText));
    }
    std::optional<platform::Point> stored_anchor;
    {
        std::lock_guard lock(state_.mutex);
        // Stored before the visibility check, so a hidden or absent panel opens with this height
        // later.
        state_.height = height;
        stored_anchor = state_.anchor;
    }
    if (window_ == nullptr || window_->is_visible() != true) {
        return {};
    }
    // The item's present place comes before the stored anchor, which serves a panel that was
    // opened at the pointer.
    std::optional<platform::Point> anchor = item_point().point;
    if (!anchor) {
        anchor = stored_anchor;
    }
    // The window's own centre is the last resort, which ties the panel to where it is now. The
    // reference point returned is not stored, so the anchor stays that of the last opening or
    // monitor change.
    if (!place_on_nearest_monitor(anchor, window_->centre(), height)) {
        return std::unexpected(std::string(kPanelPositioningFailedText));
    }
    return {};
}

} // namespace tessaline::shell
