/*
 * Exercises write_file_atomically and atomic_write_temp_path on real files, each test in a
 * temporary folder of its own. The tests compare the target's content, and mostly also the full
 * listing of its folder, so a leftover temporary file shows up even under an unexpected name.
 * Failures are provoked with real conditions: a folder in the target's place, a file among its
 * parents, a file-size limit in a forked child and a link at the temporary name.
 */
#include "support/atomic_file.h"

#include "fixtures/live_processes.h"
#include "fixtures/temp_dir.h"

#include <csignal>
#include <gtest/gtest.h>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessaline {
namespace {

using testing::read_file;
using testing::TempDir;

// Lists direct children only, without descending. The set makes comparisons independent of the
// order in which the folder is iterated, and comparing for equality catches extra names as well as
// missing ones.
std::set<std::string> entries(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(AtomicWriteTempPath, ReplacesTheExtensionWithTheProcessIdAndStartTime) {
    const std::string pid = std::to_string(::getpid()) + "." +
                            std::to_string(testing::start_time_of(::getpid()).value_or(0));
    // Only the last extension goes: with process id 812 and start time 5000,
    // "usage.cooldowns.v2.json" becomes "usage.cooldowns.v2.tmp-812.5000". A name without an
    // extension gets the suffix appended, and std::filesystem counts ".hidden" as such a name.
    const std::pair<std::string, std::string> cases[] = {
        {"/c/quota-snapshots-v1.json", "/c/quota-snapshots-v1.tmp-" + pid},
        {"/c/usage.cooldowns.v2.json", "/c/usage.cooldowns.v2.tmp-" + pid},
        {"/c/marker", "/c/marker.tmp-" + pid},
        {"/c/.hidden", "/c/.hidden.tmp-" + pid},
    };
    for (const auto& [target, temp] : cases) {
        EXPECT_EQ(atomic_write_temp_path(target), std::filesystem::path(temp)) << target;
    }
}

TEST(WriteFileAtomically, ReplacesContentAndLeavesOnlyTheTarget) {
    for (const bool sync : {false, true}) {
        SCOPED_TRACE(sync);
        TempDir dir;
        const auto target = dir / "quota-snapshots-v1.json";
        const AtomicWriteOptions options{.sync = sync};

        ASSERT_TRUE(write_file_atomically(target, "a much longer first content", options));
        EXPECT_EQ(read_file(target), "a much longer first content");
        // The second write is shorter: a reused, untruncated file would keep a tail.
        ASSERT_TRUE(write_file_atomically(target, "second", options));
        EXPECT_EQ(read_file(target), "second");
        // Empty content is a valid write: it must leave an empty file, not fail or keep "second".
        ASSERT_TRUE(write_file_atomically(target, "", options));
        EXPECT_EQ(read_file(target), "");

        EXPECT_EQ(entries(dir.path()), std::set<std::string>{"quota-snapshots-v1.json"});
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600U);
    }
}

TEST(WriteFileAtomically, CreatesMissingParentFoldersOwnerOnly) {
    testing::CommonUmask umask;
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const auto target = dir / "cache/app.tessaline.desktop/nested/usage-cooldowns-v2.json";
    ASSERT_TRUE(write_file_atomically(target, "{}"));
    EXPECT_EQ(read_file(target), "{}");
    for (const char* folder :
         {"cache", "cache/app.tessaline.desktop", "cache/app.tessaline.desktop/nested"}) {
        EXPECT_EQ(testing::permission_bits(dir / folder), 0700U) << folder;
    }
    // The folder that already existed keeps its 0755; only the folders created on the way get
    // 0700.
    EXPECT_EQ(testing::permission_bits(dir.path()), 0755U);
}

// Each failure must leave the target as it was and no temporary file behind.
TEST(WriteFileAtomically, FailuresLeaveNoTemporaryFile) {
    TempDir dir;

    // The rename fails: the target is a folder.
    const auto folder_target = dir / "store.json";
    std::filesystem::create_directories(folder_target / "inside");
    auto over_folder = write_file_atomically(folder_target, "content");
    ASSERT_FALSE(over_folder.has_value());
    // The temporary file would be a sibling of the target, so it would appear in this listing.
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"store.json"});
    EXPECT_TRUE(std::filesystem::is_directory(folder_target / "inside"));

    // The parent cannot be created: one of its components is a file.
    dir.write("plain", "x");
    auto under_file = write_file_atomically(dir / "plain/sub/store.json", "content");
    ASSERT_FALSE(under_file.has_value());
    EXPECT_EQ(under_file.error(), std::errc::not_a_directory);
    EXPECT_EQ(read_file(dir / "plain"), "x");
}

// A write that fails halfway (the file-size limit stands in for a full disk; it holds for root
// too) must not leave the partly written temporary file, and the old content stays.
TEST(WriteFileAtomically, FailedWriteRemovesThePartialTemporary) {
    TempDir dir;
    const auto target = dir.write("store/usage-cooldowns-v2.json", "old content");

    // The limit is set in a child because it holds for the whole process, and an unprivileged
    // process cannot raise its hard limit again.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{.rlim_cur = 1000, .rlim_max = 1000};
        ::setrlimit(RLIMIT_FSIZE, &small);
        // 50,000 bytes against a limit of 1000: the file can be partly filled before a write fails
        // with EFBIG, which the child reports as exit code 0.
        auto result = write_file_atomically(target, std::string(50'000, 'n'));
        ::_exit(result ? 1 : result.error() == std::errc::file_too_large ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write succeeded, 2: another error";

    EXPECT_EQ(read_file(target), "old content");
    EXPECT_EQ(entries(target.parent_path()), std::set<std::string>{"usage-cooldowns-v2.json"});
}

// A link planted under the temporary name is not written through.
TEST(WriteFileAtomically, DoesNotFollowALinkAtTheTemporaryName) {
    TempDir dir;
    const auto victim = dir.write("victim", "precious");
    const auto target = dir / "store.json";
    // The name contains the process id and start time, so it matches only because the same process
    // makes the write below.
    std::filesystem::create_symlink(victim, atomic_write_temp_path(target));

    EXPECT_FALSE(write_file_atomically(target, "overwritten").has_value());
    EXPECT_EQ(read_file(victim), "precious");
    EXPECT_FALSE(std::filesystem::exists(target));
}

} // namespace
} // namespace tessaline
