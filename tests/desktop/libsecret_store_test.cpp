#include "desktop/libsecret_store.h"

#include <glib.h>

#include <gtest/gtest.h>

namespace tessaline {
namespace {

using platform::SecretPrompt;
using platform::SecretStatus;

// The thread that runs the main loop owns GLib's default context; the store must fail there at
// once rather than block the windows on the bus or on a prompt.
TEST(LibsecretStore, RefusesToRunOnTheMainLoopThread) {
    ASSERT_TRUE(g_main_context_acquire(g_main_context_default()));
    platform::linux_desktop::LibsecretStore store("app.tessaline.test");
    EXPECT_EQ(store.read("codex", SecretPrompt::never).status, SecretStatus::unavailable);
    EXPECT_EQ(store.save("codex", "data"), SecretStatus::unavailable);
    EXPECT_EQ(store.remove("codex"), SecretStatus::unavailable);
    g_main_context_release(g_main_context_default());
}

} // namespace
} // namespace tessaline
