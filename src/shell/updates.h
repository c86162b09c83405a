#pragma once

// Keeping the application current: when a check runs (a periodic thread, and the status-item
// menu's "Check for updates…"), what it asks of the self-updater and which dialogs it shows.
// Only a build with a configured self-updater has any of this.

#include "platform/message_dialogs.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline::shell {

inline constexpr std::chrono::seconds kFirstUpdateCheckDelay{30};
inline constexpr std::chrono::seconds kUpdateLoopInterval{900};
inline constexpr std::chrono::seconds kUpdateCheckSpacing{86'400};
inline constexpr std::string_view kAutomaticCheckFailedPrefix = "Automatic update check failed: ";

// An update the self-updater found; the dialogs show only its version.
struct AvailableUpdate {
    std::string version;
    std::string url;
    std::uint64_t size = 0;
    std::string sha256; // lower-case hex of the new executable

    bool operator==(const AvailableUpdate&) const = default;
};

// The self-updater as the checks use it.
class SelfUpdater {
public:
    virtual ~SelfUpdater() = default;
    // An update newer than the running version, none, or why the check failed.
    virtual std::expected<std::optional<AvailableUpdate>, std::string> check() = 0;
    // Downloads, verifies and installs `update` in place of the running executable.
    virtual std::expected<void, std::string>
    download_and_install(const AvailableUpdate& update) = 0;
    // Starts the installed executable in place of this process; returns only when it could not.
    virtual void restart() = 0;
};

class UpdateChecks {
public:
    // `report` writes one line to standard error (without its line feed).
    UpdateChecks(SelfUpdater& updater, platform::MessageDialogs& dialogs, std::string app_version,
                 std::function<void(std::string_view)> report);

    // One check; `manual` for a check started from the menu. False when the self-updater's
    // check failed or another check was running, true otherwise (also when the user postponed
    // the update or its installation failed).
    bool check_for_updates(bool manual);

    // The menu's "update" entry: a running check will report in dialogs, and a check of its own
    // starts on a new thread.
    void check_for_updates_manually();

    // The periodic thread's body: a first check 30 s after start, then a look every 900 s that
    // checks when none succeeded yet, the clock went back, or a day has passed since the last
    // success. `now` reads the wall clock; `sleep` waits (tests stop the loop by throwing from it).
    void run_update_loop(const std::function<std::chrono::system_clock::time_point()>& now,
                         const std::function<void(std::chrono::seconds)>& sleep);

private:
    SelfUpdater& updater_;
    platform::MessageDialogs& dialogs_;
    std::string app_version_;
    std::function<void(std::string_view)> report_;
    std::atomic<bool> check_running_{false};
    std::atomic<bool> manual_requested_{false};
};

// Starts the periodic thread, detached, for the rest of the process.
void start_update_thread(UpdateChecks& checks);

} // namespace tessaline::shell
