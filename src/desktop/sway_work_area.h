#pragma once

#include "desktop/waybar_config.h"
#include "platform/panel_window.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline::platform::linux_desktop {

// sway's outputs, each with the part its bars leave free, in points: from sway's answers to
// "get_outputs" and "get_workspaces" (JSON texts), each active output's rectangle and the
// rectangle of the workspace it shows, widened again by the gaps sway keeps on every side.
// With the bars known (`bars`: waybar's and swaybar's), an edge where no bar that takes room
// shows on the output has no bar, whatever gap sway keeps there, and a bar whose tray shows
// there gives the output its tray edge: the bar a tray host's click point (`tray_click`, as the
// host sent it) fell on, where the point tells that (every tray is swaybar's, which sends points
// on the screen, and the point is on this output), else the first. sway's focused output is
// marked. Outputs whose workspace is not listed, and answers that cannot be read, are left out.
std::vector<MonitorArea> sway_free_areas(std::string_view outputs, std::string_view workspaces,
                                         const std::optional<std::vector<ScreenBar>>& bars = {},
                                         std::optional<Point> tray_click = std::nullopt);

// The bars swaybar draws, from sway's answers to "get_bar_config" for each of its bar blocks
// (JSON texts): `position`, `outputs`, `tray_outputs` and `mode` (a bar in a mode other than
// "dock" is drawn over the windows and takes no room; an "invisible" one never shows). A block
// whose `swaybar_command` runs waybar is left out: that waybar draws its bars as its own file
// says, which running_waybar_bars reads. None when a block runs another program, whose bars
// cannot be told, or an answer cannot be read.
std::optional<std::vector<ScreenBar>> swaybar_bars(std::span<const std::string> bar_configs);

// Every bar on sway's outputs, where all are known: swaybar's (from sway) and waybar's (from
// its files). None when either is unknown, or when neither draws a bar (another program may).
std::optional<std::vector<ScreenBar>>
known_bars(const std::optional<std::vector<ScreenBar>>& swaybars,
           const std::optional<std::vector<ScreenBar>>& waybars);

// What sway tells of its outputs and bars, kept up to date off the caller's thread: asking
// sway (each answer within a second) and reading waybar's files (which may sit on a file system
// that never answers) happen on reader threads, never on the caller's. One reader at a time
// asks sway; one at a time reads waybar's files, and a reading held on a stalled file leaves
// the last bars known in place and holds only its own thread, while sway is still asked.
// waybar's files are read once and read again only when what they were read from changed: the
// waybars running (their command lines and the folders they look in) or, seen through inotify,
// the files read and their entries in their folders. A change seen while a reading is held is
// read once that reading is done. One reader at a time looks for the waybars running, in /proc:
// a waybar held in the kernel holds that look alone, and sway is still asked.
class SwayAreaReader {
public:
    struct Sources {
        // sway's IPC socket; empty outside sway.
        std::string swaysock;
        WaybarSearch waybars;

        // This process's SWAYSOCK and /proc.
        static Sources from_environment();
    };

    // `changed` is called on a reader thread each time the answer differs from the last one,
    // under the reader's lock: it must be brief and not call back into this object (it posts
    // to the thread that owns the window). Never once this object is gone. Asks at once.
    SwayAreaReader(Sources sources, std::function<void()> changed);
    ~SwayAreaReader();
    SwayAreaReader(const SwayAreaReader&) = delete;
    SwayAreaReader& operator=(const SwayAreaReader&) = delete;

    // The last answer: each output of sway with what its bars leave free; none before the
    // first answer and while sway does not answer. Never waits.
    std::optional<std::vector<MonitorArea>> areas() const;

    // A tray host's point of a click on our icon, as the host sent it: the answers from now
    // on give the tray's edge of the bar it tells (sway_free_areas). Never waits on a reader
    // but for the moment one holds the answers.
    void tray_clicked(Point host_point);

    // Asks again in the background (sway, which waybars run, and waybar's files where those
    // or the files changed), unless a reader is asking already; then that reader asks once
    // more when it is done. Never waits.
    void refresh();

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace tessaline::platform::linux_desktop
