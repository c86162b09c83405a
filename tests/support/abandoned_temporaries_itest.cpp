#include "support/abandoned_temporaries.h"

#include "fixtures/adopted_children.h"
#include "fixtures/hung_file.h"
#include "fixtures/live_processes.h"
#include "fixtures/temp_dir.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace tessaline {
namespace {

namespace fs = std::filesystem;

TEST(TemporaryNameOwner, TheOwnerIsReadOnlyFromNamesOfTheRightForm) {
    const TemporaryNames numbered{.prefix = "t-"};
    const TemporaryNames plain{.prefix = "t.tmp-", .numbered = false};
    struct Case {
        const char* name;
        const TemporaryNames& names;
        std::optional<TemporaryOwner> owner;
    };
    const Case cases[] = {
        {"t-4711.918273-1734400000000000000-0", numbered, TemporaryOwner{4711, 918273}},
        {"t-4711.0-1", numbered, TemporaryOwner{4711, 0}},
        {"t-4711-1734400000000000000", numbered, TemporaryOwner{4711, std::nullopt}},
        {"t-4711-1734400000000000000-0", numbered, TemporaryOwner{4711, std::nullopt}},
        {"t-4711-1-2-3", numbered, TemporaryOwner{4711, std::nullopt}},
        {"t-4711", numbered, std::nullopt},
        {"t-4711.918273", numbered, std::nullopt},
        {"t-4711-", numbered, std::nullopt},
        {"t-4711-1-", numbered, std::nullopt},
        {"t-4711--1", numbered, std::nullopt},
        {"t-4711-1a", numbered, std::nullopt},
        {"t-04711-1", numbered, std::nullopt},
        {"t-0-1", numbered, std::nullopt},
        {"t-0.5-1", numbered, std::nullopt},
        {"t--1", numbered, std::nullopt},
        {"t-.5-1", numbered, std::nullopt},
        {"t-4711.-1", numbered, std::nullopt},
        {"t-4711.05-1", numbered, std::nullopt},
        {"t-4711.5.5-1", numbered, std::nullopt},
        {"t-4711.5x-1", numbered, std::nullopt},
        {"t-4711.+5-1", numbered, std::nullopt},
        {"t-4711.99999999999999999999-1", numbered, std::nullopt},
        {"t-99999999999999999999-1", numbered, std::nullopt},
        {"u-4711-1", numbered, std::nullopt},
        {"t.tmp-4711.918273", plain, TemporaryOwner{4711, 918273}},
        {"t.tmp-4711", plain, TemporaryOwner{4711, std::nullopt}},
        {"t.tmp-4711.918273-1", plain, std::nullopt},
        {"t.tmp-4711-1", plain, std::nullopt},
        {"t.tmp-4711x", plain, std::nullopt},
        {"t.tmp-4711.", plain, std::nullopt},
        {"t.tmp-", plain, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(temporary_name_owner(c.name, c.names), c.owner) << c.name;
    }
    const std::string made = new_temporary_name("t-");
    const TemporaryOwner us{::getpid(), testing::start_time_of(::getpid())};
    ASSERT_TRUE(us.start_time);
    EXPECT_EQ(temporary_name_owner(made, numbered), us) << made;
    EXPECT_EQ(this_process_owner(), us);
    EXPECT_NE(new_temporary_name("t-"), made);
}

// A process is its id and its start time: a process that got the id later is not the owner,
// whatever it runs, and one that runs another program (another of ours) still is. A name without
// a start time (made before it was added) has an owner for as long as its id is in use.
TEST(TemporaryOwnerHasEnded, TheIdAndTheStartTimeTellTheOwner) {
    testing::TempDir dir;
    // The command name is the last field that may hold spaces and parentheses.
    const auto odd_name = dir / "a) 9 9 (b";
    fs::create_symlink("/bin/cat", odd_name);
    const testing::OtherProgram other;
    const testing::OtherProgram oddly_named(odd_name);
    ASSERT_TRUE(other.ready() && oddly_named.ready()) << "cat did not start";
    const testing::RunningCopy copy;
    ASSERT_GT(copy.pid(), 0);
    const pid_t ended = testing::ended_process_id();
    const auto started = [](pid_t pid) {
        const auto time = testing::start_time_of(pid);
        EXPECT_TRUE(time) << "no start time for " << pid;
        return time.value_or(0);
    };
    struct Case {
        const char* name;
        TemporaryOwner owner;
        bool ended;
    };
    const Case cases[] = {
        {"this process", {::getpid(), started(::getpid())}, false},
        {"this process, named without a start time", {::getpid(), std::nullopt}, false},
        {"another program, as another of ours", {other.pid(), started(other.pid())}, false},
        {"a program named with spaces and parentheses",
         {oddly_named.pid(), started(oddly_named.pid())},
         false},
        {"a running copy of this program", {copy.pid(), started(copy.pid())}, false},
        {"the id reused by another program", {other.pid(), started(other.pid()) + 1}, true},
        {"the id reused by a program named with spaces and parentheses",
         {oddly_named.pid(), started(oddly_named.pid()) - 1},
         true},
        {"the id reused by a copy of this program", {copy.pid(), started(copy.pid()) + 1}, true},
        {"a running process, named without a start time", {other.pid(), std::nullopt}, false},
        {"an ended process", {ended, 1}, true},
        {"an ended process, named without a start time", {ended, std::nullopt}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(temporary_owner_has_ended(c.owner), c.ended) << c.name;
    }
}

// The clock ticks since boot that the kernel counts a process's start in (the unit of the start
// times in names): now.
std::uint64_t ticks_since_boot() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    const auto per_second = static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK));
    return static_cast<std::uint64_t>(now.tv_sec) * per_second +
           static_cast<std::uint64_t>(now.tv_nsec) * per_second / 1'000'000'000u;
}

