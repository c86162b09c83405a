// Every sweep of what a killed process of ours left behind tells its owner the same way: an entry
// of a process that has ended, or whose id another process has got since, goes; one of this
// process, of another running instance or of another of our programs stays. Run for each sweep
// as the program calls it.

#include "providers/claude/renewal.h"
#include "providers/codex/token_session.h"
#include "shell/exports.h"
#include "support/atomic_file.h"
#include "support/foreign_files.h"

#include "fixtures/live_processes.h"
#include "fixtures/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaline {
namespace {

namespace fs = std::filesystem;

// One sweep: how it is run on a folder and what an entry of process `pid` looks like there.
struct Sweep {
    const char* name;
    std::function<void(const fs::path&)> run;
    std::function<fs::path(const testing::TempDir&, const std::string&)> leave;
};

fs::path folder_of(const testing::TempDir& dir, const std::string& name) {
    fs::create_directories(dir / (name + "/inside"));
    return dir / name;
}

constexpr std::string_view kStoreTargets[] = {"quota-snapshots-v1.json"};

TEST(TemporarySweeps, EachSweepRemovesOnlyWhatAnEndedProcessLeft) {
    const testing::OtherProgram other;
    ASSERT_TRUE(other.ready()) << "cat did not start";
    const testing::RunningCopy copy;
    ASSERT_GT(copy.pid(), 0);
    const Sweep sweeps[] = {
        {"exports", shell::sweep_abandoned_exports,
         [](const testing::TempDir& dir, const std::string& owner) {
             return dir.write(std::string(shell::kExportTemporaryPrefix) + owner +
                                  "-1734400000000000000",
                              "partial");
         }},
        {"store temporaries",
         [](const fs::path& folder) { remove_stale_temporaries(folder, kStoreTargets); },
         [](const testing::TempDir& dir, const std::string& owner) {
             return dir.write("quota-snapshots-v1.tmp-" + owner, "{\"entr");
         }},
        {"renewal workspaces", sweep_abandoned_renewal_workspaces,
         [](const testing::TempDir& dir, const std::string& owner) {
             return folder_of(dir, "tessaline-claude-renew-" + owner + "-1734400000000000000");
         }},
        {"token sessions", sweep_stale_token_session_folders,
         [](const testing::TempDir& dir, const std::string& owner) {
             return folder_of(dir,
                              std::string(kTokenSessionPrefix) + owner + "-1734400000000000000-0");
         }},
        {"database copies", sweep_abandoned_database_copies,
         [](const testing::TempDir& dir, const std::string& owner) {
             return folder_of(dir, "tessaline-database-" + owner + "-1734400000000000000-0");
         }},
    };
    const auto other_started = testing::start_time_of(other.pid());
    ASSERT_TRUE(other_started);
    const std::string ended = std::to_string(testing::ended_process_id());
    struct Owner {
        const char* name;
        std::string owner;
        bool swept;
    };
    const Owner owners[] = {
        {"ended", testing::owner_text_of(testing::ended_process_id()), true},
        {"ended, named without a start time", ended, true},
        {"reused by another process",
         std::to_string(other.pid()) + "." + std::to_string(*other_started + 1), true},
        {"this process", testing::owner_text_of(::getpid()), false},
        {"another running instance", testing::owner_text_of(copy.pid()), false},
        {"another of our programs", testing::owner_text_of(other.pid()), false},
        {"named without a start time, the id in use", std::to_string(other.pid()), false},
    };
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& sweep : sweeps) {
        for (const auto& owner : owners) {
            SCOPED_TRACE(std::string(sweep.name) + ", " + owner.name);
            const testing::TempDir dir;
            const fs::path left = sweep.leave(dir, owner.owner);
            fs::last_write_time(left, old);
            sweep.run(dir.path());
            EXPECT_EQ(fs::exists(fs::symlink_status(left)), !owner.swept) << left;
        }
        if (::geteuid() == 0) { // only root can give an entry to another user
            SCOPED_TRACE(std::string(sweep.name) + ", another user's");
            const testing::TempDir dir;
            const fs::path left = sweep.leave(dir, ended);
            ASSERT_EQ(::lchown(left.c_str(), 4242, 4242), 0);
            fs::last_write_time(left, old);
            sweep.run(dir.path());
            EXPECT_TRUE(fs::exists(fs::symlink_status(left))) << left;
        }
    }
}

} // namespace
} // namespace tessaline
