#pragma once

// A virtual X display of the test's own (Xvfb, no window manager), and the X tools that read
// what is on it: xdotool finds windows, xwininfo measures them, ImageMagick's import keeps a
// picture.

#include "private_bus.h"
#include "support/process.h"
#include "support/process_tree_walk.h"

#include <chrono>
#include <csignal>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tessaline::testing {

// The first of the programs a private display and its readers need that is not installed; none
// when all are.
inline std::optional<std::string_view> missing_display_tool() {
    for (std::string_view tool :
         {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/xwininfo", "/usr/bin/import"}) {
        if (::access(tool.data(), X_OK) != 0) {
            return tool;
        }
    }
    return std::nullopt;
}

// Runs an action when the scope ends, however it ends (a failed ASSERT returns early): what a
// test started on the display is ended or answered before the test goes on.
class AtScopeEnd {
public:
    explicit AtScopeEnd(std::function<void()> action) : action_(std::move(action)) {}
    ~AtScopeEnd() { action_(); }
    AtScopeEnd(const AtScopeEnd&) = delete;
    AtScopeEnd& operator=(const AtScopeEnd&) = delete;

private:
    std::function<void()> action_;
};

// A window's place and size on the screen, as the X server has them.
struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class PrivateDisplay {
public:
    // Room for a loaded machine: a window that never comes fails the test, it never hangs it.
    static constexpr std::chrono::seconds kPatience{60};

    PrivateDisplay(int width, int height) {
        SpawnOptions options;
        options.program = "/usr/bin/Xvfb";
        // Xvfb picks a free display number and writes it on standard output once it accepts
        // clients.
        options.args = {"-displayfd", "1",  "-screen", "0", screen_size(width, height),
                        "-nolisten",  "tcp"};
        options.env = {"PATH=/usr/bin:/bin"};
        options.pipe_stdout = true;
        // A test that crashes leaves no server behind.
        options.die_with_parent = true;
        if (auto server = spawn_process(options)) {
            server_.emplace(std::move(*server));
            if (auto number = read_line(server_->stdout_fd()); number && !number->empty()) {
                name_ = ":" + *number;
            }
        }
    }

    // The server is asked to end as an X server ends cleanly, which removes its socket from the
    // system's /tmp/.X11-unix: killed, it would leave the socket behind. Then it is dropped,
    // which kills whatever did not end within the patience.
    ~PrivateDisplay() {
        if (!server_) {
            return;
        }
        // Started with its supervisor (die_with_parent): the server is what runs below it. Only
        // the test's own process may ask the supervisor, and what it asks ends the run at once.
        process_tree_walk::ProcessesBelow below;
        if (server_->supervised() ? below.read(server_->pid()) : false) {
            for (std::size_t i = 0; i < below.size(); ++i) {
                (void)::kill(below[i], SIGTERM);
            }
        } else {
            (void)::kill(server_->pid(), SIGTERM);
        }
        (void)server_->wait_until(std::chrono::steady_clock::now() + kPatience);
    }

    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // ":N", or none when the server did not start.
    const std::optional<std::string>& name() const { return name_; }

    // Runs an X tool on this display to its end (within the patience) and returns what it wrote;
    // the error says why it gave nothing.
    std::expected<std::string, std::string> run_tool(const std::filesystem::path& program,
                                                     std::vector<std::string> args) const {
        if (!name_) {
            return std::unexpected("the display did not start");
        }
        SpawnOptions options;
        options.program = program;
        options.args = std::move(args);
        options.env = {"PATH=/usr/bin:/bin", "DISPLAY=" + *name_};
        auto run = run_with_deadline(options, std::nullopt, kPatience, 1 << 20);
        if (!run) {
            return std::unexpected(run.error());
        }
        if (run->timed_out) {
            return std::unexpected(program.filename().string() + " did not finish in time");
        }
        if (!run->status || !WIFEXITED(*run->status) || WEXITSTATUS(*run->status) != 0 ||
            !run->out) {
            return std::unexpected(program.filename().string() + " failed");
        }
        return run->out->bytes;
    }

    // Waits until a window matching an xdotool search (for example {"--class", "^name$"}) is
    // mapped, and returns its id; the error names what did not come.
    std::expected<std::string, std::string> wait_for_window(std::vector<std::string> search) const {
        std::vector<std::string> args = {"search", "--sync", "--onlyvisible"};
        args.insert(args.end(), search.begin(), search.end());
        const auto patience = std::chrono::steady_clock::now() + kPatience;
        std::string fault;
        do {
            // A search fails at once when a window it looks at goes away meanwhile: again.
            auto found = run_tool("/usr/bin/xdotool", args);
            if (found && found->find('\n') != 0 && found->find('\n') != std::string::npos) {
                return found->substr(0, found->find('\n'));
            }
            fault = found ? "xdotool found no window" : found.error();
        } while (std::chrono::steady_clock::now() < patience);
        return std::unexpected(fault);
    }

    // The window's place on the screen and its size; none when X does not know it.
    std::optional<WindowGeometry> geometry(const std::string& window) const {
        auto info = run_tool("/usr/bin/xwininfo", {"-id", window});
        if (!info) {
            return std::nullopt;
        }
        WindowGeometry geometry;
        const std::pair<std::string_view, int*> fields[] = {
            {"Absolute upper-left X:", &geometry.x},
            {"Absolute upper-left Y:", &geometry.y},
            {"Width:", &geometry.width},
            {"Height:", &geometry.height},
        };
        for (const auto& [label, into] : fields) {
            const auto at = info->find(label);
            if (at == std::string::npos) {
                return std::nullopt;
            }
            *into = std::stoi(info->substr(at + label.size()));
        }
        return geometry;
    }

    // Keeps a picture of the whole screen in `file` (PNG).
    bool picture(const std::filesystem::path& file) const {
        std::error_code ignored;
        std::filesystem::create_directories(file.parent_path(), ignored);
        return run_tool("/usr/bin/import", {"-window", "root", file.string()}).has_value();
    }

private:
    static std::string screen_size(int width, int height) {
        return std::to_string(width) + "x" + std::to_string(height) + "x24";
    }

    std::optional<ChildProcess> server_; // the server ends when dropped
    std::optional<std::string> name_;
};

} // namespace tessaline::testing