// The start times the rule accepts for process `pid` among `from` to `to`: the owner
// {pid, time} has not ended for those alone.
std::vector<std::uint64_t> accepted_start_times(pid_t pid, std::uint64_t from, std::uint64_t to) {
    std::vector<std::uint64_t> accepted;
    for (std::uint64_t time = from; time <= to; ++time) {
        if (!temporary_owner_has_ended(TemporaryOwner{pid, time})) {
            accepted.push_back(time);
        }
    }
    return accepted;
}

// The start time the rule reads is when the process started, by the boot clock, not a field
// that reads alike for every process: a copy started between two readings of the clock is
// accepted with one start time between them, and one started later with a later one.
TEST(TemporaryOwnerHasEnded, TheStartTimeIsWhenTheProcessStarted) {
    const auto before_first = ticks_since_boot();
    const testing::RunningCopy first;
    const auto after_first = ticks_since_boot();
    ASSERT_GT(first.pid(), 0);
    // The next start falls on a later tick.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (ticks_since_boot() <= after_first && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(ticks_since_boot(), after_first) << "the boot clock did not move in a minute";
    const auto before_second = ticks_since_boot();
    const testing::RunningCopy second;
    const auto after_second = ticks_since_boot();
    ASSERT_GT(second.pid(), 0);

    const auto first_times = accepted_start_times(first.pid(), before_first, after_first);
    const auto second_times = accepted_start_times(second.pid(), before_second, after_second);
    ASSERT_EQ(first_times.size(), 1u) << "start times between " << before_first << " and "
                                      << after_first << " accepted for the first copy";
    ASSERT_EQ(second_times.size(), 1u) << "start times between " << before_second << " and "
                                       << after_second << " accepted for the second copy";
    EXPECT_LT(first_times[0], second_times[0]);
    // This process started before both, and its names carry that time.
    const auto ours =
        temporary_name_owner(new_temporary_name("t-"), TemporaryNames{.prefix = "t-"});
    ASSERT_TRUE(ours && ours->start_time);
    EXPECT_LE(*ours->start_time, first_times[0]);
}

