#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tessaline {

// The one failure text of a connection change, a token the page matches, not a sentence.
inline constexpr std::string_view kConnectionSettingsUnavailable =
    "connection_settings_unavailable";

namespace detail {
struct AnswerSlot;
}

// The answering end of one waiting connection change: carries one "saved" value. Move-only;
// dropping it unused tells the waiter that no answer will come.
class ChangeAnswerSender {
public:
    explicit ChangeAnswerSender(std::shared_ptr<detail::AnswerSlot> slot);
    ChangeAnswerSender(ChangeAnswerSender&&) noexcept = default;
    ChangeAnswerSender& operator=(ChangeAnswerSender&& other) noexcept;
    ChangeAnswerSender(const ChangeAnswerSender&) = delete;
    ChangeAnswerSender& operator=(const ChangeAnswerSender&) = delete;
    ~ChangeAnswerSender();

    // Hands `saved` to the waiter. False when the waiter has stopped listening (it gave up at
    // its deadline or went away), so nobody receives the value.
    bool send(bool saved) &&;

private:
    void drop() noexcept;
    std::shared_ptr<detail::AnswerSlot> slot_;
};

// The waiting end. Move-only; dropping it stops listening.
class ChangeAnswerReceiver {
public:
    explicit ChangeAnswerReceiver(std::shared_ptr<detail::AnswerSlot> slot);
    ChangeAnswerReceiver(ChangeAnswerReceiver&&) noexcept = default;
    ChangeAnswerReceiver& operator=(ChangeAnswerReceiver&& other) noexcept;
    ChangeAnswerReceiver(const ChangeAnswerReceiver&) = delete;
    ChangeAnswerReceiver& operator=(const ChangeAnswerReceiver&) = delete;
    ~ChangeAnswerReceiver();

    // The value sent, or none when the sender was dropped without one or `deadline` passed.
    // Giving up is atomic with respect to send(): an answer either arrives here or its sender
    // learns that it was not received, never both and never neither.
    std::optional<bool> wait_until(std::chrono::steady_clock::time_point deadline) &&;

private:
    void stop_listening() noexcept;
    std::shared_ptr<detail::AnswerSlot> slot_;
};

struct ChangeAnswerChannel {
    ChangeAnswerSender sender;
    ChangeAnswerReceiver receiver;
};
ChangeAnswerChannel make_change_answer_channel();

// The process-wide registry of connection changes that wait for the page's
// `finish_connection_change`, keyed by change id. The lock is held only for an insert, a
// removal or a delivery, never across a wait. After an unexpected failure inside the lock the
// registry is broken for good and every use by either side fails.
class PendingConnectionChanges {
public:
    explicit PendingConnectionChanges(std::uint32_t first_id = 1) : counter_(first_id) {}
    PendingConnectionChanges(const PendingConnectionChanges&) = delete;
    PendingConnectionChanges& operator=(const PendingConnectionChanges&) = delete;

    // A fresh change id: 1, 2, 3, ... wrapping to 0 after 4,294,967,295.
    std::uint32_t next_change_id();

    // Inserts or replaces the entry of `id`; the value is the sender it replaced, if any, for
    // the caller to drop (its waiter then sees no answer coming). Fails when broken.
    std::expected<std::optional<ChangeAnswerSender>, std::string>
    register_connection_change(std::uint32_t id, ChangeAnswerSender sender);

    // The waiter's clean-up after its wait ended: removes the entry of `id` when it is still
    // there. Fails when broken.
    std::expected<void, std::string> remove_connection_change(std::uint32_t id);

    // The page's answer: takes the entry of `id` out and delivers `saved`. Fails with
    // kConnectionSettingsUnavailable when no change waits under `id` (never issued, already
    // answered, or given up), when the waiter has stopped listening, or when broken.
    std::expected<void, std::string> finish_connection_change(std::uint32_t id, bool saved);

private:
    template <typename Operation> auto locked(Operation&& operation);

    std::mutex mutex_;
    bool broken_ = false;
    std::unordered_map<std::uint32_t, ChangeAnswerSender> entries_;
    std::atomic<std::uint32_t> counter_;
};

// The registry every connection change of the process uses.
PendingConnectionChanges& pending_connection_changes();

} // namespace tessaline
