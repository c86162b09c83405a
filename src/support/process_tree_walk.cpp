#include "support/process_tree_walk.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace tessaline::process_tree_walk {

namespace {

// One process as /proc/<pid>/status lists it, for the walk without children files.
struct Row {
    pid_t pid = 0;
    pid_t parent = 0;
};

// Appends `item` to a malloc'd array of at most kMaxProcesses; false when it is full or memory
// runs out.
template <typename Item>
bool append(Item*& items, std::size_t& count, std::size_t& capacity, const Item& item) {
    if (count == capacity) {
        if (capacity == kMaxProcesses) {
            return false;
        }
        std::size_t grown = capacity == 0 ? 64 : capacity * 2;
        grown = grown > kMaxProcesses ? kMaxProcesses : grown;
        void* moved = std::realloc(items, grown * sizeof(Item));
        if (moved == nullptr) {
            return false;
        }
        items = static_cast<Item*>(moved);
        capacity = grown;
    }
    items[count++] = item;
    return true;
}

// The pid a /proc entry name stands for, 0 when it names no process or thread.
pid_t pid_named(const char* name) {
    char* end = nullptr;
    const long pid = std::strtol(name, &end, 10);
    return pid > 0 && end != name && *end == '\0' ? static_cast<pid_t>(pid) : 0;
}

// What /proc/<pid>/status says of the process's parent; false when it cannot be read. Not
// /proc/<pid>/stat, which (like exe, environ and wchan) blocks its reader while the process is
// held in its exec by a file system that stopped answering; status answers all the same.
bool read_row(pid_t pid, Row& row) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // "PPid:" comes within the first lines, after the name (at most 64 bytes, escaped).
    char status[1024];
    const ssize_t got = ::read(fd, status, sizeof status - 1);
    ::close(fd);
    if (got <= 0) {
        return false;
    }
    status[got] = '\0';
    const char* line = std::strstr(status, "\nPPid:");
    int parent = 0;
    if (line == nullptr || std::sscanf(line, "\nPPid: %d", &parent) != 1) {
        return false;
    }
    row = Row{pid, static_cast<pid_t>(parent)};
    return true;
}

} // namespace

ProcessesBelow::~ProcessesBelow() {
    std::free(pids_);
}

bool ProcessesBelow::holds(pid_t pid) const {
    for (std::size_t i = 0; i < count_; ++i) {
        if (pids_[i] == pid) {
            return true;
        }
    }
    return false;
}

bool ProcessesBelow::add(pid_t pid) {
    // A process reparented while we walk (its parent ended) may be listed twice.
    return holds(pid) || append(pids_, count_, capacity_, pid);
}

// Adds the children every thread of `parent` lists. False when the list is full or memory runs
// out; a parent that has gone meanwhile simply has no children.
bool ProcessesBelow::add_children_from_files(pid_t parent) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task", static_cast<int>(parent));
    DIR* tasks = ::opendir(path);
    if (tasks == nullptr) {
        return true;
    }
    bool room = true;
    while (const dirent* entry = ::readdir(tasks)) {
        const pid_t task = pid_named(entry->d_name);
        if (task == 0) {
            continue;
        }
        std::snprintf(path, sizeof path, "/proc/%d/task/%d/children", static_cast<int>(parent),
                      static_cast<int>(task));
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // "pid pid pid ": a number may be cut between two reads.
        char chunk[4096];
        long pid = 0;
        ssize_t got = 0;
        while (room && (got = ::read(fd, chunk, sizeof chunk)) > 0) {
            for (ssize_t i = 0; i < got && room; ++i) {
                if (chunk[i] >= '0' && chunk[i] <= '9') {
                    pid = pid * 10 + (chunk[i] - '0');
                } else if (pid > 0) {
                    room = add(static_cast<pid_t>(pid));
                    pid = 0;
                }
            }
        }
        if (room && pid > 0) {
            room = add(static_cast<pid_t>(pid));
        }
        ::close(fd);
        if (!room) {
            break;
        }
    }
    ::closedir(tasks);
    return room;
}

// Where the kernel keeps no children files: every process /proc lists, read once, and those
// whose parent is `root` or below it taken.
bool ProcessesBelow::read_whole_list(pid_t root) {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return false;
    }
    Row* rows = nullptr;
    std::size_t rows_count = 0;
    std::size_t rows_capacity = 0;
    bool complete = true;
    while (const dirent* entry = ::readdir(proc)) {
        Row row;
        const pid_t pid = pid_named(entry->d_name);
        if (pid != 0 && read_row(pid, row) && !append(rows, rows_count, rows_capacity, row)) {
            complete = false;
            break;
        }
    }
    ::closedir(proc);
    // Breadth first: the parents found so far, in the order found, each looked for among the rows.
    for (std::size_t parent = 0; parent <= count_ && complete; ++parent) {
        const pid_t looked_for = parent == 0 ? root : pids_[parent - 1];
        for (std::size_t i = 0; i < rows_count && complete; ++i) {
            if (rows[i].parent == looked_for) {
                complete = add(rows[i].pid);
            }
        }
    }
    std::free(rows);
    return complete && rows_count > 0;
}

bool ProcessesBelow::read(pid_t root) {
    count_ = 0;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/children", static_cast<int>(root),
                  static_cast<int>(root));
    if (::access(path, F_OK) != 0) {
        std::snprintf(path, sizeof path, "/proc/%d/task/%d", static_cast<int>(root),
                      static_cast<int>(root));
        // The process is listed but its children are not: a kernel without children files.
        return ::access(path, F_OK) == 0 && read_whole_list(root);
    }
    if (!add_children_from_files(root)) {
        return false;
    }
    // Breadth first: what was found is walked in its turn, and adds what it started.
    for (std::size_t i = 0; i < count_; ++i) {
        if (!add_children_from_files(pids_[i])) {
            return false;
        }
    }
    return true;
}

bool kill_all_below(pid_t root) {
    ProcessesBelow walks[2];
    for (int pass = 0; pass < kMaxKillPasses; ++pass) {
        ProcessesBelow& now = walks[pass % 2];
        const ProcessesBelow& before = walks[(pass + 1) % 2];
        // A walk cut short by its bound still names processes to kill; the next finds the rest.
        if (!now.read(root) && now.size() == 0) {
            return pass > 0;
        }
        bool found_new = false;
        for (std::size_t i = 0; i < now.size(); ++i) {
            (void)::kill(now[i], SIGKILL);
            found_new = found_new || !before.holds(now[i]);
        }
        if (!found_new) {
            return true;
        }
    }
    return true;
}

} // namespace tessaline::process_tree_walk
