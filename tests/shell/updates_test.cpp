/*
 * Runs UpdateChecks against a scripted updater and a dialog recorder, so nothing is downloaded,
 * installed or restarted. A test sets the updater's answer, starts a check, then compares the
 * return value with the dialogs, error lines and counters the fakes gathered. Those records belong
 * to the fixture and pile up over several checks, so a test clears them before it looks at the
 * next one. The loop test also supplies its own clock and sleep, and leaves the loop by an
 * exception.
 */
#include "shell/updates.h"

#include "shell/native_strings.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tessaline::shell {
namespace {

using namespace std::chrono_literals;
using platform::MessageKind;

class FakeUpdater final : public SelfUpdater {
public:
    // Holds three outcomes: an error text for a failed check, an empty optional for no update (the
    // default), or the update that was found.
    std::expected<std::optional<AvailableUpdate>, std::string> answer =
        std::optional<AvailableUpdate>();
    std::expected<void, std::string> install = {};
    int checks = 0;
    int installs = 0;
    int restarts = 0;
    // Runs inside check(), before it answers.
    std::function<void()> during_check;

    std::expected<std::optional<AvailableUpdate>, std::string> check() override {
        // Counted before the hook, so a check whose hook throws is counted too.
        ++checks;
        // The hook runs before the answer is copied out, so it can still choose the result of the
        // check that is under way; the loop test relies on this.
        if (during_check) {
            during_check();
        }
        return answer;
    }
    std::expected<void, std::string> download_and_install(const AvailableUpdate&) override {
        ++installs;
        return install;
    }
    // Only counts and returns, so a test carries on after the restart and can check that it was
    // asked for.
    void restart() override { ++restarts; }
};

struct Shown {
    MessageKind kind;
    std::string title;
    std::string message;
    // Lets a whole list of dialogs be compared at once, including their number and order.
    bool operator==(const Shown&) const = default;
};

class FakeDialogs final : public platform::MessageDialogs {
public:
    std::vector<Shown> shown;
    // The reply to every question: false stands for the cancel button, true for the confirm
    // button.
    bool confirm = false;
    void show_message(MessageKind kind, const std::string& title,
                      const std::string& message) override {
        shown.push_back({kind, title, message});
    }
    bool ask(MessageKind kind, const std::string& title, const std::string& message,
             const std::string& confirm_label, const std::string& cancel_label) override {
        // The button labels are folded into the message as "text [confirm|cancel]", so a question
        // and a plain message share one record type and the labels are compared too.
        shown.push_back({kind, title, message + " [" + confirm_label + "|" + cancel_label + "]"});
        return confirm;
    }
};

class UpdateChecksTest : public ::testing::Test {
protected:
    FakeUpdater updater;
    FakeDialogs dialogs;
    std::vector<std::string> stderr_lines;
    // Declared last because members are built in order and destroyed in reverse: the fakes and the
    // line list exist before the checks that refer to them, and outlive them. The version given
    // here is the one the expected texts name.
    UpdateChecks checks{updater, dialogs, "0.1.5",
                        [this](std::string_view line) { stderr_lines.emplace_back(line); }};
};

const Shown kUpToDate{
    MessageKind::Information, "Tessaline is up to date",
    fill_template(native_strings_of(Language::En).up_to_date_message, {{"version", "0.1.5"}})};

// The return value tells whether the check itself worked, not whether an update was found: false
// belongs to the two failure rows alone. A manual check reports its outcome in a dialog, while an
// automatic one stays silent without an update and sends a failure to the error lines.
TEST_F(UpdateChecksTest, WhatEachOutcomeShowsForManualAndAutomaticChecks) {
    struct Case {
        std::string label;
        std::expected<std::optional<AvailableUpdate>, std::string> answer;
        bool manual;
        bool result;
        std::vector<Shown> shown;
        std::vector<std::string> stderr_lines;
    };
    const AvailableUpdate update{"0.1.6", "https://example.invalid/t", 1, "00"};
    const std::string available =
        "Tessaline 0.1.6 is available. You have version 0.1.5.\n\nDownload and install it now? "
        "Tessaline restarts to finish the update. [Install and restart|Later]";
    const std::vector<Case> cases = {
        {"no update, automatic", std::optional<AvailableUpdate>(), false, true, {}, {}},
        {"no update, manual", std::optional<AvailableUpdate>(), true, true, {kUpToDate}, {}},
        {"failure, automatic",
         std::unexpected(std::string("offline")),
         false,
         false,
         {},
         {"Automatic update check failed: offline"}},
        {"failure, manual",
         std::unexpected(std::string("offline")),
         true,
         false,
         {{MessageKind::Error, "Update check failed",
           "Tessaline could not check for updates. offline"}},
         {}},
        {"update, automatic, later",
         update,
         false,
         true,
         {{MessageKind::Information, "Update available", available}},
         {}},
    };
    // The rows share one fixture, so the records are emptied first; otherwise a row would also see
    // the dialogs of the rows before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        dialogs.shown.clear();
        stderr_lines.clear();
        updater.answer = c.answer;
        EXPECT_EQ(checks.check_for_updates(c.manual), c.result);
        EXPECT_EQ(dialogs.shown, c.shown);
        EXPECT_EQ(stderr_lines, c.stderr_lines);
    }
    // The reply stayed "Later" throughout, so the offered update must not have been fetched.
    EXPECT_EQ(updater.installs, 0);
}

