/*
 * Passes one yes-or-no answer from the thread that gets it to the thread that waits for it. Both
 * ends of a channel share one slot, whose mutex guards the value and the two "gone" flags, so a
 * delivery and a giving up cannot overlap. The registry holds the sending end under its change id;
 * finishing takes it out and sends, while removing the entry destroys the sender, which wakes a
 * waiter with no answer. The sender has to be registered before the finish for its id arrives,
 * since an unknown id is answered with a failure.
 */
#include "providers/pending_changes.h"

#include <condition_variable>
#include <utility>

namespace tessaline {

namespace detail {

// The shared state of one answer: one value at most, and whether either end has gone.
struct AnswerSlot {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<bool> value;
    bool sender_gone = false;
    bool receiver_gone = false;
};

} // namespace detail

namespace {

std::unexpected<std::string> unavailable() {
    return std::unexpected(std::string(kConnectionSettingsUnavailable));
}

} // namespace

ChangeAnswerSender::ChangeAnswerSender(std::shared_ptr<detail::AnswerSlot> slot)
    : slot_(std::move(slot)) {}

ChangeAnswerSender& ChangeAnswerSender::operator=(ChangeAnswerSender&& other) noexcept {
    if (this != &other) {
        // The old slot is told first that its sender has gone; a plain overwrite would leave that
        // waiter sleeping until its deadline.
        drop();
        slot_ = std::move(other.slot_);
    }
    return *this;
}

ChangeAnswerSender::~ChangeAnswerSender() {
    drop();
}

bool ChangeAnswerSender::send(bool saved) && {
    // Moving the slot out empties this end, so the destructor's drop() finds nothing to do and a
    // second send returns false.
    auto slot = std::move(slot_);
    if (!slot) {
        return false;
    }
    std::lock_guard lock(slot->mutex);
    slot->sender_gone = true;
    if (slot->receiver_gone) {
        return false;
    }
    slot->value = saved;
    slot->changed.notify_all();
    return true;
}

void ChangeAnswerSender::drop() noexcept {
    if (!slot_) {
        return;
    }
    {
        std::lock_guard lock(slot_->mutex);
        slot_->sender_gone = true;
        slot_->changed.notify_all();
    }
    // Released only after the lock's scope has ended: this may be the last owner, and freeing the
    // slot would otherwise destroy a mutex that is still held.
    slot_.reset();
}

ChangeAnswerReceiver::ChangeAnswerReceiver(std::shared_ptr<detail::AnswerSlot> slot)
    : slot_(std::move(slot)) {}

ChangeAnswerReceiver& ChangeAnswerReceiver::operator=(ChangeAnswerReceiver&& other) noexcept {
    if (this != &other) {
        stop_listening();
        slot_ = std::move(other.slot_);
    }
    return *this;
}

ChangeAnswerReceiver::~ChangeAnswerReceiver() {
    stop_listening();
}

std::optional<bool>
ChangeAnswerReceiver::wait_until(std::chrono::steady_clock::time_point deadline) && {
    auto slot = std::move(slot_);
    if (!slot) {
        return std::nullopt;
    }
    std::unique_lock lock(slot->mutex);
    // The condition is tested before sleeping, so an answer sent before the wait began is returned
    // at once, even when the deadline has already passed.
    slot->changed.wait_until(lock, deadline,
                             [&] { return slot->value.has_value() || slot->sender_gone; });
    // Decided under the slot's lock: a send after this point learns that nobody listens.
    slot->receiver_gone = true;
    return slot->value;
}

void ChangeAnswerReceiver::stop_listening() noexcept {
    if (!slot_) {
        return;
    }
    {
        std::lock_guard lock(slot_->mutex);
        // No notification is needed, because a sender does not wait; it reads this flag when it
        // sends.
        slot_->receiver_gone = true;
    }
    slot_.reset();
}

ChangeAnswerChannel make_change_answer_channel() {
    auto slot = std::make_shared<detail::AnswerSlot>();
    return ChangeAnswerChannel{ChangeAnswerSender(slot), ChangeAnswerReceiver(slot)};
}

std::uint32_t PendingConnectionChanges::next_change_id() {
    // Unsigned arithmetic wraps, so the id after 4,294,967,295 is 0.
    return counter_.fetch_add(1);
}

// Runs `operation` under the registry's lock. A broken registry refuses; an exception that
// escapes the operation breaks it, because the map may then be half-changed.
template <typename Operation> auto PendingConnectionChanges::locked(Operation&& operation) {
    using Result = decltype(operation());
    std::lock_guard lock(mutex_);
    if (broken_) {
        return Result(unavailable());
    }
    try {
        // A failure returned as a value, such as an unknown id, passes through and leaves the
        // registry usable; only an exception breaks it.
        return operation();
    } catch (...) {
        broken_ = true;
        return Result(unavailable());
    }
}

std::expected<std::optional<ChangeAnswerSender>, std::string>
PendingConnectionChanges::register_connection_change(std::uint32_t id, ChangeAnswerSender sender) {
    return locked([&]() -> std::expected<std::optional<ChangeAnswerSender>, std::string> {
        // When the id is already present, try_emplace leaves its arguments unmoved, which is what
        // allows `sender` to be used again below.
        auto [entry, inserted] = entries_.try_emplace(id, std::move(sender));
        if (inserted) {
            return std::optional<ChangeAnswerSender>();
        }
        // Moving the old sender out first leaves the entry without a slot, so the assignment below
        // drops nothing and the replaced waiter hears only when the returned sender is destroyed.
        std::optional<ChangeAnswerSender> previous(std::move(entry->second));
        entry->second = std::move(sender);
        return previous;
    });
}

std::expected<void, std::string>
PendingConnectionChanges::remove_connection_change(std::uint32_t id) {
    return locked([&]() -> std::expected<void, std::string> {
        entries_.erase(id);
        return {};
    });
}

std::expected<void, std::string>
PendingConnectionChanges::finish_connection_change(std::uint32_t id, bool saved) {
    return locked([&]() -> std::expected<void, std::string> {
        auto entry = entries_.find(id);
        if (entry == entries_.end()) {
            return unavailable();
        }
        // Taken out before the send, so a second finish for the same id fails whether or not the
        // waiter was still listening.
        ChangeAnswerSender sender = std::move(entry->second);
        entries_.erase(entry);
        if (!std::move(sender).send(saved)) {
            return unavailable();
        }
        return {};
    });
}

PendingConnectionChanges& pending_connection_changes() {
    static PendingConnectionChanges registry;
    return registry;
}

} // namespace tessaline
