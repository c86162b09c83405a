#include "desktop/sway_work_area.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

namespace tessaline::platform::linux_desktop {
namespace {

// sway's IPC: a message is this magic, the payload's length and the message type (both 32-bit
// in the machine's byte order), then the payload.
constexpr std::string_view kMagic = "i3-ipc";
constexpr std::uint32_t kGetWorkspaces = 1;
constexpr std::uint32_t kGetOutputs = 3;
// With no payload the ids of sway's bar blocks; with an id, that bar's configuration.
constexpr std::uint32_t kGetBarConfig = 6;
// More bar blocks than this are not a user's bars.
constexpr std::size_t kMostBars = 16;
// How long each of sway's answers may take; it answers at once unless it hangs.
constexpr timeval kSwayPatience{.tv_sec = 1, .tv_usec = 0};
constexpr std::size_t kHeaderSize = kMagic.size() + 2 * sizeof(std::uint32_t);
// No answer of sway's about a few outputs comes near this; a longer one is not sway's.
constexpr std::uint32_t kLongestAnswer = 4 * 1024 * 1024;

std::optional<Rect> rect_of(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    // No screen reaches this far; it keeps the sums below in range.
    constexpr std::int64_t kFarthest = 1 << 24;
    const auto field = [&value](const char* name) -> std::optional<std::int32_t> {
        const auto found = value.find(name);
        if (found == value.end() || !found->is_number_integer()) {
            return std::nullopt;
        }
        const auto number = found->get<std::int64_t>();
        if (number < -kFarthest || number > kFarthest) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(number);
    };
    const auto x = field("x");
    const auto y = field("y");
    const auto width = field("width");
    const auto height = field("height");
    if (!x || !y || !width || !height || *width <= 0 || *height <= 0) {
        return std::nullopt;
    }
    return Rect{*x, *y, *x + *width, *y + *height};
}

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool read_all(int fd, char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t got = ::read(fd, data, size);
        if (got <= 0) {
            return false;
        }
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

std::optional<std::string> ask(int fd, std::uint32_t type, std::string_view payload = {}) {
    std::array<char, kHeaderSize> header{};
    std::memcpy(header.data(), kMagic.data(), kMagic.size());
    const auto size = static_cast<std::uint32_t>(payload.size());
    std::memcpy(header.data() + kMagic.size(), &size, sizeof size);
    std::memcpy(header.data() + kMagic.size() + sizeof size, &type, sizeof type);
    if (!write_all(fd, header.data(), header.size()) ||
        !write_all(fd, payload.data(), payload.size()) ||
        !read_all(fd, header.data(), header.size()) ||
        std::string_view(header.data(), kMagic.size()) != kMagic) {
        return std::nullopt;
    }
    std::uint32_t length = 0;
    std::uint32_t answered = 0;
    std::memcpy(&length, header.data() + kMagic.size(), sizeof length);
    std::memcpy(&answered, header.data() + kMagic.size() + sizeof length, sizeof answered);
    if (answered != type || length > kLongestAnswer) {
        return std::nullopt;
    }
    std::string answer(length, '\0');
    if (!read_all(fd, answer.data(), answer.size())) {
        return std::nullopt;
    }
    return answer;
}

// The edges that bars may hold on an output: where the bars are known, the edges of those that
// show on it and take room; else every edge.
struct BarredEdges {
    bool top = true, bottom = true, left = true, right = true;
};

// What the bars leave free of `output`, from the rectangle of the workspace it shows. sway gives
// that rectangle after its gaps, which it adds on every side alike (`gaps inner`, `gaps outer`;
// none at all with `smart_gaps on` and a single window): what the workspace keeps from the
// output's edge on every side is gap, and only what a side keeps beyond that is a bar's. A gap
// set for one side only (`gaps top 40`) is kept on that side alone, like a bar: only an edge
// known to hold no bar is freed up to the output's edge.
Rect without_gaps(const Rect& output, const Rect& workspace, const BarredEdges& barred) {
    const std::int64_t gap = std::max<std::int64_t>(
        0, std::min({static_cast<std::int64_t>(workspace.left) - output.left,
                     static_cast<std::int64_t>(workspace.top) - output.top,
                     static_cast<std::int64_t>(output.right) - workspace.right,
                     static_cast<std::int64_t>(output.bottom) - workspace.bottom}));
    const auto moved = [gap](bool bar, std::int32_t edge, std::int32_t screen_edge, int direction) {
        return bar ? static_cast<std::int32_t>(edge + direction * gap) : screen_edge;
    };
    return {moved(barred.left, workspace.left, output.left, -1),
            moved(barred.top, workspace.top, output.top, -1),
            moved(barred.right, workspace.right, output.right, 1),
            moved(barred.bottom, workspace.bottom, output.bottom, 1)};
}

// Whether a tray host's click point is a point on the screen: only where every bar that holds
// a tray sends its clicks so (swaybar). waybar's point lies inside its icon, the same on every
// bar, and may fall anywhere on the screen's coordinates.
bool clicks_tell_the_bar(const std::vector<ScreenBar>& bars) {
    return std::ranges::all_of(
        bars, [](const ScreenBar& bar) { return !bar.holds_tray || bar.clicks_on_screen; });
}

// How far `point` lies from the edge `edge` of `bounds`.
double distance_from_edge(const Rect& bounds, ScreenEdge edge, Point point) {
    switch (edge) {
    case ScreenEdge::Top:
        return point.y - bounds.top;
    case ScreenEdge::Bottom:
        return bounds.bottom - point.y;
    case ScreenEdge::Left:
        return point.x - bounds.left;
    case ScreenEdge::Right:
        break;
    }
    return bounds.right - point.x;
}

bool contains(const Rect& bounds, Point point) {
    return point.x >= bounds.left && point.x < bounds.right && point.y >= bounds.top &&
           point.y < bounds.bottom;
}

// What the bars tell of `output` (an element of sway's "get_outputs"), whose rectangle is
// `bounds`: the edges its bars hold, and the edge of the bar that shows the tray there. That is
// the bar clicked where the tray's last click point (`click`) is on this output and tells it:
// of the bars that show the tray here, the one at the edge nearest to the point, since a tray
// is clicked where its bar is. Else it is the first bar that shows the tray here.
void apply_bars(const nlohmann::json& output, const Rect& bounds,
                const std::vector<ScreenBar>& bars, std::optional<Point> click, BarredEdges& barred,
                MonitorArea& area) {
    const std::string name = output.value("name", std::string());
    // waybar also knows an output by its description, as sway gives its parts.
    const std::string identifier = output.value("make", std::string()) + ' ' +
                                   output.value("model", std::string()) + ' ' +
                                   output.value("serial", std::string());
    if (click && (!contains(bounds, *click) || !clicks_tell_the_bar(bars))) {
        click.reset();
    }
    std::optional<ScreenEdge> clicked;
    double nearest = 0.0;
    barred = {false, false, false, false};
    for (const ScreenBar& bar : bars) {
        if (bar.holds_tray && shows_tray_on(bar, name, identifier)) {
            if (!area.tray_edge) {
                area.tray_edge = bar.position;
            }
            if (click) {
                const double distance = distance_from_edge(bounds, bar.position, *click);
                if (!clicked || distance < nearest) {
                    clicked = bar.position;
                    nearest = distance;
                }
            }
        }
        if (!bar.takes_room || !shows_on(bar, name, identifier)) {
            continue;
        }
        switch (bar.position) {
        case ScreenEdge::Top:
            barred.top = true;
            break;
        case ScreenEdge::Bottom:
            barred.bottom = true;
            break;
        case ScreenEdge::Left:
            barred.left = true;
            break;
        case ScreenEdge::Right:
            barred.right = true;
            break;
        }
    }
    if (clicked) {
        area.tray_edge = clicked;
    }
}

// Each active output with the part its bars leave free, added to `areas`.
void add_free_areas(const nlohmann::json& output_list, const nlohmann::json& workspace_list,
                    const std::optional<std::vector<ScreenBar>>& bars, std::optional<Point> click,
                    std::vector<MonitorArea>& areas) {
    for (const auto& output : output_list) {
        const auto name = output.find("name");
        const auto shown = output.find("current_workspace");
        const auto bounds = output.contains("rect") ? rect_of(output["rect"]) : std::nullopt;
        if (!output.value("active", false) || name == output.end() || shown == output.end() ||
            !shown->is_string() || !bounds) {
            continue;
        }
        MonitorArea area{
            .bounds = *bounds, .work_area = *bounds, .focused = output.value("focused", false)};
        BarredEdges barred;
        if (bars) {
            apply_bars(output, *bounds, *bars, click, barred, area);
        }
        for (const auto& workspace : workspace_list) {
            if (workspace.is_object() && workspace.value("name", std::string()) == *shown &&
                workspace.value("output", std::string()) == *name) {
                if (const auto shown_area =
                        workspace.contains("rect") ? rect_of(workspace["rect"]) : std::nullopt) {
                    area.work_area = without_gaps(*bounds, *shown_area, barred);
                    areas.push_back(area);
                }
                break;
            }
        }
    }
}

} // namespace

std::vector<MonitorArea> sway_free_areas(std::string_view outputs, std::string_view workspaces,
                                         const std::optional<std::vector<ScreenBar>>& bars,
                                         std::optional<Point> tray_click) {
    const auto output_list = nlohmann::json::parse(outputs, nullptr, false);
    const auto workspace_list = nlohmann::json::parse(workspaces, nullptr, false);
    std::vector<MonitorArea> areas;
    if (!output_list.is_array() || !workspace_list.is_array()) {
        return areas;
    }
    try {
        add_free_areas(output_list, workspace_list, bars, tray_click, areas);
    } catch (const nlohmann::json::exception&) {
        areas.clear(); // a field of another type than sway's: the answer is not sway's
    }
    return areas;
}

namespace {

// Which program draws a bar block: sway's `swaybar_command`, swaybar when none is set.
enum class BarProgram { Swaybar, Waybar, Other };

BarProgram bar_program(const nlohmann::json& config) {
    const auto command = config.find("swaybar_command");
    if (command == config.end() || command->is_null()) {
        return BarProgram::Swaybar;
    }
    if (!command->is_string()) {
        return BarProgram::Other;
    }
    const std::string& text = command->get_ref<const std::string&>();
    const std::size_t start = text.find_first_not_of(" \t");
    const std::string program = start == std::string::npos
                                    ? std::string()
                                    : text.substr(start, text.find_first_of(" \t", start) - start);
    const std::string name = program.substr(program.rfind('/') + 1);
    if (name.empty() || name == "swaybar") {
        return BarProgram::Swaybar;
    }
    return name == "waybar" ? BarProgram::Waybar : BarProgram::Other;
}

// The names in a list of sway's (`outputs`, `tray_outputs`); none when it is no list of texts.
std::optional<std::vector<std::string>> names_in(const nlohmann::json& config, const char* key) {
    std::vector<std::string> names;
    const auto list = config.find(key);
    if (list == config.end() || list->is_null()) {
        return names;
    }
    if (!list->is_array()) {
        return std::nullopt;
    }
    for (const auto& name : *list) {
        if (!name.is_string()) {
            return std::nullopt;
        }
        names.push_back(name.get<std::string>());
    }
    return names;
}

// One bar block's bar. `shown` is false for a bar that never shows; none when the answer is no
// bar's configuration.
struct SwaybarBlock {
    ScreenBar bar;
    bool shown = true;
};

std::optional<SwaybarBlock> swaybar_block(const nlohmann::json& config) {
    const std::string position = config.value("position", std::string("bottom"));
    const std::string mode = config.value("mode", std::string("dock"));
    auto outputs = names_in(config, "outputs");
    auto tray_outputs = names_in(config, "tray_outputs");
    if ((position != "top" && position != "bottom") || !outputs || !tray_outputs) {
        return std::nullopt;
    }
    SwaybarBlock block;
    block.bar.position = position == "top" ? ScreenEdge::Top : ScreenEdge::Bottom;
    // "*" among the outputs is every output, as no list at all is.
    if (std::ranges::find(*outputs, "*") == outputs->end()) {
        block.bar.outputs = std::move(*outputs);
    }
    // `tray_output none` leaves the bar without a tray; `tray_output *` is no list.
    block.bar.holds_tray = std::ranges::find(*tray_outputs, "none") == tray_outputs->end();
    block.bar.tray_outputs = std::move(*tray_outputs);
    block.bar.clicks_on_screen = true;
    // Only a docked bar keeps its room; one that hides shows over the windows while the user
    // holds the modifier, which is when its tray can be clicked.
    block.bar.takes_room = mode == "dock";
    block.shown = mode != "invisible";
    return block;
}

// What sway answers: its outputs, its workspaces, and swaybar's bars where they are known.
struct SwayAnswer {
    std::string outputs;
    std::string workspaces;
    std::optional<std::vector<ScreenBar>> swaybars;
};

// Asks the sway whose IPC socket is `path`; none when it does not answer within its patience.
std::optional<SwayAnswer> ask_sway(const std::string& path) {
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return std::nullopt;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &kSwayPatience, sizeof kSwayPatience);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &kSwayPatience, sizeof kSwayPatience);
    std::optional<SwayAnswer> answer;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        auto outputs = ask(fd, kGetOutputs);
        auto workspaces = outputs ? ask(fd, kGetWorkspaces) : std::nullopt;
        if (workspaces) {
            answer = SwayAnswer{std::move(*outputs), std::move(*workspaces), std::nullopt};
            const auto ids =
                nlohmann::json::parse(ask(fd, kGetBarConfig).value_or(""), nullptr, false);
            std::vector<std::string> configs;
            bool whole = ids.is_array() && ids.size() <= kMostBars;
            for (std::size_t i = 0; whole && i < ids.size(); ++i) {
                auto config = ids[i].is_string() ? ask(fd, kGetBarConfig, ids[i].get<std::string>())
                                                 : std::nullopt;
                whole = config.has_value();
                if (config) {
                    configs.push_back(std::move(*config));
                }
            }
            if (whole) {
                answer->swaybars = swaybar_bars(configs);
            }
        }
    }
    ::close(fd);
    return answer;
}

} // namespace

