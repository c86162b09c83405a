#include "desktop/waybar_config.h"

#include "support/bounded_read.h"
#include "support/json.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace tessaline::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;

// A command line or an environment of a process; longer ones are not waybar's.
constexpr std::size_t kMaxProcessTextBytes = 256 * 1024;
// One waybar per bar, or one for them all; more than this are not a user's bars.
constexpr std::size_t kMostWaybars = 16;

// The strict JSON text of a configuration waybar reads leniently: comments dropped, and a comma
// before a closing bracket. None when a comment never ends.
std::optional<std::string> strict_json(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Where in `out` the last character that is not white space is; a comma there when a
    // bracket closes is a trailing one.
    std::optional<std::size_t> last;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '"') {
            const std::size_t start = i++;
            while (i < text.size() && text[i] != '"') {
                i += text[i] == '\\' ? 2 : 1;
            }
            out.append(text.substr(start, i + 1 - start)); // an unended string fails to parse
            last = out.size() - 1;
            continue;
        }
        if (c == '/' && next == '/') {
            i = std::min(text.find('\n', i), text.size()) - 1;
            continue;
        }
        if (c == '/' && next == '*') {
            const std::size_t end = text.find("*/", i + 2);
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            i = end + 1;
            out += ' ';
            continue;
        }
        if ((c == ']' || c == '}') && last && out[*last] == ',') {
            out[*last] = ' ';
        }
        out += c;
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            last = out.size() - 1;
        }
    }
    return out;
}

std::optional<ScreenEdge> edge_named(std::string_view name) {
    if (name == "top") {
        return ScreenEdge::Top;
    }
    if (name == "bottom") {
        return ScreenEdge::Bottom;
    }
    if (name == "left") {
        return ScreenEdge::Left;
    }
    if (name == "right") {
        return ScreenEdge::Right;
    }
    return std::nullopt;
}

bool is_tray(const nlohmann::json& module) {
    if (!module.is_string()) {
        return false;
    }
    const auto& name = module.get_ref<const std::string&>();
    // A second tray module on a bar is named "tray#something".
    return name == "tray" || name.starts_with("tray#");
}

std::optional<ScreenBar> bar_of(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    ScreenBar bar;
    if (const auto position = value.find("position"); position != value.end()) {
        const auto edge =
            position->is_string() ? edge_named(position->get<std::string>()) : std::nullopt;
        if (!edge) {
            return std::nullopt;
        }
        bar.position = *edge;
    }
    if (const auto output = value.find("output"); output != value.end()) {
        if (output->is_string()) {
            bar.outputs.push_back(output->get<std::string>());
        } else if (output->is_array()) {
            for (const auto& name : *output) {
                if (!name.is_string()) {
                    return std::nullopt;
                }
                bar.outputs.push_back(name.get<std::string>());
            }
        } else {
            return std::nullopt;
        }
    }
    for (const char* side : {"modules-left", "modules-center", "modules-right"}) {
        const auto modules = value.find(side);
        if (modules == value.end()) {
            continue;
        }
        if (!modules->is_array()) {
            return std::nullopt;
        }
        bar.holds_tray = bar.holds_tray || std::ranges::any_of(*modules, is_tray);
    }
    return bar;
}

// The parts of a NUL-separated text of /proc (a command line, an environment).
std::vector<std::string> nul_separated(std::string_view text) {
    std::vector<std::string> parts;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\0'), text.size());
        parts.emplace_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return parts;
}

std::optional<std::vector<ScreenBar>> bars_in_file(const fs::path& path) {
    const auto text = read_regular_file_limited(path, kMaxWaybarConfigBytes + 1);
    if (!text || text->size() > kMaxWaybarConfigBytes) {
        return std::nullopt;
    }
    return waybar_bars(*text);
}

// The environment of the process at `entry` of /proc when it is a waybar that draws on our
// sway: its environment names our SWAYSOCK, or, for a waybar of this user, none. A waybar of
// another user is seen only where its environment can be read (by root).
std::optional<std::vector<std::string>> our_waybar(const fs::path& entry,
                                                   const std::string& swaysock) {
    const auto name = read_file_limited(entry / "comm", 64);
    if (!name || *name != "waybar\n") {
        return std::nullopt;
    }
    const auto environment = read_file_limited(entry / "environ", kMaxProcessTextBytes + 1);
    if (!environment || environment->size() > kMaxProcessTextBytes) {
        return std::nullopt;
    }
    auto variables = nul_separated(*environment);
    const auto named = std::ranges::find_if(
        variables, [](const std::string& variable) { return variable.starts_with("SWAYSOCK="); });
    struct stat status {};
    const bool ours = ::stat(entry.c_str(), &status) == 0 && status.st_uid == ::getuid();
    if (named == variables.end() ? !ours : *named != "SWAYSOCK=" + swaysock) {
        return std::nullopt;
    }
    return variables;
}

// The value of `name` in an environment; null when it has none.
const char* variable(const std::vector<std::string>& environment, std::string_view name) {
    for (const std::string& entry : environment) {
        if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
            return entry.c_str() + name.size() + 1;
        }
    }
    return nullptr;
}

// The names waybar looks for in each of its folders, in its order.
constexpr std::array<const char*, 2> kConfigNames = {"config", "config.jsonc"};

// The file a waybar was given on its command line (-c FILE, --config FILE), relative to its
// working folder `cwd`.
std::optional<fs::path> given_config(std::span<const std::string> arguments, const fs::path& cwd) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        std::optional<std::string_view> given;
        if ((argument == "-c" || argument == "--config") && i + 1 < arguments.size()) {
            given = arguments[i + 1];
        } else if (argument.starts_with("--config=")) {
            given = argument.substr(std::string_view("--config=").size());
        }
        if (given && !given->empty()) {
            const fs::path path(*given);
            return path.is_absolute() ? path : cwd / path;
        }
    }
    return std::nullopt;
}

