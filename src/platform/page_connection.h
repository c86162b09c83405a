#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace tessaline::platform {

// The page that sent a call, as the shell reaches it besides the reply: the messages of the
// callback channels a command received, and the wake event. The WebKit bridge implements it
// with script evaluation on the main thread; the headless driver prints lines. Safe to call
// from any thread.
class PageConnection {
public:
    virtual ~PageConnection() = default;

    // Delivers message number `index` (0, 1, ... per channel) of `channel`, compact JSON text.
    // False when the page cannot be reached any more.
    virtual bool send_channel_message(std::uint32_t channel, std::uint32_t index,
                                      std::string_view message_json) = 0;
    // Tells the page that `channel` carried `end` messages and will carry no more, so it can
    // drop the channel's handler.
    virtual void close_channel(std::uint32_t channel, std::uint32_t end) = 0;
    // Fires the "tessaline-usage-wake" event into the page.
    virtual void fire_usage_wake() = 0;
};

// A callback channel that a call passed as an argument ({"channel": K}, K chosen by the page).
// Messages carry increasing indexes; the channel closes when the command drops it.
class CallbackChannel {
public:
    CallbackChannel(std::shared_ptr<PageConnection> page, std::uint32_t id)
        : page_(std::move(page)), id_(id) {}
    CallbackChannel(CallbackChannel&& other) noexcept;
    CallbackChannel& operator=(CallbackChannel&& other) noexcept;
    CallbackChannel(const CallbackChannel&) = delete;
    CallbackChannel& operator=(const CallbackChannel&) = delete;
    ~CallbackChannel();

    std::uint32_t id() const { return id_; }

    // Sends one JSON message; false when the page cannot be reached.
    bool send(std::string_view message_json);

private:
    void close() noexcept;

    std::shared_ptr<PageConnection> page_;
    std::uint32_t id_ = 0;
    std::uint32_t next_index_ = 0;
};

} // namespace tessaline::platform
