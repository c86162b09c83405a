#pragma once

#include "support/unique_fd.h"

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace tessaline::platform::linux_desktop {

// Tells whether files have changed since they were watched, without touching a file system: an
// inotify descriptor with a watch on each file and on its folder (an editor that writes a new
// file and renames it over the old one changes the folder's entry, not the file watched).
// Watching looks the path up, which may wait on a file system that stalls; changed() reads the
// descriptor alone. Not shared between threads without a lock.
class WatchedFiles {
public:
    WatchedFiles();

    // Watches `file`, which need not exist, and its folder's entry of that name.
    void watch(const std::filesystem::path& file);

    // Whether a watched file, its entry in its folder or that folder changed since it was
    // watched (once true, it stays true); also true when a change could go unseen (no inotify
    // descriptor, no room for a watch, events lost). Never waits.
    bool changed();

private:
    UniqueFd inotify_;
    // The names in the folder of each watch that are watched files; none for a file's watch.
    std::unordered_map<int, std::vector<std::string>> names_;
    bool changed_ = false;
};

} // namespace tessaline::platform::linux_desktop