// Watches every file `waybar` may read: the one it was given, else each it looks for, so that
// one made in a folder it looks in first is seen too.
void watch_configs(const WaybarProcess& waybar, WatchedFiles& watched) {
    if (const auto given = given_config(waybar.arguments, waybar.entry / "cwd")) {
        watched.watch(*given);
        return;
    }
    for (const fs::path& folder : waybar.folders) {
        for (const char* name : kConfigNames) {
            watched.watch(folder / name);
        }
    }
}

} // namespace

std::optional<std::vector<ScreenBar>> waybar_bars(std::string_view text) {
    const auto strict = strict_json(text);
    if (!strict) {
        return std::nullopt;
    }
    const auto value = parse_json(*strict);
    if (!value) {
        return std::nullopt;
    }
    // One bar alone, or a list of bars.
    const nlohmann::json list = value->is_object() ? nlohmann::json::array({*value}) : *value;
    if (!list.is_array()) {
        return std::nullopt;
    }
    std::vector<ScreenBar> bars;
    for (const auto& element : list) {
        auto bar = bar_of(element);
        if (!bar) {
            return std::nullopt;
        }
        bars.push_back(std::move(*bar));
    }
    return bars;
}

bool shows_on(const ScreenBar& bar, std::string_view name, std::string_view identifier) {
    if (bar.outputs.empty()) {
        return true;
    }
    const auto names = [&](std::string_view given) { return given == name || given == identifier; };
    // A single name shows the bar there, or, with "!", everywhere else; in a list the first
    // entry that names the output decides, "*" stands for every output, and an output that no
    // entry names has no bar.
    if (bar.outputs.size() == 1 && bar.outputs.front().starts_with('!')) {
        return !names(std::string_view(bar.outputs.front()).substr(1));
    }
    for (std::string_view given : bar.outputs) {
        if (given.starts_with('!')) {
            if (names(given.substr(1))) {
                return false;
            }
            continue;
        }
        if (given == "*" || names(given)) {
            return true;
        }
    }
    return false;
}

bool shows_tray_on(const ScreenBar& bar, std::string_view name, std::string_view identifier) {
    if (!bar.holds_tray || !shows_on(bar, name, identifier)) {
        return false;
    }
    return bar.tray_outputs.empty() ||
           std::ranges::any_of(bar.tray_outputs, [&](const std::string& given) {
               return given == name || given == identifier;
           });
}

std::vector<fs::path> waybar_config_folders(const char* xdg_config_home, const char* home) {
    std::vector<fs::path> folders;
    if (xdg_config_home != nullptr && *xdg_config_home != '\0') {
        folders.push_back(fs::path(xdg_config_home) / "waybar");
    }
    if (home != nullptr && *home != '\0') {
        folders.push_back(fs::path(home) / ".config/waybar");
        folders.push_back(fs::path(home) / "waybar");
    }
    folders.emplace_back("/etc/xdg/waybar");
    return folders;
}

std::optional<fs::path> waybar_config_path(std::span<const std::string> arguments,
                                           const fs::path& cwd, std::span<const fs::path> folders) {
    if (auto given = given_config(arguments, cwd)) {
        return given;
    }
    for (const fs::path& folder : folders) {
        for (const char* name : kConfigNames) {
            std::error_code error;
            if (fs::exists(folder / name, error)) {
                return folder / name;
            }
        }
    }
    return std::nullopt;
}

WaybarSearch WaybarSearch::from_environment() {
    const char* swaysock = std::getenv("SWAYSOCK");
    return {.proc = "/proc", .swaysock = swaysock != nullptr ? swaysock : ""};
}

std::vector<WaybarProcess> running_waybars(const WaybarSearch& search) {
    std::vector<WaybarProcess> waybars;
    std::error_code error;
    for (fs::directory_iterator it(search.proc, error), end;
         !error && it != end && waybars.size() < kMostWaybars; it.increment(error)) {
        const std::string pid = it->path().filename();
        if (pid.empty() || !std::ranges::all_of(pid, [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        const auto environment = our_waybar(it->path(), search.swaysock);
        if (!environment) {
            continue;
        }
        const auto command_line =
            read_file_limited(it->path() / "cmdline", kMaxProcessTextBytes + 1);
        if (!command_line || command_line->size() > kMaxProcessTextBytes) {
            continue; // it ended meanwhile
        }
        // Where waybar looks, it looks with its own environment.
        waybars.push_back(
            {.entry = it->path(),
             .arguments = nul_separated(*command_line),
             .folders = waybar_config_folders(variable(*environment, "XDG_CONFIG_HOME"),
                                              variable(*environment, "HOME"))});
    }
    return waybars;
}

std::optional<std::vector<ScreenBar>> waybar_bars_of(std::span<const WaybarProcess> waybars,
                                                     WatchedFiles* watched) {
    std::vector<ScreenBar> bars;
    for (const WaybarProcess& waybar : waybars) {
        if (watched != nullptr) {
            watch_configs(waybar, *watched);
        }
        const auto path =
            waybar_config_path(waybar.arguments, waybar.entry / "cwd", waybar.folders);
        if (!path) {
            return std::nullopt; // a waybar without bars of its own
        }
        auto more = bars_in_file(*path);
        if (!more) {
            return std::nullopt;
        }
        bars.insert(bars.end(), more->begin(), more->end());
    }
    return bars;
}

std::optional<std::vector<ScreenBar>> running_waybar_bars(const WaybarSearch& search) {
    return waybar_bars_of(running_waybars(search));
}

} // namespace tessaline::platform::linux_desktop
