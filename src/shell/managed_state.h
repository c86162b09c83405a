#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace tessaline::shell {

// The services that live for the whole run (the provider services, the panel's state, the wake
// timer, the history service), one of each type, registered at start and looked up by the
// commands and handlers that use them.
class ManagedStates {
public:
    // Registers `value` as the one `T`. A type registered already keeps its first value and the
    // new one is dropped; false then.
    template <typename T> bool manage(std::shared_ptr<T> value) {
        std::lock_guard lock(mutex_);
        return states_.try_emplace(std::type_index(typeid(T)), std::move(value)).second;
    }

    // The registered `T`, or null while none is.
    template <typename T> std::shared_ptr<T> get() const {
        std::lock_guard lock(mutex_);
        const auto found = states_.find(std::type_index(typeid(T)));
        if (found == states_.end()) {
            return nullptr;
        }
        return std::static_pointer_cast<T>(found->second);
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

} // namespace tessaline::shell
