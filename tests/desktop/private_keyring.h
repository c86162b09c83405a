#pragma once

// A real gnome-keyring-daemon on a private session bus (dbus-run-session) in a temporary home,
// unlocked with a known password, for tests of our Secret Service readers. No display is given,
// so a prompt the keyring would show fails at once instead of waiting for a user.

#include "providers/tokens/token_store.h"

#include "fixtures/temp_dir.h"
#include "private_bus.h"
#include "support/process.h"

#include <libsecret/secret.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tessaline::testing {

// The first tool of the private keyring that is not installed, if any.
inline std::optional<std::string> missing_keyring_tool() {
    for (const char* tool : {"/usr/bin/dbus-run-session", "/usr/bin/gnome-keyring-daemon",
                             "/usr/bin/secret-tool", "/usr/bin/dbus-send"}) {
        if (::access(tool, X_OK) != 0) {
            return tool;
        }
    }
    return std::nullopt;
}

// Starts the keyring with a known password (which creates and unlocks the login keyring in
// the temporary home), waits until it owns the Secret Service name, prints the bus address and
// keeps the bus alive until its input closes.
inline constexpr std::string_view kKeyringSessionScript = R"(
printf 'test-keyring-password' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
daemon=$!
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; do
  tries=$((tries + 1))
  if [ "$tries" -gt 1200 ]; then kill "$daemon"; exit 1; fi
  sleep 0.05
done
printf '%s\n' "$DBUS_SESSION_BUS_ADDRESS"
read -r _
kill "$daemon"
wait "$daemon"
)";

// The interface of the marker signal that ends a watch of the bus.
inline constexpr std::string_view kMarkerInterface = "org.tessaline.Test";

class PrivateKeyring {
public:
    PrivateKeyring() {
        using namespace std::chrono_literals;
        std::filesystem::create_directories(home_ / "run");
        std::filesystem::permissions(home_ / "run", std::filesystem::perms::owner_all);
        env_ = {"PATH=/usr/bin:/bin", "HOME=" + home_.path().string(),
                "XDG_DATA_HOME=" + (home_ / "data").string(),
                "XDG_CONFIG_HOME=" + (home_ / "config").string(),
                "XDG_RUNTIME_DIR=" + (home_ / "run").string()};
        SpawnOptions options;
        options.program = "/usr/bin/dbus-run-session";
        // The bus's socket goes into the runtime folder, which goes with the test.
        options.args = {"--dbus-daemon=" TESSALINE_SOURCE_DIR "/tests/fixtures/session_bus_daemon",
                        "--", "/bin/sh", "-c", std::string(kKeyringSessionScript)};
        options.env = env_;
        options.new_process_group = true;
        options.pipe_stdin = true;
        options.pipe_stdout = true;
        auto session = spawn_process(options);
        if (!session) {
            return;
        }
        session_.emplace(std::move(*session));
        std::string line;
        char c = 0;
        while (::read(session_->stdout_fd(), &c, 1) == 1 && c != '\n') {
            line.push_back(c);
        }
        if (c == '\n' && !line.empty()) {
            address_ = line;
            env_.push_back("DBUS_SESSION_BUS_ADDRESS=" + line);
        }
    }

    ~PrivateKeyring() {
        let_go_of_session_bus();
        if (!session_) {
            return;
        }
        session_->close_stdin();
        end_with_its_services(*session_);
    }

    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    const std::optional<std::string>& bus_address() const { return address_; }

