#include "support/ticket_lock.h"

namespace tessaline {

void TicketLock::lock() {
    std::unique_lock guard(mutex_);
    const std::uint64_t ticket = next_ticket_++;
    turn_.wait(guard, [&] { return now_serving_ == ticket; });
}

void TicketLock::unlock() {
    {
        std::lock_guard guard(mutex_);
        ++now_serving_;
    }
    // Every waiter checks whether its ticket came up; the queues here are a handful long.
    turn_.notify_all();
}

std::size_t TicketLock::contenders() const {
    std::lock_guard guard(mutex_);
    return static_cast<std::size_t>(next_ticket_ - now_serving_);
}

} // namespace tessaline
