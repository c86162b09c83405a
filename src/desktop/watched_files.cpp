#include "desktop/watched_files.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tessaline::platform::linux_desktop {
namespace {

// What changes a file or the entry that names it: its content, its attributes (a replaced
// file's link count), an entry made, removed or renamed, the folder itself moved or removed.
constexpr std::uint32_t kChanges = IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                   IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

WatchedFiles::WatchedFiles() : inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    changed_ = !inotify_.valid();
}

void WatchedFiles::watch(const std::filesystem::path& file) {
    if (changed_) {
        return; // read again anyway
    }
    const auto add = [this](const std::filesystem::path& path) {
        const int watch = ::inotify_add_watch(inotify_.get(), path.c_str(), kChanges);
        // Where nothing is, nothing changes but the folder, which is watched too; any other
        // failure (no room for more watches) would let a change go unseen.
        if (watch < 0 && errno != ENOENT && errno != ENOTDIR) {
            changed_ = true;
        }
        return watch;
    };
    add(file);
    const auto folder = file.parent_path();
    if (const int watch = add(folder.empty() ? "." : folder); watch >= 0) {
        names_[watch].push_back(file.filename());
    }
}

bool WatchedFiles::changed() {
    alignas(inotify_event) char events[4096];
    while (!changed_) {
        const ssize_t got = ::read(inotify_.get(), events, sizeof events);
        if (got <= 0) {
            // None pending (EAGAIN), or a descriptor that no longer tells.
            changed_ = got < 0 && errno != EAGAIN && errno != EINTR;
            break;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // An event without a name is of a watched file or folder itself (or of lost
            // events, or of a watch that ended); one with a name is of an entry in a watched
            // folder, which counts when it names a watched file.
            const auto names = names_.find(event->wd);
            changed_ =
                changed_ || event->len == 0 ||
                (names != names_.end() &&
                 std::ranges::find(names->second, std::string(event->name)) != names->second.end());
        }
    }
    return changed_;
}

} // namespace tessaline::platform::linux_desktop
