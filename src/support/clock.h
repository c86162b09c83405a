#pragma once

#include <chrono>
#include <cstdint>

namespace tessaline {

// The two clocks of the program. Monotonic instants decide reuse and lock bookkeeping and are
// never stored; UTC milliseconds since the Unix epoch are what gets stored, sent or compared
// with received data. Services take a Clock so tests can move time by hand.
class Clock {
public:
    using Instant = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual std::int64_t now_ms() const = 0;
    virtual Instant now_instant() const = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t now_ms() const override;
    Instant now_instant() const override;
};

// The process-wide real clock.
const Clock& system_clock();

} // namespace tessaline
