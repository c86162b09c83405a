#include "support/abandoned_temporaries.h"

#include "fixtures/live_processes.h"
#include "fixtures/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tessaline {
namespace {

namespace fs = std::filesystem;

TEST(TemporaryNameProcess, TheIdIsReadOnlyFromNamesOfTheRightForm) {
    const TemporaryNames numbered{.prefix = "t-"};
    const TemporaryNames plain{.prefix = "t.tmp-", .numbered = false};
    struct Case {
        const char* name;
        const TemporaryNames& names;
        std::optional<pid_t> pid;
    };
    const Case cases[] = {
        {"t-4711-1734400000000000000", numbered, 4711},
        {"t-4711-1734400000000000000-0", numbered, 4711},
        {"t-4711-1-2-3", numbered, 4711},
        {"t-4711", numbered, std::nullopt},
        {"t-4711-", numbered, std::nullopt},
        {"t-4711-1-", numbered, std::nullopt},
        {"t-4711--1", numbered, std::nullopt},
        {"t-4711-1a", numbered, std::nullopt},
        {"t-04711-1", numbered, std::nullopt},
        {"t-0-1", numbered, std::nullopt},
        {"t--1", numbered, std::nullopt},
        {"t-99999999999999999999-1", numbered, std::nullopt},
        {"u-4711-1", numbered, std::nullopt},
        {"t.tmp-4711", plain, 4711},
        {"t.tmp-4711-1", plain, std::nullopt},
        {"t.tmp-4711x", plain, std::nullopt},
        {"t.tmp-", plain, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(temporary_name_process(c.name, c.names), c.pid) << c.name;
    }
    const std::string made = new_temporary_name("t-");
    EXPECT_EQ(temporary_name_process(made, numbered), ::getpid()) << made;
    EXPECT_NE(new_temporary_name("t-"), made);
}

TEST(RemoveAbandonedTemporaries, RemovesOnlyOldFilesOfOurNameWhoseProcessIsGone) {
    testing::TempDir dir;
    const testing::OtherProgram other;
    ASSERT_TRUE(other.ready()) << "cat did not start";
    const testing::RunningCopy copy;
    ASSERT_GT(copy.pid(), 0);
    const std::string ended = std::to_string(testing::ended_process_id());
    const std::string reused = std::to_string(other.pid());
    const std::string prefix = ".T-export-";
    const TemporaryNames names{.prefix = prefix, .min_age = std::chrono::minutes(5)};
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    auto aged = [&](std::filesystem::path path) {
        std::filesystem::last_write_time(path, old);
        return path;
    };

    const std::vector<std::filesystem::path> swept = {
        aged(dir.write(prefix + ended + "-1734400000000000000", "partial")),
        aged(dir.write(prefix + reused + "-7", "")), // the id now runs another program
    };
    std::vector<std::filesystem::path> kept = {
        dir.write(prefix + ended + "-8", "being written elsewhere"), // changed just now
        aged(dir.write(prefix + std::to_string(::getpid()) + "-9", "ours")),
        aged(dir.write(prefix + std::to_string(copy.pid()) + "-10", "a running instance")),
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

} // namespace
} // namespace tessaline