std::optional<std::vector<ScreenBar>> swaybar_bars(std::span<const std::string> bar_configs) {
    std::vector<ScreenBar> bars;
    for (const std::string& text : bar_configs) {
        const auto config = nlohmann::json::parse(text, nullptr, false);
        if (!config.is_object()) {
            return std::nullopt;
        }
        try {
            switch (bar_program(config)) {
            case BarProgram::Other:
                return std::nullopt;
            case BarProgram::Waybar:
                continue;
            case BarProgram::Swaybar:
                break;
            }
            auto block = swaybar_block(config);
            if (!block) {
                return std::nullopt;
            }
            if (block->shown) {
                bars.push_back(std::move(block->bar));
            }
        } catch (const nlohmann::json::exception&) {
            return std::nullopt; // a field of another type than sway's
        }
    }
    return bars;
}

std::optional<std::vector<ScreenBar>>
known_bars(const std::optional<std::vector<ScreenBar>>& swaybars,
           const std::optional<std::vector<ScreenBar>>& waybars) {
    if (!swaybars || !waybars || (swaybars->empty() && waybars->empty())) {
        return std::nullopt;
    }
    std::vector<ScreenBar> bars = *swaybars;
    bars.insert(bars.end(), waybars->begin(), waybars->end());
    return bars;
}

