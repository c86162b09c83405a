#pragma once

#include <cstdint>
#include <optional>

namespace tessaline {

// What a thread did that may hold it, as the kernel counts it for the thread: its reads (each
// read system call: of a file, a socket, a pipe) and its waits (each time it went to sleep: on
// a lock, a condition, a reply, a file system that is slow to answer).
struct ThreadActivity {
    std::uint64_t reads = 0;
    std::uint64_t waits = 0;

    ThreadActivity& operator+=(const ThreadActivity& more) {
        reads += more.reads;
        waits += more.waits;
        return *this;
    }
    bool operator==(const ThreadActivity&) const = default;
};

// Counts what the calling thread does from the meter's making until since() is asked, on that
// same thread. The meter's own look at the counts is left out of them, and so is a sleep for a
// page of the program brought in from disk (a major fault), which is the machine's doing, not
// the code's.
class ThreadActivityMeter {
public:
    ThreadActivityMeter();

    // What the thread did since the meter was made; none where the kernel does not tell.
    std::optional<ThreadActivity> since() const;

private:
    struct Counts {
        std::uint64_t reads = 0;
        std::uint64_t sleeps = 0;
        std::uint64_t major_faults = 0;
    };
    static std::optional<Counts> counts();

    std::optional<Counts> start_;
};

} // namespace tessaline
