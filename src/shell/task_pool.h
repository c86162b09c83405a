#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaline::shell {

// The workers that run command bodies. A body may block for a long time (a child process, a
// secret-store prompt, a connection change waiting 30 s for the page), so the pool never makes
// a task wait for a busy worker: a task that finds no idle worker gets a new thread. Workers
// that stay idle for `idle_limit` end, so a burst does not leave its threads behind.
class TaskPool {
public:
    using Task = std::move_only_function<void()>;

    explicit TaskPool(std::chrono::milliseconds idle_limit = std::chrono::seconds(60));
    // Runs every task already submitted to its end, then joins the workers.
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Starts `task` on an idle worker or a new one. An exception that escapes a task is
    // swallowed: the task owns its own error reporting. A task submitted while the pool is
    // being destroyed is dropped, which destroys what it captured.
    void submit(Task task);

    // Workers alive now, busy or idle.
    std::size_t worker_count() const;

private:
    void work(std::list<std::thread>::iterator self);
    void join_finished(std::unique_lock<std::mutex>& lock);

    const std::chrono::milliseconds idle_limit_;
    mutable std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable worker_ended_;
    std::deque<Task> queue_;
    std::list<std::thread> workers_;
    // Threads of workers that have ended, joined by the next submit or the destructor.
    std::vector<std::thread> finished_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

} // namespace tessaline::shell
