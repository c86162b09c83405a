#pragma once

#include <mutex>
#include <utility>

namespace tessaline {

// A value that can only be reached with its mutex held: `lock()` gives a handle through which
// the value is used, and the mutex is released when the handle goes. Nothing else gets at the
// value, so forgetting the lock does not compile.
//
//     Guarded<std::vector<Entry>> entries;
//     entries.lock()->push_back(entry);          // one step under the lock
//     { auto held = entries.lock(); ... }        // several steps under one lock
template <typename T> class Guarded {
public:
    // `V` is T, or const T for a handle from a const Guarded.
    template <typename V> class Handle {
    public:
        V* operator->() const noexcept { return value_; }
        V& operator*() const noexcept { return *value_; }

    private:
        friend class Guarded;
        Handle(std::mutex& mutex, V& value) : lock_(mutex), value_(&value) {}

        std::unique_lock<std::mutex> lock_;
        V* value_;
    };

    Guarded() = default;
    template <typename... Args>
    explicit Guarded(std::in_place_t, Args&&... args) : value_(std::forward<Args>(args)...) {}
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    Handle<T> lock() { return Handle<T>(mutex_, value_); }
    Handle<const T> lock() const { return Handle<const T>(mutex_, value_); }

private:
    mutable std::mutex mutex_;
    T value_{};
};

} // namespace tessaline
