// Watched files: a change of a file or of the entry that names it is seen without reading the
// file system again, and nothing else counts as one.

#include "desktop/watched_files.h"

#include "fixtures/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace tessaline::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Each row pairs one action with the answer expected of changed(). The loop at the end makes a new
// folder and a new WatchedFiles for each row, so no row sees what an earlier one did. Four names
// share one WatchedFiles, so a change to a single one of them must turn the answer for the whole
// set.
TEST(WatchedFiles, SeeAChangeOfTheFileOrItsEntryAndNothingElse) {
    // Each case: a folder with "waybar/config" (and "dotfiles/bars.json", which "links/config"
    // names) and what is done after "waybar/config" and "links/config" are watched.
    const struct {
        const char* what;
        std::function<void(const TempDir&)> change;
        bool changed;
    } cases[] = {
        {"nothing done", [](const TempDir&) {}, false},
        {"the file read",
         [](const TempDir& folder) {
             // The file holds "{}", so a non-empty result proves the read took place; without the
             // check a failed read would pass as a row where nothing changed.
             EXPECT_FALSE(testing::read_file(folder / "waybar/config").empty());
         },
         false},
        {"another file of the folder written, made and renamed",
         [](const TempDir& folder) {
             // These names sit beside waybar/config in the same folder, and ".config.swp" and
             // "config~" differ from it by little. Activity in the folder must therefore be told
             // apart by the exact entry name.
             folder.write("waybar/style.css", "* {}");
             folder.write("waybar/.config.swp", "x");
             fs::rename(folder / "waybar/.config.swp", folder / "waybar/config~");
         },
         false},
        {"written in place",
         [](const TempDir& folder) {
             std::ofstream(folder / "waybar/config", std::ios::app) << "\n";
         },
         true},
        {"written anew and renamed over it, as editors save",
         [](const TempDir& folder) {
             folder.write("waybar/config.new", "[]");
             fs::rename(folder / "waybar/config.new", folder / "waybar/config");
         },
         true},
        {"made unreadable",
         [](const TempDir& folder) { fs::permissions(folder / "waybar/config", fs::perms::none); },
         true},
        {"removed", [](const TempDir& folder) { fs::remove(folder / "waybar/config"); }, true},
        {"its folder renamed",
         [](const TempDir& folder) { fs::rename(folder / "waybar", folder / "waybar.old"); }, true},
        {"the file a link names renamed over",
         [](const TempDir& folder) {
             // Neither the link links/config nor its text changes here; only the entry it leads to
             // does. Watching the link's own folder would miss this.
             folder.write("dotfiles/bars.new", "[]");
             fs::rename(folder / "dotfiles/bars.new", folder / "dotfiles/bars.json");
         },
         true},
        {"a file of the name made where none was",
         [](const TempDir& folder) { folder.write("empty/config", "[]"); }, true},
        {"a file of the name renamed into place where none was",
         [](const TempDir& folder) {
             folder.write("empty/config.new", "[]");
             fs::rename(folder / "empty/config.new", folder / "empty/config");
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        folder.write("waybar/config", "{}");
        folder.write("dotfiles/bars.json", "{}");
        fs::create_directories(folder / "links");
        fs::create_symlink(folder / "dotfiles/bars.json", folder / "links/config");
        fs::create_directories(folder / "empty");
        WatchedFiles watched;
        // "empty/config" has a folder but no file yet, and "none/config" lacks even the folder.
        // Watching either must neither fail nor count as a change.
        for (const char* name : {"waybar/config", "links/config", "empty/config", "none/config"}) {
            watched.watch(folder / name);
        }
        ASSERT_FALSE(watched.changed());
        c.change(folder);
        EXPECT_EQ(watched.changed(), c.changed);
        // Asking must not use the change up: the second answer has to equal the first.
        EXPECT_EQ(watched.changed(), c.changed) << "asked a second time";
    }
}

} // namespace
} // namespace tessaline::platform::linux_desktop
