#include "providers/connection_change.h"

#include "support/json.h"

#include <utility>

namespace tessaline {

namespace {

std::unexpected<std::string> unavailable() {
    return std::unexpected(std::string(kConnectionSettingsUnavailable));
}

} // namespace

nlohmann::json connection_change_message(std::uint32_t id, nlohmann::json snapshot) {
    nlohmann::json message = nlohmann::json::object();
    message["id"] = id;
    message["snapshot"] = std::move(snapshot);
    return message;
}

bool send_connection_change_message(platform::CallbackChannel& channel,
                                    const nlohmann::json& message) {
    return channel.send(write_json_compact(message));
}

std::expected<void, std::string>
confirm_connection_change(std::optional<platform::CallbackChannel>& ready,
                          PendingConnectionChanges& registry, std::chrono::milliseconds wait) {
    return confirm_connection_change(ready, registry, wait, nlohmann::json());
}

std::expected<void, std::string>
confirm_connection_change(std::optional<platform::CallbackChannel>& ready,
                          PendingConnectionChanges& registry, std::chrono::milliseconds wait,
                          nlohmann::json snapshot) {
    if (!ready) {
        return {};
    }
    const std::uint32_t id = registry.next_change_id();
    auto answer = make_change_answer_channel();
    {
        auto registered = registry.register_connection_change(id, std::move(answer.sender));
        if (!registered) {
            return unavailable();
        }
        // A sender this id replaced (after the counter wrapped) is dropped here, so its waiter
        // sees that no answer will come.
    }
    bool saved = false;
    if (send_connection_change_message(*ready,
                                       connection_change_message(id, std::move(snapshot)))) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        saved = std::move(answer.receiver).wait_until(deadline).value_or(false);
    } else {
        // The page never learnt the id: stop listening before the entry goes.
        [[maybe_unused]] auto stopped = std::move(answer.receiver);
    }
    if (!registry.remove_connection_change(id)) {
        return unavailable();
    }
    if (!saved) {
        return unavailable();
    }
    return {};
}

} // namespace tessaline
