#pragma once

// What the command drivers share: one request per line on standard input, one reply, channel
// message or wake event per line on standard output (see tessaline-dispatch for the forms).

#include "platform/page_connection.h"
#include "shell/dispatcher.h"
#include "shell/reply.h"

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace tessaline::tools {

// Standard output, one whole line at a time whichever thread writes.
class LineWriter {
public:
    // False once standard output is gone (the reader closed it).
    bool write_line(std::string line);

private:
    std::mutex mutex_;
    bool broken_ = false;
};

// The page, as lines on standard output. Channel indexes and end notices matter only to a
// real page, which may receive messages out of order; lines are already in order.
class DriverPage final : public platform::PageConnection {
public:
    explicit DriverPage(LineWriter& out) : out_(out) {}

    bool send_channel_message(std::uint32_t channel, std::uint32_t index,
                              std::string_view message_json) override;
    void close_channel(std::uint32_t /*channel*/, std::uint32_t /*end*/) override {}
    void fire_usage_wake() override;

private:
    LineWriter& out_;
};

std::string reply_line(const nlohmann::json& id, const shell::CommandOutcome& outcome);

struct Request {
    nlohmann::json id;
    shell::CommandCall call;
};

// Reads one request line. On failure the id (null when it could not be read) and the text.
std::expected<Request, std::pair<nlohmann::json, std::string>> read_request(std::string_view line);

bool blank(std::string_view line);

// Reads one request line and starts its command; the reply (or the answer to a line that is no
// request) is written as its own line, after which `answered` runs, on whichever thread settled
// the reply.
void dispatch_line(std::string_view line, shell::Dispatcher& dispatcher, LineWriter& out,
                   const std::shared_ptr<platform::PageConnection>& page,
                   std::function<void()> answered);

} // namespace tessaline::tools
