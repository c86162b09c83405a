#include "platform/page_connection.h"

#include <utility>

namespace tessaline::platform {

CallbackChannel::CallbackChannel(CallbackChannel&& other) noexcept
    : page_(std::move(other.page_)), id_(other.id_), next_index_(other.next_index_) {}

CallbackChannel& CallbackChannel::operator=(CallbackChannel&& other) noexcept {
    if (this != &other) {
        close();
        page_ = std::move(other.page_);
        id_ = other.id_;
        next_index_ = other.next_index_;
    }
    return *this;
}

CallbackChannel::~CallbackChannel() {
    close();
}

bool CallbackChannel::send(std::string_view message_json) {
    if (!page_) {
        return false;
    }
    return page_->send_channel_message(id_, next_index_++, message_json);
}

void CallbackChannel::close() noexcept {
    if (!page_) {
        return;
    }
    auto page = std::move(page_);
    page_.reset();
    try {
        page->close_channel(id_, next_index_);
    } catch (...) {
        // Closing is a courtesy to the page; a failure here must not escape a destructor.
    }
}

} // namespace tessaline::platform
