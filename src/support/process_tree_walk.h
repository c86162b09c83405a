#pragma once

// The processes below one process (its children, theirs, and so on), found by walking down from
// it through /proc/<pid>/task/<tid>/children, so that nothing outside that subtree is read: a
// stranger's /proc entries may block (a program held by a hung network file system), ours are
// read only where the kernel lists them as children. Only where the kernel keeps no children
// files is every process /proc lists read instead, by its status file alone, which answers even
// for a process held in its exec. Every walk and every kill is bounded.
//
// libc only, without exceptions or allocation beyond malloc, so that the child supervisor
// (src/child_supervisor/) uses it as Tessaline does.

#include <cstddef>
#include <sys/types.h>

namespace tessaline::process_tree_walk {

// At most this many processes are listed in one walk; a larger subtree (a fork loop) is found
// by the next walk, once what this one found is killed.
inline constexpr std::size_t kMaxProcesses = 8192;

// At most this many walks in one kill; each after the first runs only because the one before it
// found someone new, which a killed process cannot start.
inline constexpr int kMaxKillPasses = 64;

class ProcessesBelow {
public:
    ProcessesBelow() = default;
    ProcessesBelow(const ProcessesBelow&) = delete;
    ProcessesBelow& operator=(const ProcessesBelow&) = delete;
    ~ProcessesBelow();

    // Lists the processes below `root` now, zombies included (they stay their parent's until
    // reaped). False when /proc tells nothing of `root` (there is no /proc, or `root` has gone)
    // or memory runs out; the list then holds what was found.
    bool read(pid_t root);

    std::size_t size() const { return count_; }
    pid_t operator[](std::size_t i) const { return pids_[i]; }
    bool holds(pid_t pid) const;

private:
    bool add(pid_t pid);
    bool add_children_from_files(pid_t parent);
    bool read_whole_list(pid_t root);

    pid_t* pids_ = nullptr;
    std::size_t count_ = 0;
    std::size_t capacity_ = 0;
};

// SIGKILL to every process below `root`, walk after walk, until a walk finds nobody the walk
// before did not (by then everything below `root` has its SIGKILL) or kMaxKillPasses walks were
// made. False when not even the first walk could be made.
bool kill_all_below(pid_t root);

} // namespace tessaline::process_tree_walk
