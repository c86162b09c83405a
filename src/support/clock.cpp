/*
 * Answers the clock interface from the standard library's clocks, through one shared object.
 */
#include "support/clock.h"

namespace tessaline {

std::int64_t SystemClock::now_ms() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Clock::Instant SystemClock::now_instant() const {
    return std::chrono::steady_clock::now();
}

const Clock& system_clock() {
    // Made on first use, once even with several threads.
    static const SystemClock clock;
    return clock;
}

} // namespace tessaline
