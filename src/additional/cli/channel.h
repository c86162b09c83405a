#pragma once

// A bounded hand-over from one thread to another with a fixed number of slots. The sending side
// waits while every slot is taken and gives up once the receiving side is gone; the receiving
// side waits up to a deadline and learns when the sender is gone. Either side may be dropped at
// any moment; the shared state lives until both are.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <utility>

namespace tessaline {

enum class ReceiveFailure { timed_out, closed };

template <typename T> class Channel {
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<T> queue;
        std::size_t slots;
        bool sender_gone = false;
        bool receiver_gone = false;
    };

public:
    class Sender {
    public:
        explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}
        Sender(Sender&&) noexcept = default;
        Sender& operator=(Sender&&) noexcept = default;
        ~Sender() {
            if (state_) {
                std::lock_guard lock(state_->mutex);
                state_->sender_gone = true;
                state_->changed.notify_all();
            }
        }

        // False when the receiver is gone (the value is dropped).
        bool send(T value) {
            std::unique_lock lock(state_->mutex);
            state_->changed.wait(lock, [&] {
                return state_->receiver_gone || state_->queue.size() < state_->slots;
            });
            if (state_->receiver_gone) {
                return false;
            }
            state_->queue.push_back(std::move(value));
            state_->changed.notify_all();
            return true;
        }

    private:
        std::shared_ptr<State> state_;
    };

    class Receiver {
    public:
        explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}
        Receiver(Receiver&&) noexcept = default;
        Receiver& operator=(Receiver&&) noexcept = default;
        ~Receiver() {
            if (state_) {
                std::lock_guard lock(state_->mutex);
                state_->receiver_gone = true;
                state_->queue.clear();
                state_->changed.notify_all();
            }
        }

        // The next value; timed_out when none came by `deadline`, closed when the sender is gone
        // and nothing is left.
        std::expected<T, ReceiveFailure>
        receive_until(std::chrono::steady_clock::time_point deadline) {
            std::unique_lock lock(state_->mutex);
            const bool ready = state_->changed.wait_until(
                lock, deadline, [&] { return !state_->queue.empty() || state_->sender_gone; });
            if (!state_->queue.empty()) {
                T value = std::move(state_->queue.front());
                state_->queue.pop_front();
                state_->changed.notify_all();
                return value;
            }
            return std::unexpected(ready ? ReceiveFailure::closed : ReceiveFailure::timed_out);
        }

    private:
        std::shared_ptr<State> state_;
    };

    static std::pair<Sender, Receiver> open(std::size_t slots) {
        auto state = std::make_shared<State>();
        state->slots = slots;
        return {Sender(state), Receiver(state)};
    }
};

} // namespace tessaline
