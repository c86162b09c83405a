// The notification commands through the driver, against a notification server of the test's own
// (tests/e2e/fake_notification_server.py) on a private session bus that starts no services, or
// against no server at all.

#include "fixtures/dispatch_driver.h"
#include "fixtures/temp_dir.h"
#include "support/json.h"
#include "support/process.h"

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace tessaline {
namespace {

using testing::DispatchDriver;
using testing::read_file;
using testing::rejection;
using testing::request;
using testing::resolution;
using testing::TempDir;

// Starts the server (when a mode is given) and waits until it owns its name, then runs the driver.
constexpr std::string_view kSessionScript = R"(
if [ -n "$1" ]; then
  /usr/bin/python3 "$FAKE_SERVER" "$1" "$FAKE_RECORD" > "$FAKE_READY" &
  tries=0
  until grep -q ready "$FAKE_READY" 2>/dev/null; do
    tries=$((tries + 1)); [ "$tries" -gt 1200 ] && exit 1; sleep 0.05
  done
fi
exec "$DRIVER"
)";

// Gives each test a temporary folder that holds the driver's home, the bus's socket, the server's
// ready mark and its record. A test's driver is a local of the test body, so it is gone before the
// folder is removed.
class DriverNotifications : public ::testing::Test {
protected:
    // The driver on a bus of its own, with the fake server in `mode` ("" for none).
    DispatchDriver start_driver(std::string_view mode) {
        auto env = testing::driver_environment(dir_.path() / "home");
        // The session script reads the FAKE_ variables and DRIVER from its environment; only the
        // mode reaches it as an argument.
        env_set(env, "FAKE_SERVER", TESSALINE_SOURCE_DIR "/tests/e2e/fake_notification_server.py");
        env_set(env, "FAKE_RECORD", record().string());
        env_set(env, "FAKE_READY", (dir_.path() / "ready").string());
        env_set(env, "DRIVER", TESSALINE_DISPATCH_BIN);
        // The bus's socket goes into the test's folder.
        env_set(env, "TMPDIR", dir_.path().string());
        // The "sh" after the script fills $0, so the mode lands in $1, and an empty mode skips the
        // server. The server's output goes to the ready file, which keeps it out of the driver's
        // answers. The script looks for the mark up to 1200 times, 0.05 s apart, so it gives up
        // after about a minute. The exec then puts the driver in the shell's place, on the same
        // input and output.
        return DispatchDriver(
            std::move(env), "/usr/bin/dbus-run-session",
            {"--config-file=" TESSALINE_SOURCE_DIR "/tests/fixtures/bare_session_bus.conf",
             "--dbus-daemon=" TESSALINE_SOURCE_DIR "/tests/fixtures/session_bus_daemon", "--",
             "/bin/sh", "-c", std::string(kSessionScript), "sh", std::string(mode)});
    }
    std::filesystem::path record() const { return dir_.path() / "record.jsonl"; }

    TempDir dir_;
};

// The label's angle brackets are there to be escaped: <5h> must reach the server as &lt;5h&gt;.
constexpr std::string_view kNotices =
    R"({"notices":[{"id":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",)"
    R"("providerId":"codex","metricLabel":"<5h>","kind":"low"}]})";

TEST_F(DriverNotifications, PostsToAServerThatAnswersEscapedForItsMarkupAndReplacesById) {
    auto driver = start_driver("record");
    driver.send(request(1, "notification_permission", "{}"));
    EXPECT_EQ(driver.read_line(), resolution(1, R"("authorized")"));
    driver.send(request(2, "queue_usage_notification", kNotices));
    EXPECT_EQ(driver.read_line(), resolution(2, "null"));
    // The same notice with the same id again: it must take the place of the first one, not stand
    // beside it.
    driver.send(request(3, "queue_usage_notification", kNotices));
    EXPECT_EQ(driver.read_line(), resolution(3, "null"));
    EXPECT_EQ(driver.finish().second, 0);
    // The whole record is compared, so asking for the permission must post nothing. The first call
    // replaces 0, which means a new notification; the second replaces 1, the first one's number.
    EXPECT_EQ(read_file(record()),
              R"({"app": "Tessaline", "replaces": 0, "summary": "Tessaline usage", )"
              R"("body": "Codex · &lt;5h&gt;: under 10% allowance left."})"
              "\n"
              R"({"app": "Tessaline", "replaces": 1, "summary": "Tessaline usage", )"
              R"("body": "Codex · &lt;5h&gt;: under 10% allowance left."})"
              "\n");
}

TEST_F(DriverNotifications, AnswersWithoutAServerAndForAServerThatRefuses) {
    {
        // The inner block ends this driver before the next one starts in the same folder. Without
        // a server no ready file is written, so the second script cannot take an old mark for its
        // own server's.
        auto driver = start_driver("");
        driver.send(request(1, "notification_permission", "{}"));
        EXPECT_EQ(driver.read_line(), resolution(1, R"("unavailable")"));
        driver.send(request(2, "request_notification_permission", "{}"));
        EXPECT_EQ(driver.read_line(), resolution(2, R"("unavailable")"));
        driver.send(request(3, "queue_usage_notification", kNotices));
        EXPECT_EQ(
            driver.read_line(),
            rejection(3,
                      "Notifications are not allowed. Check your desktop's notification settings "
                      "before trying again."));
        driver.send(request(4, "open_notification_settings", "{}"));
        EXPECT_EQ(driver.read_line(),
                  rejection(4, "Your desktop's notification settings could not be opened."));
        EXPECT_EQ(driver.finish().second, 0);
    }
    auto driver = start_driver("error");
    // Here a server is there but refuses the call, so the message differs from the one given when
    // no server answers.
    driver.send(request(1, "queue_usage_notification", kNotices));
    EXPECT_EQ(driver.read_line(),
              rejection(1, "Your desktop did not accept the usage notification."));
    EXPECT_EQ(driver.finish().second, 0);
}

} // namespace
} // namespace tessaline