TEST_F(UpdateChecksTest, InstallRestartsAndAFailedInstallIsShownButCountsAsACheck) {
    updater.answer = AvailableUpdate{"0.2.0", "https://example.invalid/t", 1, "00"};
    dialogs.confirm = true;
    EXPECT_TRUE(checks.check_for_updates(false));
    EXPECT_EQ(updater.installs, 1);
    EXPECT_EQ(updater.restarts, 1);

    // Second round: the question is confirmed again but the install fails. The restart count
    // staying at 1 shows that a failed install does not restart the program.
    updater.install = std::unexpected(std::string("The download was cut short."));
    dialogs.shown.clear();
    EXPECT_TRUE(checks.check_for_updates(false));
    EXPECT_EQ(updater.restarts, 1);
    // The question comes first and the error second. The size is asserted so that the index below
    // cannot run past the end.
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1],
              (Shown{MessageKind::Error, "Update failed",
                     "The update could not be installed. The download was cut short."}));
}

TEST_F(UpdateChecksTest, AClickDuringAnAutomaticCheckMakesItReportAndStartsNoSecondCheck) {
    // Starts as true, so reading false later proves that the hook ran and the nested check was
    // turned away.
    std::atomic<bool> second_answer{true};
    updater.during_check = [&] {
        // The user clicks while the self-updater is busy: the click's own check finds this one
        // running and returns at once.
        checks.check_for_updates_manually();
        // Holds the outer check open for 50 ms, so that whatever the click started meets it still
        // running.
        std::this_thread::sleep_for(50ms);
        second_answer = checks.check_for_updates(true);
    };
    EXPECT_TRUE(checks.check_for_updates(false));
    EXPECT_FALSE(second_answer.load());
    EXPECT_EQ(dialogs.shown, std::vector<Shown>{kUpToDate});
    // The flag was cleared: the next automatic check is silent again.
    updater.during_check = {};
    dialogs.shown.clear();
    EXPECT_TRUE(checks.check_for_updates(false));
    EXPECT_TRUE(dialogs.shown.empty());
    // The two are the outer check and the silent one after it; neither the click nor the nested
    // call reached the updater.
    EXPECT_EQ(updater.checks, 2);
}

// Stops the loop.
struct StopLoop {};

TEST_F(UpdateChecksTest, LoopChecksAfter30sThenDailyRetriesFailuresAndFollowsAClockSetBack) {
    using Clock = std::chrono::system_clock;
    const Clock::time_point start(std::chrono::seconds(1'750'000'000));
    // Moves only when the loop sleeps, so days pass without real waiting.
    Clock::time_point clock = start;
    std::vector<std::chrono::seconds> sleeps;
    std::vector<Clock::time_point> checked_at;
    bool set_back = false;
    updater.during_check = [&] {
        checked_at.push_back(clock);
        const std::size_t n = checked_at.size();
        // The time is recorded before the throw, so the fifth check still appears in the list. The
        // exception is the test's only way out of the loop.
        if (n == 5) {
            throw StopLoop{};
        }
        // Checks 2 and 3 fail; the others find nothing.
        updater.answer = n == 2 || n == 3
                             ? std::expected<std::optional<AvailableUpdate>, std::string>(
                                   std::unexpected(std::string("offline")))
                             : std::optional<AvailableUpdate>();
        set_back = n == 4;
    };
    auto sleep = [&](std::chrono::seconds duration) {
        sleeps.push_back(duration);
        clock += duration;
        // Applied once, in the sleep after check 4: the clock gains 900 s and loses 604,800 s.
        // Check 4 ran at start + 88,230 s, so check 5 falls at start - 515,670 s, before the test
        // began.
        if (set_back) {
            clock -= std::chrono::hours(24 * 7);
            set_back = false;
        }
    };
    EXPECT_THROW(checks.run_update_loop([&] { return clock; }, sleep), StopLoop);

    ASSERT_EQ(checked_at.size(), 5u);
    EXPECT_EQ(sleeps.front(), 30s);
    EXPECT_TRUE(std::all_of(sleeps.begin() + 1, sleeps.end(), [](auto s) { return s == 900s; }));
    const auto first = start + 30s;
    EXPECT_EQ(checked_at[0], first);
    // The first wake-up at least a day after that success: 96 x 900 s = 86,400 s.
    EXPECT_EQ(checked_at[1], first + 96 * 900s);
    // Failures are tried again at the next wake-up.
    EXPECT_EQ(checked_at[2], checked_at[1] + 900s);
    EXPECT_EQ(checked_at[3], checked_at[2] + 900s);
    // The clock went back a week after that success: checked at the very next wake-up.
    EXPECT_EQ(checked_at[4], checked_at[3] + 900s - std::chrono::hours(24 * 7));
    // One line for each of the failed checks 2 and 3; the others leave none.
    EXPECT_EQ(stderr_lines, (std::vector<std::string>{"Automatic update check failed: offline",
                                                      "Automatic update check failed: offline"}));
}

} // namespace
} // namespace tessaline::shell
