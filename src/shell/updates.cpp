/*
 * Runs one update check at a time and brings its outcome to the user. The periodic loop and menu
 * clicks meet in check_for_updates, where check_running_ admits a single caller and
 * manual_requested_ passes a click on to a check already running. A found update is offered in a
 * dialog either way, then installed and started if accepted. The threads are detached, so the
 * UpdateChecks object must outlive them.
 */
#include "shell/updates.h"

#include "shell/native_strings.h"

#include <thread>

namespace tessaline::shell {

using platform::MessageKind;

UpdateChecks::UpdateChecks(SelfUpdater& updater, platform::MessageDialogs& dialogs,
                           std::string app_version, std::function<void(std::string_view)> report)
    : updater_(updater), dialogs_(dialogs), app_version_(std::move(app_version)),
      report_(std::move(report)) {}

bool UpdateChecks::check_for_updates(bool manual) {
    // Testing and setting in one step lets only one of two simultaneous callers through. The flag
    // stays set while dialogs are open and the download runs.
    if (check_running_.exchange(true)) {
        return false;
    }
    const auto answer = updater_.check();
    // Read after the answer: a click while the check waited makes it report.
    const bool report_in_dialog = manual || manual_requested_.load();
    if (!answer) {
        if (report_in_dialog) {
            const NativeStrings& strings = native_strings();
            dialogs_.show_message(
                MessageKind::Error, std::string(strings.check_failed_title),
                fill_template(strings.check_failed_message, {{"error", answer.error()}}));
        } else {
            report_(std::string(kAutomaticCheckFailedPrefix) + answer.error());
        }
    } else if (!*answer) {
        if (report_in_dialog) {
            const NativeStrings& strings = native_strings();
            dialogs_.show_message(
                MessageKind::Information, std::string(strings.up_to_date_title),
                fill_template(strings.up_to_date_message, {{"version", app_version_}}));
        }
    } else {
        const AvailableUpdate& update = **answer;
        const NativeStrings& strings = native_strings();
        const std::string message = fill_template(
            strings.update_available_message, {{"new", update.version}, {"current", app_version_}});
        if (dialogs_.ask(MessageKind::Information, std::string(strings.update_available_title),
                         message, std::string(strings.install_button),
                         std::string(strings.later_button))) {
            if (auto installed = updater_.download_and_install(update); installed) {
                updater_.restart();
                // Still here: the new executable could not be started. It is installed, so the
                // next launch runs it.
                report_("The updated Tessaline could not be started; it runs at the next launch.");
            } else {
                const NativeStrings& now = native_strings();
                dialogs_.show_message(
                    MessageKind::Error, std::string(now.update_failed_title),
                    fill_template(now.update_failed_message, {{"error", installed.error()}}));
            }
        }
    }
    // Cleared so that a click served here does not make a later automatic check open dialogs.
    manual_requested_.exchange(false);
    check_running_.exchange(false);
    // Only check() counts: after a postponed or failed installation the loop still waits the full
    // spacing.
    return answer.has_value();
}

void UpdateChecks::check_for_updates_manually() {
    // Set before the thread starts: if a check is running, the new thread's call returns at once
    // and only this flag carries the click.
    manual_requested_.exchange(true);
    std::thread([this] { (void)check_for_updates(true); }).detach();
}

void UpdateChecks::run_update_loop(
    const std::function<std::chrono::system_clock::time_point()>& now,
    const std::function<void(std::chrono::seconds)>& sleep) {
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    std::optional<std::chrono::system_clock::time_point> last_success;
    sleep(kFirstUpdateCheckDelay);
    for (;;) {
        const auto at = now();
        // Without the second test, a clock set back would give a negative difference and hold
        // checks off until it caught up. The cast drops fractions: 86,399.9 s counts as 86,399 and
        // is not yet due.
        const bool due = !last_success || at < *last_success ||
                         duration_cast<seconds>(at - *last_success) >= kUpdateCheckSpacing;
        if (due && check_for_updates(false)) {
            // Read again because the check may have waited long on a dialog. After a false result
            // the old value stays, so the next look, 900 s later, tries again.
            last_success = now();
        }
        sleep(kUpdateLoopInterval);
    }
}

void start_update_thread(UpdateChecks& checks) {
    std::thread([&checks] {
        checks.run_update_loop([] { return std::chrono::system_clock::now(); },
                               [](std::chrono::seconds duration) {
                                   // sleep_for resumes after a signal for the time left.
                                   std::this_thread::sleep_for(duration);
                               });
    }).detach();
}

} // namespace tessaline::shell
