/*
 * Exercises the life of a token session folder on a real file system: creation, removal by its
 * record, and the sweep of folders left by ended processes. Creation returns a record of the
 * folder's path and its canonical root, and removal checks the folder against that record before
 * deleting. Files placed outside the root act as sentinels, showing that links are not followed
 * during deletion.
 */
#include "providers/codex/token_session.h"

#include "fixtures/live_processes.h"
#include "fixtures/temp_dir.h"

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tessaline {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

TEST(TokenSessionFolder, IsAFreshOwnerOnlyFolderWithAUniqueName) {
    TempDir temp;
    auto first = create_token_session_folder(temp.path() / ".");
    // Same process and same root as the first call, so the process id alone cannot make the names
    // differ.
    auto second = create_token_session_folder(temp.path());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->path, second->path);
    // The root was passed with a trailing "." yet is recorded in canonical form, the form that
    // removal compares parents with.
    EXPECT_EQ(first->temp_root, fs::canonical(temp.path()));
    EXPECT_EQ(first->path.parent_path(), first->temp_root);
    const std::string name = first->path.filename().string();
    EXPECT_TRUE(
        name.starts_with(std::string(kTokenSessionPrefix) + std::to_string(::getpid()) + "."))
        << name;
    struct stat status {};
    ASSERT_EQ(::stat(first->path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // The mask drops the file type bits, leaving the permissions: full access for the owner, none
    // for group or others.
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    EXPECT_EQ(create_token_session_folder(temp / "missing").error(),
              kTokenSessionCreateFailedMessage);
}

TEST(TokenSessionFolder, RemovalTouchesOnlyOurFolderAndNotWhatLinksInsidePointTo) {
    TempDir temp;
    TempDir outside;
    const auto kept = outside.write("kept.txt", "x");

    auto folder = create_token_session_folder(temp.path());
    ASSERT_TRUE(folder);
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // removal.
    std::ofstream(folder->path / "auth.json") << "{}";
    // A recursive delete has to unlink this entry itself; descending through it would delete
    // kept.txt.
    fs::create_directory_symlink(outside.path(), folder->path / "link");
    remove_token_session_folder(*folder);
    EXPECT_FALSE(fs::exists(folder->path));
    EXPECT_TRUE(fs::exists(kept));

    // A folder whose canonical parent is not the recorded one, or whose name lacks the prefix,
    // is left alone.
    fs::create_directory(outside / "tessaline-token-1-2-3");
    remove_token_session_folder({outside / "tessaline-token-1-2-3", fs::canonical(temp.path())});
    EXPECT_TRUE(fs::exists(outside / "tessaline-token-1-2-3"));
    fs::create_directory(temp / "other-folder");
    remove_token_session_folder({temp / "other-folder", fs::canonical(temp.path())});
    EXPECT_TRUE(fs::exists(temp / "other-folder"));
    // A link named like a session folder resolves elsewhere and is not followed.
    fs::create_directory_symlink(outside.path(), temp / "tessaline-token-9-9-9");
    // Prefix and spelled parent both fit here, so only resolving the link tells this path from a
    // real session folder. The assertion covers the link's target, not the link.
    remove_token_session_folder({temp / "tessaline-token-9-9-9", fs::canonical(temp.path())});
    EXPECT_TRUE(fs::exists(kept));
}

// Which owners' folders go is the table of every sweep (temporary_sweeps_itest); here, what
// else stays.
TEST(TokenSessionFolder, SweepRemovesStaleSessionFoldersOnly) {
    TempDir temp;
    TempDir outside;
    const auto kept = outside.write("kept.txt", "x");
    // An id whose process has already ended makes the entries below count as stale, so whatever
    // survives does so for another reason.
    const std::string ended = std::to_string(testing::ended_process_id());
    temp.write("tessaline-token-" + ended + "-5-0/auth.json", "{\"tokens\":{}}");
    temp.write("tessaline-token-" + ended + "-6-1/sub/file", "x");
    // Three entries that must stay despite the ended owner: a plain file with a session name, a
    // folder with another prefix, and a link with a session name.
    temp.write("tessaline-token-" + ended + "-6-2", "not a folder");
    temp.write("tessaline-claude-renew-" + ended + "-2/file", "x");
    fs::create_directory_symlink(outside.path(), temp / ("tessaline-token-" + ended + "-7-2"));

    sweep_stale_token_session_folders(temp.path());

    EXPECT_FALSE(fs::exists(temp / ("tessaline-token-" + ended + "-5-0")));
    EXPECT_FALSE(fs::exists(temp / ("tessaline-token-" + ended + "-6-1")));
    EXPECT_TRUE(fs::exists(temp / ("tessaline-token-" + ended + "-6-2")));
    EXPECT_TRUE(fs::exists(temp / ("tessaline-claude-renew-" + ended + "-2/file")));
    // is_symlink looks at the link itself, whereas exists would follow it and answer for the
    // target.
    EXPECT_TRUE(fs::is_symlink(temp / ("tessaline-token-" + ended + "-7-2")));
    EXPECT_TRUE(fs::exists(kept));

    sweep_stale_token_session_folders(temp / "missing"); // nothing to sweep, no failure
}

} // namespace
} // namespace tessaline