// Run as another user, the rule still tells a running process (of a user it may not signal)
// from one that got its id later. Root runs the check in a child that becomes "nobody", with
// this process as the other user's; anyone else checks the first process, root's.
TEST(TemporaryOwnerHasEnded, AnotherUsersProcessIsToldTheSameWay) {
    const pid_t theirs = ::geteuid() == 0 ? ::getpid() : 1;
    struct stat process {};
    ASSERT_EQ(::stat(("/proc/" + std::to_string(theirs)).c_str(), &process), 0);
    if (::geteuid() != 0 && process.st_uid == ::geteuid()) {
        GTEST_SKIP() << "no process of another user to check";
    }
    const auto started = testing::start_time_of(theirs);
    ASSERT_TRUE(started);
    struct Case {
        const char* name;
        TemporaryOwner owner;
        bool ended;
    };
    const Case cases[] = {
        {"their running process", {theirs, *started}, false},
        {"their running process, named without a start time", {theirs, std::nullopt}, false},
        {"the id reused by their process", {theirs, *started + 1}, true},
    };
    int results[2];
    ASSERT_EQ(::pipe2(results, O_CLOEXEC), 0);
    const pid_t checker = ::fork();
    ASSERT_GE(checker, 0);
    if (checker == 0) {
        constexpr uid_t kNobody = 65534;
        if (::geteuid() == 0 && (::setresgid(kNobody, kNobody, kNobody) != 0 ||
                                 ::setresuid(kNobody, kNobody, kNobody) != 0)) {
            ::_exit(2);
        }
        if (::kill(theirs, 0) == 0 || errno != EPERM) {
            ::_exit(3); // the check would not be another user's
        }
        std::string wrong;
        for (const auto& c : cases) {
            if (temporary_owner_has_ended(c.owner) != c.ended) {
                wrong += std::string(c.name) + "; ";
            }
        }
        (void)!::write(results[1], wrong.data(), wrong.size());
        ::_exit(0);
    }
    ::close(results[1]);
    const auto status = testing::reap_adopted(checker, std::chrono::minutes(1));
    if (!status) {
        ::kill(checker, SIGKILL);
        (void)testing::reap_adopted(checker, std::chrono::minutes(1));
    }
    std::string wrong(4096, '\0');
    const ssize_t got = ::read(results[0], wrong.data(), wrong.size());
    ::close(results[0]);
    ASSERT_TRUE(status) << "the check as another user did not end within a minute";
    ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << "the checker could not become another user, or could signal the process: " << *status;
    EXPECT_EQ(wrong.substr(0, got > 0 ? static_cast<std::size_t>(got) : 0), "") << "judged wrongly";
}

TEST(RemoveAbandonedTemporaries, RemovesOnlyOldFilesOfOurNameWhoseProcessIsGone) {
    testing::TempDir dir;
    const testing::OtherProgram other;
    ASSERT_TRUE(other.ready()) << "cat did not start";
    const testing::RunningCopy copy;
    ASSERT_GT(copy.pid(), 0);
    const std::string ended = testing::owner_text_of(testing::ended_process_id());
    const std::string ended_old = std::to_string(testing::ended_process_id());
    const auto other_started = testing::start_time_of(other.pid());
    ASSERT_TRUE(other_started);
    const std::string reused =
        std::to_string(other.pid()) + "." + std::to_string(*other_started + 1);
    const std::string prefix = ".T-export-";
    const TemporaryNames names{.prefix = prefix, .min_age = std::chrono::minutes(5)};
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    auto aged = [&](std::filesystem::path path) {
        std::filesystem::last_write_time(path, old);
        return path;
    };

    const std::vector<std::filesystem::path> swept = {
        aged(dir.write(prefix + ended + "-1734400000000000000", "partial")),
        aged(dir.write(prefix + ended_old + "-1734400000000000000", "named without a start")),
        aged(dir.write(prefix + reused + "-7", "")), // the id now runs another process
    };
    std::vector<std::filesystem::path> kept = {
        dir.write(prefix + ended + "-8", "being written elsewhere"), // changed just now
        aged(dir.write(prefix + testing::owner_text_of(::getpid()) + "-9", "ours")),
        aged(dir.write(prefix + testing::owner_text_of(copy.pid()) + "-10", "a running instance")),
        aged(dir.write(prefix + testing::owner_text_of(other.pid()) + "-18", "another of ours")),
        aged(dir.write(prefix + "0" + ended + "-11", "")),
        aged(dir.write(prefix + ended + "-", "")),
        aged(dir.write(prefix + ended + "-12a", "")),
        aged(dir.write(prefix + ended, "")),
        aged(dir.write(".T-exports-" + ended + "-13", "")),
        aged(dir.write("usage.json", "the user's")),
        dir / (prefix + ended + "-14"), // another name of usage.json
        dir / (prefix + ended + "-15"), // a link
        dir / (prefix + ended + "-16"), // a folder
    };
    std::filesystem::create_hard_link(dir / "usage.json", dir / (prefix + ended + "-14"));
    std::filesystem::create_symlink(dir / "usage.json", dir / (prefix + ended + "-15"));
    std::filesystem::create_directory(dir / (prefix + ended + "-16"));
    aged(dir / (prefix + ended + "-16"));
    if (::geteuid() == 0) { // only root can give a file to another user
        const auto foreign = aged(dir.write(prefix + ended + "-17", ""));
        ASSERT_EQ(::chown(foreign.c_str(), 4242, 4242), 0);
        kept.push_back(foreign);
    }

    remove_abandoned_temporaries(dir.path(), names);

    for (const auto& path : swept) {
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path))) << path;
    }
    for (const auto& path : kept) {
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path))) << path;
    }
    remove_abandoned_temporaries(dir / "missing", names);
}

