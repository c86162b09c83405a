// What the application learns of a Wayland compositor that takes the connection and never
// answers.

#include "desktop/wayland_compositor.h"
#include "fixtures/temp_dir.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace tessaline::platform::linux_desktop {
namespace {

TEST(WaylandCompositor, OneThatNeverAnswersCountsAsUnreachable) {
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
    const auto facts = ask_wayland_compositor();
    ::unsetenv("WAYLAND_DISPLAY");
    ::close(listener);
    EXPECT_FALSE(facts.reached);
    EXPECT_EQ(facts.layer_shell_version, 0U);
}

} // namespace
} // namespace tessaline::platform::linux_desktop
