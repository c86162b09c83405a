// Sign-in and profile reads of folders on a real FUSE file system that stops answering
// (tests/fixtures/hung_file.h): each answers at its deadline with the folder's text, and a
// second read of the folder answers at once, without a thread of its own.

#include "additional/cli/cli_runner.h"
#include "fixtures/hung_file.h"
#include "fixtures/own_threads.h"
#include "fixtures/scoped_env.h"
#include "fixtures/temp_dir.h"
#include "providers/claude/credentials.h"
#include "providers/cli_discovery.h"
#include "providers/cursor/local_sign_in.h"
#include "providers/profiles.h"
#include "support/held_place.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <future>

namespace tessaline {
namespace {

using namespace std::chrono_literals;
using testing::came_true_within;
using testing::named_thread_count;

constexpr auto kGenerous = 60s;

// The error text of one read of `folder`; none when it succeeded.
using Read = std::function<std::optional<std::string>(const std::filesystem::path& folder)>;

template <typename Result> std::optional<std::string> error_of(const Result& result) {
    if (result) {
        return std::nullopt;
    }
    return result.error();
}

struct Case {
    const char* name;
    Read read;
};

TEST(HeldFolders, ReadsOfAFolderThatStoppedAnsweringAnswerWithItsNameAndHoldOneThread) {
    testing::HungFile hung;
    if (!hung.unavailable().empty()) {
        GTEST_SKIP() << "a folder that stops answering needs FUSE: " << hung.unavailable();
    }
    testing::TempDir home;
    std::filesystem::create_directory_symlink(hung.folder(), home / "share");
    testing::ScopedEnv home_env("HOME", home.path().string());
    hung.stop_answering();

    const ClaudeCredentialSources no_keyring{
        [](std::string_view, SteadyInstant) -> std::expected<std::string, std::string> {
            return std::unexpected(std::string("no item"));
        },
        &system_clock()};
    const KeychainReader no_secret =
        [](std::string_view) -> std::expected<std::string, std::string> {
        return std::unexpected(std::string("no item"));
    };
    const testing::TempDir no_system;
    const Case cases[] = {
        {"Cursor's database folder",
         [&](const std::filesystem::path& folder) {
             return error_of(read_cursor_local_token(folder, false, no_secret));
         }},
        {"Claude Code's profile folder",
         [&](const std::filesystem::path& folder) {
             return error_of(read_claude_credential(folder, false, no_keyring));
         }},
        {"a chosen profile folder",
         [](const std::filesystem::path& folder) {
             return error_of(validate_profile(CoreProvider::Codex, folder.string()));
         }},
        {"a folder a catalog tool is searched in",
         [](const std::filesystem::path& folder) {
             auto is_file = [](const std::filesystem::path& path) {
                 return std::filesystem::is_regular_file(path);
             };
             return error_of(find_in_folders({folder}, {"arkcli"}, is_file,
                                             std::chrono::steady_clock::now() + kFolderLookLimit));
         }},
        {"a folder on PATH of a catalog tool's search",
         [&](const std::filesystem::path& folder) {
             // The whole search as a catalog read makes it (Qoder's names), with nothing in the
             // system folders or the home folder to find.
             const CliSearchContext context{
                 {"PATH=" + folder.string()}, std::nullopt, no_system.path()};
             return error_of(find_cli(context, {"qodercli", "qoder"}, {".local/bin", "bin"}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = home / "share" / c.name;
        const std::string expected = place_not_answering_text(folder);
        const std::size_t workers_before = named_thread_count(kPlaceWorkerName);

        auto first = std::async(std::launch::async, [&] { return c.read(folder); });
        if (first.wait_for(kGenerous) != std::future_status::ready) {
            // The file system goes first, so that the held read ends and the test with it.
            hung.release();
            FAIL() << "the read waited for a folder that stopped answering";
        }
        EXPECT_EQ(first.get(), expected);
        EXPECT_TRUE(came_true_within(
            [&] { return named_thread_count(kPlaceWorkerName) == workers_before + 1; }, kGenerous))
            << "not one worker held: " << named_thread_count(kPlaceWorkerName) - workers_before;

        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(c.read(folder), expected);
        EXPECT_LT(std::chrono::steady_clock::now() - asked, kFolderLookLimit)
            << "a read of a held folder waited for its deadline";
        // Other looks of the read (the home folder's) end at once; a second worker on the held
        // folder would stay.
        EXPECT_TRUE(came_true_within(
            [&] { return named_thread_count(kPlaceWorkerName) == workers_before + 1; }, kGenerous))
            << "a read of a held folder left a thread: "
            << named_thread_count(kPlaceWorkerName) - workers_before;
    }

    // The file system goes: every held worker ends, and the folders are read again.
    hung.release();
    for (const Case& c : cases) {
        const std::filesystem::path folder = home / "share" / c.name;
        EXPECT_TRUE(came_true_within([&] { return !held_places().held(folder); }, kGenerous))
            << c.name << ": the held worker did not end once its file system went";
        EXPECT_NE(c.read(folder), place_not_answering_text(folder)) << c.name;
    }
}

// The first start's discovery looks at the three default folders together: with each on a drive
// that stopped answering, each is asked before any look gives up, so the discovery takes one
// look's limit, not three, and it answers with the first folder's text, not with an empty list.
// (A drive each: one file system may answer the lookups of one folder one at a time.)
TEST(HeldFolders, DiscoveryLooksAtItsFoldersTogetherAndNamesOneThatStoppedAnswering) {
    std::array<testing::HungFile, 3> drives;
    for (const auto& drive : drives) {
        if (!drive.unavailable().empty()) {
            GTEST_SKIP() << "a folder that stops answering needs FUSE: " << drive.unavailable();
        }
    }
    testing::TempDir home;
    testing::ScopedEnv home_env("HOME", home.path().string());
    testing::ScopedEnv claude_env("CLAUDE_CONFIG_DIR", drives[0].folder().string());
    testing::ScopedEnv codex_env("CODEX_HOME", drives[1].folder().string());
    testing::ScopedEnv config_env("XDG_CONFIG_HOME", drives[2].folder().string());
    for (auto& drive : drives) {
        drive.stop_answering();
    }

    const CoreProvider all[] = {CoreProvider::Claude, CoreProvider::Codex, CoreProvider::Cursor};
    auto discovery = std::async(std::launch::async, [&] { return discover_local_providers(all); });
    ASSERT_TRUE(came_true_within(
        [&] {
            return std::ranges::all_of(drives,
                                       [](const auto& drive) { return drive.requests_held() > 0; });
        },
        kGenerous))
        << "the folders were not all looked at";
    EXPECT_FALSE(held_places().held(drives[0].folder()))
        << "a folder was looked at only once the look at another had given up";
    ASSERT_EQ(discovery.wait_for(kGenerous), std::future_status::ready)
        << "the discovery waited for folders that stopped answering";
    const auto found = discovery.get();
    ASSERT_FALSE(found) << found->dump();
    EXPECT_EQ(found.error(), place_not_answering_text(drives[0].folder()));
    for (auto& drive : drives) {
        drive.release();
    }
}

} // namespace
} // namespace tessaline
