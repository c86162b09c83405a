/*
 * Exercises how a Claude sign-in gets renewed, from the back-off table up to the call that returns
 * credentials. Time is passed in as plain instants or comes from a fake clock, so hour-long waits
 * are checked without sleeping. The last test joins the parts through one context that points at
 * the attempt table, the child process registry and the clock, and counts CLI searches to show how
 * far each call went.
 */
#include "providers/claude/renewal.h"

#include "fixtures/fake_clock.h"
#include "fixtures/temp_dir.h"
#include "providers/claude_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tessaline {
namespace {

using namespace std::chrono_literals;
using Decision = RenewalAttempts::Decision;
using testing::credential_document;
using testing::FakeClock;
using testing::kNowMs;
using testing::TempDir;
using testing::write_file_with_mode;

TEST(RenewalAttempts, BackOffGrowsPerFolderUntilASuccessForgetsIt) {
    RenewalAttempts attempts;
    const Clock::Instant t0{std::chrono::hours(10)};
    const std::filesystem::path folder = "/home/u/.claude";
    // Each step: seconds since the previous started attempt, and what is decided then.
    struct Step {
        int after_seconds;
        Decision expected;
    };
    // The required gaps run 60, 120, 300, 900 and 3600 s, and the last one repeats. Each pair
    // probes one second below a limit and then the limit itself.
    const std::vector<Step> steps{
        {0, Decision::start},    {59, Decision::wait},    {60, Decision::start},
        {119, Decision::wait},   {120, Decision::start},  {299, Decision::wait},
        {300, Decision::start},  {899, Decision::wait},   {900, Decision::start},
        {3599, Decision::wait},  {3600, Decision::start}, {3599, Decision::wait},
        {3600, Decision::start},
    };
    Clock::Instant last_start = t0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto now = last_start + std::chrono::seconds(steps[i].after_seconds);
        EXPECT_EQ(attempts.begin_attempt(folder, now), steps[i].expected) << "step " << i;
        // A refused attempt must not move the reference point: 59 s and 60 s are both measured
        // from the same start.
        if (steps[i].expected == Decision::start) {
            last_start = now;
        }
    }
    // Fractions of a second do not count: 59.999 s is not a minute.
    EXPECT_EQ(attempts.begin_attempt("/other", t0), Decision::start);
    EXPECT_EQ(attempts.begin_attempt("/other", t0 + 59'999ms), Decision::wait);
    // The same folder written differently shares the entry; a success forgets it.
    EXPECT_EQ(attempts.begin_attempt("/home/u/./.claude/", last_start + 1s), Decision::wait);
    forget_renewal_attempt(attempts, "/home/u/.claude/");
    EXPECT_EQ(attempts.begin_attempt(folder, last_start + 1s), Decision::start);
    // This is 60 s after the start just above, so the back-off is at its first step again; without
    // the forgetting, 3600 s would be needed.
    EXPECT_EQ(attempts.begin_attempt(folder, last_start + 61s), Decision::start);
}

TEST(ChildProcessGroups, ABrokenRegistryRefusesEveryLaterRenewal) {
    ChildProcessGroups groups;
    // The exception does not leave start(): the caller gets the fixed unavailable message, not the
    // thrown text.
    auto failed = groups.start([]() -> std::expected<PtyProcess, std::string> {
        throw std::runtime_error("spawn failed half-way");
    });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), kClaudeRenewalUnavailable);

    TempDir dir;
    // The program itself is harmless; the refusal comes from the registry that failed above, and
    // no group is left in it.
    auto refused = spawn_claude_renewal("/bin/true", dir.path(), dir.path(), {}, groups);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), kClaudeRenewalUnavailable);
    EXPECT_EQ(groups.size(), 0U);
}

TEST(ObtainClaudeCredentials, AValidOrOtherwiseRefusedSignInNeverLooksForTheCli) {
    TempDir dir;
    FakeClock clock(kNowMs);
    RenewalAttempts attempts;
    ChildProcessGroups groups;
    int searches = 0;
    // The context holds plain pointers to the locals above, so they have to outlive it.
    ClaudeRenewalContext context{
        .credentials = {[](std::string_view,
                           SteadyInstant) -> std::expected<std::string, std::string> {
                            return std::unexpected(std::string("no item"));
                        },
                        &clock},
        .find_cli = [&](SteadyInstant) -> CliSearch {
            ++searches;
            return std::nullopt;
        },
        .clock = &clock,
        .attempts = &attempts,
        .groups = &groups,
        .environment = {},
        .timing = {},
    };
    const auto file = dir.path() / ".credentials.json";

    write_file_with_mode(file, credential_document(kNowMs + 1), 0600);
    EXPECT_TRUE(obtain_claude_credentials(dir.path(), false, context));
    // The same unexpired document now fails because of its mode, and a renewal could not cure
    // that, so the search count stays at 0.
    write_file_with_mode(file, credential_document(kNowMs + 1), 0644);
    EXPECT_FALSE(obtain_claude_credentials(dir.path(), false, context));
    EXPECT_EQ(searches, 0);

    // Expired, and no CLI: the install hint, and no attempt is recorded.
    write_file_with_mode(file, credential_document(kNowMs), 0600);
    auto expired = obtain_claude_credentials(dir.path(), false, context);
    ASSERT_FALSE(expired);
    EXPECT_EQ(expired.error(),
              "Install the official native Claude Code CLI to renew usage access automatically.");
    EXPECT_EQ(searches, 1);
    // A recorded attempt would give wait here, as the clock has not moved.
    EXPECT_EQ(attempts.begin_attempt(dir.path(), clock.now_instant()), Decision::start);
}

} // namespace
} // namespace tessaline
