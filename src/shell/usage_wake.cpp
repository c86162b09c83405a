#include "shell/usage_wake.h"

#include <algorithm>
#include <utility>

namespace tessaline::shell {

// ---- ThreadWakeTimer ---------------------------------------------------------------------

ThreadWakeTimer::ThreadWakeTimer() : thread_([this] { run(); }) {}

ThreadWakeTimer::~ThreadWakeTimer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_one();
    thread_.join();
}

WakeTimer::Id ThreadWakeTimer::start(std::chrono::milliseconds delay, std::function<void()> fire) {
    const auto due = std::chrono::steady_clock::now() + std::max(delay, {});
    Id id = 0;
    {
        std::lock_guard lock(mutex_);
        id = next_id_++;
        due_.emplace(std::pair(due, id), std::move(fire));
    }
    changed_.notify_one();
    return id;
}

void ThreadWakeTimer::cancel(Id id) {
    std::lock_guard lock(mutex_);
    std::erase_if(due_, [id](const auto& entry) { return entry.first.second == id; });
}

void ThreadWakeTimer::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (due_.empty()) {
            changed_.wait(lock);
            continue;
        }
        auto first = due_.begin();
        // A copy: a cancel may erase the entry while this thread waits without the lock.
        const auto due = first->first.first;
        if (std::chrono::steady_clock::now() < due) {
            changed_.wait_until(lock, due);
            continue;
        }
        auto fire = std::move(first->second);
        due_.erase(first);
        lock.unlock();
        try {
            fire();
        } catch (...) {
            // A wake that cannot reach the page is lost; the timer serves the others.
        }
        fire = nullptr;
        lock.lock();
    }
}

// ---- UsageWake ---------------------------------------------------------------------------

std::expected<void, std::string> check_usage_wake_deadline(std::optional<std::int64_t> deadline,
                                                           std::int64_t now_ms) {
    if (deadline && (*deadline < 1 || *deadline - kLongestUsageWakeMs > now_ms)) {
        return std::unexpected(std::string(kInvalidUsageWakeText));
    }
    return {};
}

// Shared with the timer callbacks, which may still run while the owner goes away.
struct UsageWake::State {
    State(WakeTimer& wake_timer, const Clock& wall_clock) : timer(wake_timer), clock(wall_clock) {}

    WakeTimer& timer;
    const Clock& clock;

    // The deadline wake. `task` names the pending deadline task (none when idle); a timer
    // callback fires only while it is still that task.
    struct PendingTask {
        std::uint64_t serial = 0;
        WakeTimer::Id timer = 0;
        std::shared_ptr<PageConnection> page;
    };
    std::mutex deadline_mutex;
    std::int64_t deadline = 0;
    std::optional<PendingTask> task;
    std::uint64_t next_serial = 1;

    // The short wake.
    std::mutex short_mutex;
    std::optional<WakeTimer::Id> short_task;
};

// Starts (or continues) the wait of deadline task `serial`. Called with the deadline lock held.
static void schedule_deadline_check(const std::shared_ptr<UsageWake::State>& state,
                                    std::uint64_t serial, std::int64_t deadline);

static void deadline_check(const std::weak_ptr<UsageWake::State>& weak, std::uint64_t serial,
                           std::int64_t deadline) {
    auto state = weak.lock();
    if (!state) {
        return;
    }
    std::shared_ptr<PageConnection> page;
    {
        std::lock_guard lock(state->deadline_mutex);
        if (!state->task || state->task->serial != serial || state->deadline != deadline) {
            return;
        }
        // The wall clock decides, read afresh after every wait: a wait may end early or late.
        if (state->clock.now_ms() < deadline) {
            schedule_deadline_check(state, serial, deadline);
            return;
        }
        page = std::move(state->task->page);
        state->task.reset();
    }
    if (page) {
        page->fire_usage_wake();
    }
}

static void schedule_deadline_check(const std::shared_ptr<UsageWake::State>& state,
                                    std::uint64_t serial, std::int64_t deadline) {
    const std::int64_t left =
        std::clamp<std::int64_t>(deadline - state->clock.now_ms(), 0, kLongestUsageWakeMs);
    std::weak_ptr<UsageWake::State> weak = state;
    state->task->timer =
        state->timer.start(std::chrono::milliseconds(left),
                           [weak, serial, deadline] { deadline_check(weak, serial, deadline); });
}

// Cancels the pending deadline task and, when `armed`, starts one for `deadline`. Called with
// the deadline lock held.
static void arm_usage_wake(const std::shared_ptr<UsageWake::State>& state, bool armed,
                           std::int64_t deadline, std::shared_ptr<PageConnection> page) {
    if (auto previous = std::exchange(state->task, std::nullopt)) {
        state->timer.cancel(previous->timer);
    }
    if (!armed) {
        return;
    }
    const std::uint64_t serial = state->next_serial++;
    state->deadline = deadline;
    state->task = UsageWake::State::PendingTask{serial, 0, std::move(page)};
    schedule_deadline_check(state, serial, deadline);
}

UsageWake::UsageWake(WakeTimer& timer, const Clock& clock)
    : state_(std::make_shared<State>(timer, clock)) {}

UsageWake::~UsageWake() {
    {
        std::lock_guard lock(state_->deadline_mutex);
        arm_usage_wake(state_, false, 0, nullptr);
    }
    std::lock_guard lock(state_->short_mutex);
    if (state_->short_task) {
        state_->timer.cancel(*state_->short_task);
    }
}

void UsageWake::set_usage_wake(std::optional<std::int64_t> deadline,
                               std::shared_ptr<PageConnection> page) {
    std::lock_guard lock(state_->deadline_mutex);
    const bool pending = state_->task.has_value();
    if (pending && deadline && *deadline == state_->deadline) {
        return; // the running wait already serves this deadline
    }
    if (!pending && !deadline) {
        return;
    }
    arm_usage_wake(state_, deadline.has_value(), deadline.value_or(0), std::move(page));
}

void UsageWake::on_system_wake(const std::shared_ptr<PageConnection>& quick_page) {
    if (!quick_page) {
        return;
    }
    {
        std::lock_guard lock(state_->deadline_mutex);
        const bool armed = state_->task.has_value() && state_->deadline > state_->clock.now_ms();
        auto page = state_->task ? state_->task->page : nullptr;
        if (state_->task) {
            arm_usage_wake(state_, armed, state_->deadline, std::move(page));
        }
    }
    quick_page->fire_usage_wake();
}

void UsageWake::wake_quick_panel(const CallContext& caller) {
    if (!caller.origin.is_window || caller.origin.window_label != kPanelWindowLabel ||
        !caller.page) {
        return;
    }
    std::lock_guard lock(state_->short_mutex);
    if (state_->short_task) {
        state_->timer.cancel(*state_->short_task);
    }
    state_->short_task =
        state_->timer.start(kShortWakeDelay, [page = caller.page] { page->fire_usage_wake(); });
}

void wake_after_read(UsageWake& wake, const CallContext& caller) noexcept {
    try {
        wake.wake_quick_panel(caller);
    } catch (...) {
    }
}

} // namespace tessaline::shell
