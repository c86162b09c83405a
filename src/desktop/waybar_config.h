#pragma once

// waybar's own configuration, read to learn which of its bars holds the tray: waybar sends a
// click on a tray icon as a point inside the icon, which tells neither the bar nor the output.
// The file is another program's: read-only, at most kMaxWaybarConfigBytes, only a regular file,
// and a file that is not a configuration waybar could read tells nothing.

#include "desktop/watched_files.h"
#include "platform/panel_window.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline::platform::linux_desktop {

// A configuration of a few bars is a few kilobytes; a longer file is not one.
inline constexpr std::size_t kMaxWaybarConfigBytes = 1024 * 1024;

// One bar on sway's outputs, as waybar's configuration or sway's own for swaybar tells it.
struct ScreenBar {
    ScreenEdge position = ScreenEdge::Top;
    // Its "output": the outputs it shows on ("*" for all, "!NAME" to leave one out); empty when
    // it shows on every output.
    std::vector<std::string> outputs = {};
    // Whether one of its modules is the tray.
    bool holds_tray = false;
    // The outputs its tray shows on (swaybar's `tray_output`); empty where the bar shows.
    std::vector<std::string> tray_outputs = {};
    // Whether the compositor keeps its room free of windows; a bar drawn over the windows
    // (swaybar's modes other than "dock") leaves its edge to them.
    bool takes_room = true;
    // Whether its tray sends a click as a point on the screen (swaybar's), which tells the bar
    // clicked, rather than as a point inside the icon (waybar's), which does not.
    bool clicks_on_screen = false;

    bool operator==(const ScreenBar&) const = default;
};

// The bars of a configuration text as waybar reads it: JSON that may hold comments and a comma
// before a closing bracket, one bar or a list of bars. None when waybar could not read it as a
// configuration.
std::optional<std::vector<ScreenBar>> waybar_bars(std::string_view text);

// Whether `bar` shows on the output with this name and identifier ("make model serial").
bool shows_on(const ScreenBar& bar, std::string_view name, std::string_view identifier);

// Whether `bar` shows its tray on that output.
bool shows_tray_on(const ScreenBar& bar, std::string_view name, std::string_view identifier);

// The folders waybar looks in for its configuration, in its order: $XDG_CONFIG_HOME/waybar,
// ~/.config/waybar, ~/waybar and /etc/xdg/waybar (those of an unset variable left out).
std::vector<std::filesystem::path> waybar_config_folders(const char* xdg_config_home,
                                                         const char* home);

// The configuration a waybar started with `arguments` (its command line, the program first)
// reads: the file it was given (-c FILE, --config FILE), relative to its working folder `cwd`;
// else the first "config" or "config.jsonc" in `folders` that exists.
std::optional<std::filesystem::path>
waybar_config_path(std::span<const std::string> arguments, const std::filesystem::path& cwd,
                   std::span<const std::filesystem::path> folders);

// Where running_waybars looks: the processes in `proc` that draw on the sway whose socket is
// `swaysock`.
struct WaybarSearch {
    std::filesystem::path proc = "/proc";
    std::string swaysock = {};

    // This process's SWAYSOCK.
    static WaybarSearch from_environment();
};

// One waybar that draws on our sway, as /proc tells it: what decides which file it reads.
struct WaybarProcess {
    // Its entry in /proc, whose "cwd" a relative -c is read from.
    std::filesystem::path entry;
    // Its command line, the program first.
    std::vector<std::string> arguments;
    // Where it looks for a configuration it is not given (waybar_config_folders with its own
    // environment).
    std::vector<std::filesystem::path> folders;

    bool operator==(const WaybarProcess&) const = default;
};

// The waybars that run on our sway (a few at most). Reads /proc alone, never a waybar's files,
// and of each process its name first: reading the command line or the environment of a process
// held in the kernel can wait with it, so only waybar's are read.
std::vector<WaybarProcess> running_waybars(const WaybarSearch& search);

// The bars of `waybars`, each from the configuration it reads (the file it was given, else the
// one it finds in its folders); none at all for no waybar. None when one has no configuration
// or one cannot be read. With `watched`, every file a waybar may read is watched there before
// it is looked for and read, so that a change made from then on is seen. It reads other
// programs' files, which may sit on a file system that stalls: never call it on a thread that
// must not wait (sway_work_area.h's SwayAreaReader calls it on a reader of its own).
std::optional<std::vector<ScreenBar>> waybar_bars_of(std::span<const WaybarProcess> waybars,
                                                     WatchedFiles* watched = nullptr);

// waybar_bars_of the waybars running now.
std::optional<std::vector<ScreenBar>>
running_waybar_bars(const WaybarSearch& search = WaybarSearch::from_environment());

} // namespace tessaline::platform::linux_desktop
