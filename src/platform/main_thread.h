#pragma once

#include <functional>

namespace tessaline::platform {

// Runs work on the thread that owns the windows. Safe to call from any thread; never waits
// for the work to run.
class MainThread {
public:
    virtual ~MainThread() = default;
    virtual void post(std::function<void()> work) = 0;
};

} // namespace tessaline::platform