    // Points this process's libsecret at the keyring; false when it did not start. Call before
    // the first libsecret call: GLib reads the address once. No display, so prompts fail.
    bool use_for_this_process() const {
        if (!address_) {
            return false;
        }
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_->c_str(), 1);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        return true;
    }

    // Runs secret-tool on the private bus; its output, or none when it failed.
    std::optional<std::string> secret_tool(std::vector<std::string> args) const {
        using namespace std::chrono_literals;
        SpawnOptions options;
        options.program = "/usr/bin/secret-tool";
        options.args = std::move(args);
        options.env = env_;
        auto run = run_with_deadline(options, std::nullopt, 15s, 65'536);
        if (!run || !run->status || !WIFEXITED(*run->status) || WEXITSTATUS(*run->status) != 0 ||
            !run->out) {
            return std::nullopt;
        }
        return run->out->bytes;
    }

    // The Secret Service calls that unlock or prompt, as a bus monitor sees them from now until
    // the returned function is called (it stops the monitor and answers what it saw).
    std::function<std::string()> watch_unlocks_and_prompts() const {
        SpawnOptions options;
        options.program = "/usr/bin/dbus-monitor";
        options.args = {"type=method_call,interface=org.freedesktop.Secret.Service,member=Unlock",
                        "type=method_call,interface=org.freedesktop.Secret.Prompt",
                        "type=signal,interface=" + std::string(kMarkerInterface)};
        options.env = env_;
        options.new_process_group = true;
        options.pipe_stdout = true;
        auto monitor = spawn_process(options);
        if (!monitor) {
            return [] { return std::string("the bus monitor did not start"); };
        }
        // The monitor is in place once the bus took its name away again.
        std::string seen;
        char c = 0;
        while (seen.find("member=NameLost") == std::string::npos &&
               ::read(monitor->stdout_fd(), &c, 1) == 1) {
            seen.push_back(c);
        }
        auto shared = std::make_shared<ChildProcess>(std::move(*monitor));
        return [shared, env = env_] {
            using namespace std::chrono_literals;
            // A signal of the test's own, sent after the calls watched for: the bus hands the
            // monitor its messages in the order it got them, so those calls come before it.
            SpawnOptions marker;
            marker.program = "/usr/bin/dbus-send";
            marker.args = {"--session", "--type=signal", "/",
                           std::string(kMarkerInterface) + ".Marker"};
            marker.env = env;
            (void)run_with_deadline(marker, std::nullopt, 60s, 65'536);
            std::string printed;
            char byte = 0;
            while (printed.find("member=Marker") == std::string::npos &&
                   ::read(shared->stdout_fd(), &byte, 1) == 1) {
                printed.push_back(byte);
            }
            shared->kill_group();
            (void)shared->wait_until(std::chrono::steady_clock::now() + 5s);
            const auto at = printed.find("member=Marker");
            if (at == std::string::npos) {
                return std::string("the bus monitor could not be read");
            }
            const auto line = printed.rfind('\n', at);
            return printed.substr(0, line == std::string::npos ? 0 : line + 1);
        };
    }

    std::optional<std::string> lookup(const std::string& account) const {
        return secret_tool(
            {"lookup", "xdg:schema", std::string(kAccountTokenService), "account", account});
    }

private:
    TempDir home_;
    std::vector<std::string> env_;
    std::optional<ChildProcess> session_;
    std::optional<std::string> address_;
};

// Locks the default collection the way a screen lock or the user would.
inline bool lock_default_collection() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (service == nullptr) {
        g_clear_error(&error);
        return false;
    }
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    bool locked = false;
    if (collection != nullptr) {
        GList objects{collection, nullptr, nullptr};
        secret_service_lock_sync(service, &objects, nullptr, nullptr, &error);
        locked = secret_collection_get_locked(collection);
        g_object_unref(collection);
    }
    g_clear_error(&error);
    g_object_unref(service);
    return locked;
}

// Every process below this one (children, their children, ...), by pid and name.
inline std::set<std::pair<int, std::string>> descendant_processes() {
    std::vector<std::tuple<int, int, std::string>> all; // pid, parent, name
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) {
            continue;
        }
        // "pid (comm) state ppid ...": comm may hold spaces and parentheses.
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 > line.size()) {
            continue;
        }
        const int parent = std::atoi(line.c_str() + close + 4);
        all.emplace_back(std::stoi(name), parent, line.substr(open + 1, close - open - 1));
    }
    std::set<int> below{static_cast<int>(::getpid())};
    std::set<std::pair<int, std::string>> found;
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, parent, name] : all) {
            if (below.contains(parent) && below.insert(pid).second) {
                found.emplace(pid, name);
                grew = true;
            }
        }
    }
    return found;
}

} // namespace tessaline::testing
