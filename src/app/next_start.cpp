#include "app/next_start.h"

#include "support/bounded_read.h"
#include "support/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace tessaline::app {

namespace fs = std::filesystem;

namespace {

// Bounds of what is read from /proc: a process has few threads and children here, and the
// machine's lock table is small; past these the rest is not looked at.
constexpr std::size_t kMaxThreadsLooked = 1024;
constexpr std::size_t kProcFileLimit = 1 << 20;
constexpr std::size_t kMaxDescriptorsLooked = 1 << 16;
// WebKit's processes (web, network, GPU) run programs named "WebKit...Process", whose names
// the kernel keeps cut to 15 characters ("WebKitNetworkPr").
constexpr std::string_view kPageProcessPrefix = "WebKit";

std::optional<std::string> read_proc_file(const fs::path& path) {
    auto text = read_file_limited(path, kProcFileLimit);
    if (!text) {
        return std::nullopt;
    }
    return std::move(*text);
}

// The children of every thread of this process, as /proc lists them now.
std::vector<pid_t> own_child_processes() {
    std::vector<pid_t> children;
    std::error_code error;
    std::size_t threads = 0;
    for (fs::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error)) {
        if (++threads > kMaxThreadsLooked) {
            break;
        }
        const auto text = read_proc_file(it->path() / "children");
        if (!text) {
            continue;
        }
        std::istringstream words(*text);
        pid_t pid = 0;
        while (words >> pid) {
            if (pid > 0 && std::find(children.begin(), children.end(), pid) == children.end()) {
                children.push_back(pid);
            }
        }
    }
    return children;
}

// The text of field `key` ("PPid", "State", "Name") in /proc/<pid>/status. Only status is read of
// another process: its stat, exe, environ and wchan block their reader while it is held in its
// exec (its program, or a file its exec closes, on a file system that stopped answering), and
// our children and an earlier instance's holder may be held so.
std::optional<std::string> status_field(pid_t pid, std::string_view key) {
    const auto text = read_proc_file(fs::path("/proc") / std::to_string(pid) / "status");
    if (!text) {
        return std::nullopt;
    }
    // "Key:\tvalue\n", one a line; a name with a line break in it is written escaped.
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == ':') {
            const auto value = line.find_first_not_of(" \t", key.size() + 1);
            return value == std::string::npos ? std::string() : line.substr(value);
        }
    }
    return std::nullopt;
}

std::optional<pid_t> parent_of(pid_t pid) {
    const auto field = status_field(pid, "PPid");
    pid_t parent = 0;
    if (!field ||
        std::from_chars(field->data(), field->data() + field->size(), parent).ec != std::errc()) {
        return std::nullopt;
    }
    return parent;
}

int open_pidfd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// Whether process `pid` runs one of WebKit's programs, by the name the kernel keeps for it.
bool is_page_process(pid_t pid) {
    const auto name = status_field(pid, "Name");
    return name && name->starts_with(kPageProcessPrefix);
}

} // namespace

void end_page_processes(std::chrono::milliseconds grace) {
    // A pidfd names exactly the process it was opened for: one that is checked to be our child
    // after it was opened is the one signalled, even when a thread of ours reaps it meanwhile and
    // its number goes to a stranger.
    std::vector<UniqueFd> children;
    for (const pid_t pid : own_child_processes()) {
        UniqueFd pidfd(open_pidfd(pid));
        if (pidfd && parent_of(pid) == ::getpid() && is_page_process(pid)) {
            children.push_back(std::move(pidfd));
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + grace;
    std::vector<pollfd> running;
    for (;;) {
        running.clear();
        for (const auto& child : children) {
            pollfd entry{child.get(), POLLIN, 0};
            if (::poll(&entry, 1, 0) == 0) {
                running.push_back(entry);
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (running.empty() || left.count() <= 0) {
            break;
        }
        // Any child that ends wakes the wait; the others are looked at again.
        (void)::poll(running.data(), running.size(), static_cast<int>(left.count()));
    }
    for (const auto& entry : running) {
        (void)::syscall(SYS_pidfd_send_signal, entry.fd, SIGKILL, nullptr, 0);
    }
}

void flush_session_bus(GDBusConnection* connection, std::chrono::milliseconds limit) {
    if (connection == nullptr) {
        return;
    }
    // The connection's end is ours to make: GLib must not answer it with a SIGTERM.
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    // The flush is waited for on a context of its own, so that nothing of the ended event loop
    // runs again meanwhile. A bus that does not read is given up on at the limit.
    struct Flush {
        bool done = false;
        bool timed_out = false;
    };
    static Flush flush; // a flush given up on may still answer later
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GCancellable* cancellable = g_cancellable_new();
    g_dbus_connection_flush(
        connection, cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            (void)g_dbus_connection_flush_finish(G_DBUS_CONNECTION(source), result, nullptr);
            static_cast<Flush*>(data)->done = true;
        },
        &flush);
    GSource* timer = g_timeout_source_new(static_cast<guint>(limit.count()));
    g_source_set_callback(
        timer,
        [](gpointer data) -> gboolean {
            static_cast<Flush*>(data)->timed_out = true;
            return G_SOURCE_REMOVE;
        },
        &flush, nullptr);
    g_source_attach(timer, context);
    while (!flush.done && !flush.timed_out) {
        g_main_context_iteration(context, TRUE);
    }
    g_source_destroy(timer);
    g_source_unref(timer);
    g_cancellable_cancel(cancellable);
    g_object_unref(cancellable);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

void shut_down_sockets() {
    std::error_code error;
    std::size_t looked = 0;
    for (fs::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
         it.increment(error)) {
        if (++looked > kMaxDescriptorsLooked) {
            break;
        }
        // The link's text says what the descriptor is without asking its file system, which
        // for a file that does not answer would wait.
        std::error_code unreadable;
        const fs::path target = fs::read_symlink(it->path(), unreadable);
        int fd = -1;
        const std::string name = it->path().filename().string();
        if (unreadable || !target.string().starts_with("socket:") ||
            std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc() ||
            fd <= STDERR_FILENO) {
            continue; // the standard streams are shared with whoever started us
        }
        // Shut down, not closed: its number stays taken, so that no thread of ours meets
        // another file under it.
        (void)::shutdown(fd, SHUT_RDWR);
    }
}

std::optional<pid_t> flock_holder(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return std::nullopt;
    }
    const auto table = read_proc_file("/proc/locks");
    if (!table) {
        return std::nullopt;
    }
    // "1: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF": the holder, then the file's device
    // (major and minor in hex) and inode. A waiter's line has "->" after the number.
    std::istringstream lines(*table);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string number, kind, mode, access, file;
        pid_t pid = 0;
        if (!(words >> number >> kind) || kind != "FLOCK" ||
            !(words >> mode >> access >> pid >> file)) {
            continue;
        }
        unsigned major = 0, minor = 0;
        unsigned long inode = 0;
        if (std::sscanf(file.c_str(), "%x:%x:%lu", &major, &minor, &inode) == 3 &&
            makedev(major, minor) == status.st_dev && inode == status.st_ino && pid > 0 &&
            pid != ::getpid()) {
            return pid;
        }
    }
    return std::nullopt;
}

bool process_is_ending(pid_t pid) {
    const auto state = status_field(pid, "State");
    // A process that holds a lock has a thread left: a zombie of it is one whose main thread
    // has exited.
    return state && state->starts_with('Z');
}

} // namespace tessaline::app
