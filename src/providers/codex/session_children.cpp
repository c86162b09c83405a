#include "providers/codex/session_children.h"

#include "support/page_text.h"

namespace tessaline {

namespace {

std::unexpected<std::string> exiting() {
    return std::unexpected(std::string(page_text("The application is exiting.")));
}

} // namespace

std::expected<ChildProcess, std::string> CodexSessionChildren::start(const Spawn& spawn) {
    if (closed()) {
        return exiting();
    }
    auto child = spawn();
    if (!child) {
        return child;
    }
    {
        std::lock_guard hold(mutex_);
        if (!closed_) {
            running_.push_back(child->running());
            return child;
        }
    }
    child->end();
    return exiting();
}

void CodexSessionChildren::end(ChildProcess& child) {
    // Ended without the lock: a child that takes the whole grace must hold neither another
    // session's start nor the exit. It stays ours, unreaped, until it is unlisted below.
    child.kill_group();
    {
        std::lock_guard hold(mutex_);
        std::erase_if(running_, [&](const RunningChild& c) { return c.pid == child.pid(); });
    }
    child.end();
}

void CodexSessionChildren::kill_all() {
    std::lock_guard hold(mutex_);
    closed_ = true;
    end_running_children(running_);
}

std::size_t CodexSessionChildren::size() const {
    std::lock_guard hold(mutex_);
    return running_.size();
}

bool CodexSessionChildren::closed() const {
    std::lock_guard hold(mutex_);
    return closed_;
}

CodexSessionChildren& codex_session_children() {
    static CodexSessionChildren children;
    return children;
}

} // namespace tessaline