struct SwayAreaReader::State {
    Sources sources;
    std::mutex mutex;
    // Cleared when the reader's owner goes.
    std::function<void()> changed;
    // A reader asks sway now; `again` when it is to ask once more.
    bool asking = false;
    bool again = false;
    // A reader looks for the waybars running now (and may be held by one held in the kernel);
    // `check_again` when it is to look once more.
    bool checking_waybars = false;
    bool check_again = false;
    // A reader reads waybar's files now (and may be held there).
    bool reading_waybars = false;
    // waybar's files are to be read (again): never read yet, or something they were read from
    // changed since the last reading started.
    bool waybars_changed = true;
    // The waybars last seen running, and those the last reading read the files of.
    std::vector<WaybarProcess> running;
    std::vector<WaybarProcess> read_for;
    // The files the last finished reading read, and the folders they are in, watched.
    std::optional<WatchedFiles> watched;
    std::optional<SwayAnswer> sway;
    std::optional<std::vector<ScreenBar>> waybars;
    // The tray host's point of the last click on our icon.
    std::optional<Point> tray_click;
    std::optional<std::vector<MonitorArea>> areas;
};

namespace {

using ReaderState = SwayAreaReader::State;

// The areas from what is known now; calls `changed` when they differ from the last ones.
void publish(ReaderState& state) {
    std::optional<std::vector<MonitorArea>> areas;
    if (state.sway) {
        areas = sway_free_areas(state.sway->outputs, state.sway->workspaces,
                                known_bars(state.sway->swaybars, state.waybars), state.tray_click);
    }
    if (areas == state.areas) {
        return;
    }
    state.areas = std::move(areas);
    // Under the lock, so that it is never called once the owner has gone.
    if (state.changed) {
        state.changed();
    }
}

// Notes the waybars running now, and whether what waybar's files were read from changed: the
// waybars, or, once a reading is done, the files it read. Never waits.
void note_waybars(ReaderState& state, std::vector<WaybarProcess> running) {
    if (running != state.read_for ||
        (!state.reading_waybars && state.watched && state.watched->changed())) {
        state.waybars_changed = true;
    }
    state.running = std::move(running);
}

// Reads waybar's files while something they were read from has changed; on a file that never
// answers, the calling thread stays here, and a change seen meanwhile is read once it is done.
void read_waybars(ReaderState& state, std::unique_lock<std::mutex>& lock) {
    state.reading_waybars = true;
    while (state.waybars_changed) {
        state.waybars_changed = false;
        state.read_for = state.running;
        const std::vector<WaybarProcess> waybars = state.read_for;
        // The last reading's watches end here, off the lock: that lets go of the files.
        auto last = std::exchange(state.watched, std::nullopt);
        lock.unlock();
        last.reset();
        WatchedFiles watched;
        auto bars = waybar_bars_of(waybars, &watched);
        lock.lock();
        state.waybars = std::move(bars);
        state.watched = std::move(watched);
        publish(state);
    }
    state.reading_waybars = false;
}

void read(const std::shared_ptr<ReaderState>& state) {
    std::unique_lock lock(state->mutex);
    for (;;) {
        lock.unlock();
        auto sway = ask_sway(state->sources.swaysock);
        lock.lock();
        state->sway = std::move(sway);
        publish(*state);
        if (!state->again) {
            break;
        }
        state->again = false;
    }
    state->asking = false;
    // One reader at a time looks for waybar's processes, and one reads waybar's files; the
    // next readers keep to sway meanwhile, and a look asked for meanwhile is made after.
    if (state->checking_waybars) {
        state->check_again = true;
        return;
    }
    state->checking_waybars = true;
    do {
        state->check_again = false;
        lock.unlock();
        auto running = running_waybars(state->sources.waybars);
        lock.lock();
        note_waybars(*state, std::move(running));
    } while (state->check_again);
    state->checking_waybars = false;
    if (state->waybars_changed && !state->reading_waybars) {
        read_waybars(*state, lock);
    }
}

} // namespace

