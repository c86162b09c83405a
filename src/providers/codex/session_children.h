#pragma once

#include "support/process.h"

#include <cstddef>
#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tessaline {

// The app-server children whose sessions are running, so that the application's exit can end
// them. Each child leads a process group of its own and runs under the child supervisor, and is
// ended as every run ends: everything it started, wherever that went, then its whole group. The
// CLI starts helpers of its own (a signed-out CLI runs git), which would otherwise live on without
// a parent. A child is ended while it is still listed and unreaped, and only then unlisted and
// reaped, so the exit never signals a pid or group id that has been freed (and may belong to
// someone else). Thread-safe.
class CodexSessionChildren {
public:
    using Spawn = std::function<std::expected<ChildProcess, std::string>()>;

    // Runs `spawn` without holding the registry's lock (a start can take its whole limit: a CLI
    // on a file system that stops answering), so that no other session and not the exit waits
    // for it, then lists the child. A child whose start ended after the exit kill is ended at
    // once and never listed; the error is then the exiting text, as for a start after the exit.
    std::expected<ChildProcess, std::string> start(const Spawn& spawn);
    // Ends `child` and its group, unlists it, and reaps it.
    void end(ChildProcess& child);
    // Ends every listed child within one grace and refuses every later start.
    void kill_all();
    std::size_t size() const;

private:
    bool closed() const;

    mutable std::mutex mutex_;
    std::vector<RunningChild> running_;
    bool closed_ = false;
};

// The process-wide registry of the Codex sessions.
CodexSessionChildren& codex_session_children();

} // namespace tessaline
