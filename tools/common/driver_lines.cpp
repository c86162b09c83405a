/*
 * Turns input lines into dispatcher calls, and outcomes, channel messages and wakes into JSON
 * lines. dispatch_line drives it: read_request parses the line, and a reply callback keeps the id
 * until reply_line needs it. All output goes through a LineWriter, whose mutex keeps lines from
 * different threads apart.
 */
#include "common/driver_lines.h"

#include "shell/page_message.h"
#include "support/json.h"

#include <cerrno>
#include <unistd.h>

namespace tessaline::tools {

bool LineWriter::write_line(std::string line) {
    line.push_back('\n');
    // Held for the whole loop, since one line may take several writes.
    std::lock_guard lock(mutex_);
    if (broken_) {
        return false;
    }
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, rest.data(), rest.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Stays set, so no later line can follow one that was cut short.
            broken_ = true;
            return false;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool DriverPage::send_channel_message(std::uint32_t channel, std::uint32_t /*index*/,
                                      std::string_view message_json) {
    std::string line;
    JsonWriter object(line);
    object.begin_object();
    object.key("channel");
    object.u64(channel);
    object.key("message");
    // Inserted as it stands, so message_json must already be valid JSON.
    object.raw(message_json);
    object.end_object();
    return out_.write_line(std::move(line));
}

void DriverPage::fire_usage_wake() {
    out_.write_line(R"({"event":"tessaline-usage-wake"})");
}

std::string reply_line(const nlohmann::json& id, const shell::CommandOutcome& outcome) {
    std::string line;
    JsonWriter object(line);
    object.begin_object();
    object.key("id");
    object.raw(write_json_compact(id));
    shell::write_envelope_members(object, outcome);
    object.end_object();
    return line;
}

namespace {

std::string invalid_request_text(std::string_view what) {
    return "Invalid request: " + std::string(what);
}

} // namespace

std::expected<Request, std::pair<nlohmann::json, std::string>> read_request(std::string_view line) {
    auto object = shell::read_message_object(line);
    if (!object) {
        return std::unexpected(std::pair(nlohmann::json(), invalid_request_text(object.error())));
    }
    Request request;
    // The id is read before the rest so that later errors can carry it. 1.0 and "1" are refused.
    if (auto id = object->find("id"); id != object->end() && id->is_number_integer()) {
        request.id = *id;
    } else {
        return std::unexpected(
            std::pair(nlohmann::json(), invalid_request_text("\"id\" must be an integer")));
    }
    auto message = shell::take_page_message(*object);
    if (!message) {
        return std::unexpected(std::pair(request.id, invalid_request_text(message.error())));
    }
    request.call.name = std::move(message->name);
    request.call.args = std::move(message->args);
    if (auto window = object->find("window"); window != object->end()) {
        if (!window->is_string()) {
            return std::unexpected(
                std::pair(request.id, invalid_request_text("\"window\" must be a text")));
        }
        request.call.context.origin.window_label = window->get<std::string>();
    }
    return request;
}

bool blank(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

void dispatch_line(std::string_view line, shell::Dispatcher& dispatcher, LineWriter& out,
                   const std::shared_ptr<platform::PageConnection>& page,
                   std::function<void()> answered) {
    auto request = read_request(line);
    if (!request) {
        // Encoding the error text as JSON makes it a quoted string in the reply.
        out.write_line(
            reply_line(request.error().first,
                       shell::CommandOutcome{false, write_json_compact(request.error().second)}));
        if (answered) {
            answered();
        }
        return;
    }
    // The callback holds out by reference, so out must outlive every pending reply. answered runs
    // even if the write failed; otherwise a caller counting replies would wait forever.
    request->call.reply = shell::make_reply(
        [&out, answered = std::move(answered), id = request->id](shell::CommandOutcome outcome) {
            out.write_line(reply_line(id, outcome));
            if (answered) {
                answered();
            }
        });
    request->call.context.page = page;
    // The reply and name are copied first because the call is moved into the dispatcher. An
    // unknown command is then rejected through the same reply, so it too is written and counted.
    auto reply = request->call.reply;
    const std::string name = request->call.name;
    if (!dispatcher.dispatch_command(std::move(request->call))) {
        reply->reject_text(shell::command_not_found_text(name));
    }
}

} // namespace tessaline::tools
