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
#include <string>

#include <nlohmann/json.hpp>

namespace tessaline::platform::linux_desktop {
namespace {

// sway's IPC: a message is this magic, the payload's length and the message type (both 32-bit
// in the machine's byte order), then the payload.
constexpr std::string_view kMagic = "i3-ipc";
constexpr std::uint32_t kGetWorkspaces = 1;
constexpr std::uint32_t kGetOutputs = 3;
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

std::optional<std::string> ask(int fd, std::uint32_t type) {
    std::array<char, kHeaderSize> header{};
    std::memcpy(header.data(), kMagic.data(), kMagic.size());
    const std::uint32_t empty = 0;
    std::memcpy(header.data() + kMagic.size(), &empty, sizeof empty);
    std::memcpy(header.data() + kMagic.size() + sizeof empty, &type, sizeof type);
    if (!write_all(fd, header.data(), header.size()) ||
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
    std::string payload(length, '\0');
    if (!read_all(fd, payload.data(), payload.size())) {
        return std::nullopt;
    }
    return payload;
}

// The edges that bars may hold on an output: where waybar's bars are known, the edges of those
// that show on it; else every edge.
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

// What waybar's bars tell of `output` (an element of sway's "get_outputs"): the edges its bars
// hold and the edge of the first of them that holds the tray.
void apply_bars(const nlohmann::json& output, const std::vector<WaybarBar>& bars,
                BarredEdges& barred, MonitorArea& area) {
    const std::string name = output.value("name", std::string());
    // waybar also knows an output by its description, as sway gives its parts.
    const std::string identifier = output.value("make", std::string()) + ' ' +
                                   output.value("model", std::string()) + ' ' +
                                   output.value("serial", std::string());
    barred = {false, false, false, false};
    for (const WaybarBar& bar : bars) {
        if (!shows_on(bar, name, identifier)) {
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
        if (bar.holds_tray && !area.tray_edge) {
            area.tray_edge = bar.position;
        }
    }
}

// Each active output with the part its bars leave free, added to `areas`.
void add_free_areas(const nlohmann::json& output_list, const nlohmann::json& workspace_list,
                    const std::optional<std::vector<WaybarBar>>& bars,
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
            apply_bars(output, *bars, barred, area);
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
                                         const std::optional<std::vector<WaybarBar>>& bars) {
    const auto output_list = nlohmann::json::parse(outputs, nullptr, false);
    const auto workspace_list = nlohmann::json::parse(workspaces, nullptr, false);
    std::vector<MonitorArea> areas;
    if (!output_list.is_array() || !workspace_list.is_array()) {
        return areas;
    }
    try {
        add_free_areas(output_list, workspace_list, bars, areas);
    } catch (const nlohmann::json::exception&) {
        areas.clear(); // a field of another type than sway's: the answer is not sway's
    }
    return areas;
}

std::optional<std::vector<MonitorArea>> ask_sway_free_areas() {
    const char* path = std::getenv("SWAYSOCK");
    sockaddr_un address{};
    if (path == nullptr || *path == '\0' || std::strlen(path) >= sizeof address.sun_path) {
        return std::nullopt;
    }
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    const timeval patience{.tv_sec = 1, .tv_usec = 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    std::optional<std::vector<MonitorArea>> areas;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const auto outputs = ask(fd, kGetOutputs);
        const auto workspaces = outputs ? ask(fd, kGetWorkspaces) : std::nullopt;
        if (workspaces) {
            areas = sway_free_areas(*outputs, *workspaces, running_waybar_bars());
        }
    }
    ::close(fd);
    return areas;
}

} // namespace tessaline::platform::linux_desktop