SwayAreaReader::Sources SwayAreaReader::Sources::from_environment() {
    auto waybars = WaybarSearch::from_environment();
    return {.swaysock = waybars.swaysock, .waybars = std::move(waybars)};
}

SwayAreaReader::SwayAreaReader(Sources sources, std::function<void()> changed)
    : state_(std::make_shared<State>()) {
    state_->sources = std::move(sources);
    state_->changed = std::move(changed);
    refresh();
}

SwayAreaReader::~SwayAreaReader() {
    std::lock_guard lock(state_->mutex);
    state_->changed = nullptr;
}

std::optional<std::vector<MonitorArea>> SwayAreaReader::areas() const {
    std::lock_guard lock(state_->mutex);
    return state_->areas;
}

void SwayAreaReader::tray_clicked(Point host_point) {
    std::lock_guard lock(state_->mutex);
    state_->tray_click = host_point;
    publish(*state_);
}

void SwayAreaReader::refresh() {
    std::lock_guard lock(state_->mutex);
    if (state_->sources.swaysock.empty()) {
        return;
    }
    if (state_->asking) {
        state_->again = true;
        return;
    }
    // Detached: a reader held on a stalled file must not hold whoever owns this object.
    try {
        std::thread([state = state_] { read(state); }).detach();
        state_->asking = true;
    } catch (const std::system_error&) {
        // No thread to be had now: the next refresh tries again.
    }
}

} // namespace tessaline::platform::linux_desktop