// Folders go with everything in them, links inside removed rather than followed.
TEST(RemoveAbandonedTemporaries, FoldersGoWithTheirContentButNotThroughLinks) {
    testing::TempDir dir;
    testing::TempDir outside;
    const auto kept_outside = outside.write("kept", "x");
    const std::string ended = std::to_string(testing::ended_process_id());
    const TemporaryNames names{.prefix = "t-", .kind = TemporaryKind::folder};
    dir.write("t-" + ended + "-1/sub/file", "x");
    fs::create_directory_symlink(outside.path(), dir / ("t-" + ended + "-1/link"));
    fs::create_directory_symlink(outside.path(), dir / ("t-" + ended + "-2"));
    const auto file = dir.write("t-" + ended + "-3", "a file");

    remove_abandoned_temporaries(dir.path(), names);

    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / ("t-" + ended + "-1"))));
    EXPECT_TRUE(fs::is_symlink(dir / ("t-" + ended + "-2")));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(fs::exists(kept_outside));
}

// A leftover whose owner's id belongs to a process held in its exec (a file it closes there is
// on a file system that stopped answering), whose /proc/<pid>/stat then blocks every reader: the
// sweep answers all the same and keeps the leftover, whose owner it cannot tell; once that
// process has ended, the leftover goes.
TEST(RemoveAbandonedTemporaries, AnOwnerHeldInItsExecHoldsNoSweep) {
    testing::HungFile hung;
    if (!hung.unavailable().empty()) {
        GTEST_SKIP() << hung.unavailable();
    }
    const pid_t held = hung.hold_a_process_in_its_exec(std::chrono::minutes(1));
    ASSERT_GT(held, 0) << "no process could be held in its exec";
    testing::TempDir dir;
    const TemporaryNames names{.prefix = "t-"};
    // Another start time than the held process's: a leftover of an owner that had the id before.
    const auto leftover = dir.write("t-" + std::to_string(held) + ".1-1", "x");

    auto sweeping = std::async(std::launch::async, [&] {
        remove_abandoned_temporaries(dir.path(), names);
        return temporary_owner_has_ended(TemporaryOwner{held, 1});
    });
    const bool answered = sweeping.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    EXPECT_TRUE(answered) << "the sweep waited on the held process's /proc entries";
    if (!answered) {
        hung.release(); // so that the sweep ends, and the test with it
    }
    EXPECT_FALSE(sweeping.get()) << "an owner that could not be told counted as ended";
    EXPECT_TRUE(fs::exists(leftover));

    hung.release();
    const auto status = testing::reap_adopted(held, std::chrono::minutes(1));
    ASSERT_TRUE(status) << "the held process did not end with its file system";
    remove_abandoned_temporaries(dir.path(), names);
    EXPECT_FALSE(fs::exists(leftover)) << "the leftover stayed after its owner's id was free";
}

} // namespace
} // namespace tessaline
