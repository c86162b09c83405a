// Every sweep of what a killed process of ours left behind tells its owner the same way: an entry
// of a process that has ended, or whose id now runs another program, goes; one of this process or
// of another running instance stays. Run for each sweep as the program calls it.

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
    std::function<fs::path(const testing::TempDir&, pid_t)> leave;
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
         [](const testing::TempDir& dir, pid_t pid) {
             return dir.write(std::string(shell::kExportTemporaryPrefix) + std::to_string(pid) +
                                  "-1734400000000000000",
                              "partial");
         }},
        {"store temporaries",
         [](const fs::path& folder) { remove_stale_temporaries(folder, kStoreTargets); },
         [](const testing::TempDir& dir, pid_t pid) {
             return dir.write("quota-snapshots-v1.tmp-" + std::to_string(pid), "{\"entr");
         }},
        {"renewal workspaces", sweep_abandoned_renewal_workspaces,
         [](const testing::TempDir& dir, pid_t pid) {
             return folder_of(dir, "tessaline-claude-renew-" + std::to_string(pid) +
                                       "-1734400000000000000");
         }},
        {"token sessions", sweep_stale_token_session_folders,
         [](const testing::TempDir& dir, pid_t pid) {
             return folder_of(dir, std::string(kTokenSessionPrefix) + std::to_string(pid) +
                                       "-1734400000000000000-0");
         }},
        {"database copies", sweep_abandoned_database_copies,
         [](const testing::TempDir& dir, pid_t pid) {
             return folder_of(dir, "tessaline-database-" + std::to_string(pid) +
                                       "-1734400000000000000-0");
         }},
    };
    struct Owner {
        const char* name;
        pid_t pid;
        bool swept;
    };
    const Owner owners[] = {
        {"ended", testing::ended_process_id(), true},
        {"reused by another program", other.pid(), true},
        {"this process", ::getpid(), false},
        {"another running instance", copy.pid(), false},
    };
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& sweep : sweeps) {
        for (const auto& owner : owners) {
            SCOPED_TRACE(std::string(sweep.name) + ", " + owner.name);
            const testing::TempDir dir;
            const fs::path left = sweep.leave(dir, owner.pid);
            fs::last_write_time(left, old);
            sweep.run(dir.path());
            EXPECT_EQ(fs::exists(fs::symlink_status(left)), !owner.swept) << left;
        }
        if (::geteuid() == 0) { // only root can give an entry to another user
            SCOPED_TRACE(std::string(sweep.name) + ", another user's");
            const testing::TempDir dir;
            const fs::path left = sweep.leave(dir, testing::ended_process_id());
            ASSERT_EQ(::lchown(left.c_str(), 4242, 4242), 0);
            fs::last_write_time(left, old);
            sweep.run(dir.path());
            EXPECT_TRUE(fs::exists(fs::symlink_status(left))) << left;
        }
    }
}

} // namespace
} // namespace tessaline
