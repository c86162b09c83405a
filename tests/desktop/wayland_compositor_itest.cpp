// What the application learns of a Wayland compositor that takes the connection and never
// answers.

#include "desktop/wayland_compositor.h"
#include "fixtures/child_output.h"
#include "fixtures/temp_dir.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace tessaline::platform::linux_desktop {
namespace {

using namespace std::chrono_literals;

// The query gives a silent compositor two seconds; this leaves a loaded machine ample room over
// that, and a query that waits for the answer unbounded fails here rather than at the run's
// time limit.
constexpr auto kQueryBound = 20s;

// Asks the compositor at WAYLAND_DISPLAY in a child process, which is killed should it not
// return within kQueryBound: what it learned, as "reached layer_shell_version kwin", or why
// there is nothing.
std::string ask_in_a_child() {
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) {
        return "no pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const auto facts = ask_wayland_compositor();
        const std::string line =
            fmt::format("{} {} {}\n", facts.reached, facts.layer_shell_version, facts.kwin);
        (void)!::write(output[1], line.data(), line.size());
        ::_exit(0);
    }
    ::close(output[1]);
    if (child < 0) {
        ::close(output[0]);
        return "no child";
    }
    testing::OutputLines lines(output[0]);
    auto line = lines.next(std::chrono::steady_clock::now() + kQueryBound);
    ::close(output[0]);
    ::kill(child, SIGKILL); // one that never returns
    ::waitpid(child, nullptr, 0);
    if (!line) {
        return fmt::format("the query did not return within {} s ({})", kQueryBound.count(),
                           line.error());
    }
    return *line;
}

TEST(WaylandCompositor, OneThatNeverAnswersCountsAsUnreachableWithinItsPatience) {
    testing::TempDir folder;
    const std::string path = (folder.path() / "wayland-silent").string();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    // The connection is taken (the kernel queues it) and nothing is ever read or written.
    ::setenv("WAYLAND_DISPLAY", path.c_str(), 1);
    const std::string facts = ask_in_a_child();
    ::unsetenv("WAYLAND_DISPLAY");
    ::close(listener);
    EXPECT_EQ(facts, "false 0 false");
}

} // namespace
} // namespace tessaline::platform::linux_desktop
