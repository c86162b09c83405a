#include "shell/task_pool.h"

#include <system_error>

namespace tessaline::shell {

TaskPool::TaskPool(std::chrono::milliseconds idle_limit) : idle_limit_(idle_limit) {}

TaskPool::~TaskPool() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    work_ready_.notify_all();
    worker_ended_.wait(lock, [this] { return workers_.empty(); });
    join_finished(lock);
}

void TaskPool::submit(Task task) {
    std::unique_lock lock(mutex_);
    if (stopping_) {
        lock.unlock();
        task = nullptr;
        return;
    }
    join_finished(lock);
    queue_.push_back(std::move(task));
    // Idle workers that were already woken but have not yet taken a task still count as idle;
    // each takes one task, so a new thread is needed once the queue outgrows them.
    if (idle_ >= queue_.size()) {
        work_ready_.notify_one();
        return;
    }
    try {
        workers_.emplace_back();
        auto self = std::prev(workers_.end());
        *self = std::thread([this, self] { work(self); });
    } catch (const std::system_error&) {
        workers_.pop_back();
        // No thread to be had: a running worker takes the task once it is free. With no worker
        // at all nobody ever would, so the task is dropped (its reply then reports failure).
        if (workers_.empty()) {
            auto dropped = std::move(queue_.back());
            queue_.pop_back();
            lock.unlock();
        }
    }
}

std::size_t TaskPool::worker_count() const {
    std::lock_guard lock(mutex_);
    return workers_.size();
}

void TaskPool::work(std::list<std::thread>::iterator self) {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        const bool woken = work_ready_.wait_for(lock, idle_limit_,
                                                [this] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (!queue_.empty()) {
            Task task = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            try {
                task();
            } catch (...) {
            }
            // Whatever the task captured is released before the pool's lock is taken again.
            task = nullptr;
            lock.lock();
            continue;
        }
        if (stopping_ || !woken) {
            break;
        }
    }
    finished_.push_back(std::move(*self));
    workers_.erase(self);
    worker_ended_.notify_all();
}

void TaskPool::join_finished(std::unique_lock<std::mutex>& lock) {
    if (finished_.empty()) {
        return;
    }
    auto threads = std::move(finished_);
    finished_.clear();
    lock.unlock();
    for (auto& thread : threads) {
        thread.join();
    }
    lock.lock();
}

} // namespace tessaline::shell
