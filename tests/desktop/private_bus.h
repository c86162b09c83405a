#pragma once

// A private session bus that starts no services (dbus-run-session with the bare configuration),
// and desktop services of the test's own on it (tests/desktop/fake_desktop_service.py).

#include "fixtures/temp_dir.h"
#include "support/process.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace tessaline::testing {

// The first of the programs a private bus and its services need that is not installed; none
// when all are.
inline std::optional<std::string_view> missing_bus_tool() {
    for (std::string_view tool : {"/usr/bin/dbus-run-session", "/usr/bin/python3"}) {
        if (::access(tool.data(), X_OK) != 0) {
            return tool;
        }
    }
    return std::nullopt;
}

// The next line a helper writes on `fd`, without its line feed; none when its output ends first.
inline std::optional<std::string> read_line(int fd) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1) {
        if (c == '\n') {
            return line;
        }
        line.push_back(c);
    }
    return std::nullopt;
}

// A test's own session bus is about to end. This process keeps what it made on that bus: GLib's
// session connection (handed out by g_bus_get for as long as anything holds it, and libsecret's
// proxies and the calls they made keep holding it) and libsecret's Secret Service proxy. Left
// alone, every later test in the process would be handed the closed connection, and its closing
// would end the process. So they are let go of here: the proxy dropped, the connection told not
// to end the process and disposed, which makes GLib forget it; the next test's g_bus_get then
// connects to that test's bus.
inline void let_go_of_session_bus() {
    secret_service_disconnect();
    // What the calls left for this thread's main context runs while the connection still works.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        g_object_run_dispose(G_OBJECT(bus));
        g_object_unref(bus);
    }
}

// Ends a private bus's session (told to end by its input closing) and every service its bus
// started, which are in the session's process group: a service that outlives its bus (one
// waiting on something that never comes) would otherwise hold what it inherited, the test's
// output among it, until it ends by itself.
inline void end_with_its_services(ChildProcess& session) {
    using namespace std::chrono_literals;
    (void)session.wait_exit_until(std::chrono::steady_clock::now() + 5s);
    session.kill_group();
    (void)session.wait_until(std::chrono::steady_clock::now() + 5s);
}

class PrivateBus {
public:
    PrivateBus() : PrivateBus(TESSALINE_SOURCE_DIR "/tests/fixtures/bare_session_bus.conf", {}) {}

    // A bus with the configuration `config`; the services it starts get `env` besides PATH.
    PrivateBus(const std::string& config, const std::vector<std::string>& env) {
        SpawnOptions options;
        options.program = "/usr/bin/dbus-run-session";
        options.args = {"--config-file=" + config,
                        "--dbus-daemon=" TESSALINE_SOURCE_DIR "/tests/fixtures/session_bus_daemon",
                        "--",
                        "/bin/sh",
                        "-c",
                        "printf '%s\\n' \"$DBUS_SESSION_BUS_ADDRESS\"; read -r _"};
        // The bus's socket, and what its services leave, go into a folder that goes with the bus,
        // also when the bus is killed.
        options.env = {"PATH=/usr/bin:/bin", "TMPDIR=" + folder_.path().string()};
        options.env.insert(options.env.end(), env.begin(), env.end());
        options.new_process_group = true;
        options.pipe_stdin = true;
        options.pipe_stdout = true;
        if (auto session = spawn_process(options)) {
            session_.emplace(std::move(*session));
            address_ = read_line(session_->stdout_fd());
        }
    }

    ~PrivateBus() {
        let_go_of_session_bus();
        if (session_) {
            session_->close_stdin();
            end_with_its_services(*session_);
        }
    }

    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // The bus's address; none when it did not start.
    const std::optional<std::string>& address() const { return address_; }

    // Points this process's GLib at the bus; false when it did not start. Call before the first
    // D-Bus call: GLib reads the address once.
    bool use_for_this_process() const {
        if (!address_) {
            return false;
        }
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_->c_str(), 1);
        return true;
    }

    // Starts the fake service in `mode` and waits until it owns its name; none when it did not
    // come up. Dropping the process ends the service.
    std::optional<ChildProcess> start_service(std::string_view mode) const {
        if (!address_) {
            return std::nullopt;
        }
        SpawnOptions options;
        options.program = "/usr/bin/python3";
        options.args = {TESSALINE_SOURCE_DIR "/tests/desktop/fake_desktop_service.py",
                        std::string(mode)};
        options.env = {"PATH=/usr/bin:/bin", "DBUS_SESSION_BUS_ADDRESS=" + *address_};
        options.new_process_group = true;
        options.pipe_stdout = true;
        auto service = spawn_process(options);
        if (!service || read_line(service->stdout_fd()) != "ready") {
            return std::nullopt;
        }
        return std::move(*service);
    }

private:
    TempDir folder_;
    std::optional<ChildProcess> session_; // ends, with its bus, when dropped
    std::optional<std::string> address_;
};

} // namespace tessaline::testing
