// tessaline-dispatch: runs the real command dispatcher and services without a window, so that
// integration tests (and anyone checking behaviour from outside) can drive every command.
//
// Standard input carries one request per line:
//   {"id":N,"cmd":NAME,"args":{...},"window":"quick"}       ("window" optional, default "quick")
// Standard output carries one line per reply, channel message and wake event:
//   {"id":N,"ok":true,"value":V}   {"id":N,"ok":false,"error":E}
//   {"channel":K,"message":M}      {"event":"tessaline-usage-wake"}
// A channel argument is written {"channel":K}. Requests run concurrently, as the page's do;
// the driver exits 0 once standard input is closed and every reply has been written.

#ifndef TESSALINE_TEST_HOOKS
#error "tessaline-dispatch is a test tool and is built only with the test hooks"
#endif

#include "platform/main_thread.h"
#include "providers/pending_changes.h"
#include "shell/command_registration.h"
#include "shell/dispatcher.h"
#include "shell/page_connection.h"
#include "shell/reply.h"
#include "shell/task_pool.h"
#include "support/json.h"
#include "support/process_setup.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace tessaline;
using namespace tessaline::shell;

// Standard output, one whole line at a time whichever thread writes.
class LineWriter {
public:
    // False once standard output is gone (the reader closed it).
    bool write_line(std::string line) {
        line.push_back('\n');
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
                broken_ = true;
                return false;
            }
            rest.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    }

private:
    std::mutex mutex_;
    bool broken_ = false;
};

// The page, as lines on standard output. Channel indexes and end notices matter only to a
// real page, which may receive messages out of order; lines are already in order.
class DriverPage final : public PageConnection {
public:
    explicit DriverPage(LineWriter& out) : out_(out) {}

    bool send_channel_message(std::uint32_t channel, std::uint32_t /*index*/,
                              std::string_view message_json) override {
        std::string line;
        JsonWriter object(line);
        object.begin_object();
        object.key("channel");
        object.u64(channel);
        object.key("message");
        object.raw(message_json);
        object.end_object();
        return out_.write_line(std::move(line));
    }

    void close_channel(std::uint32_t /*channel*/, std::uint32_t /*end*/) override {}

    void fire_usage_wake() override { out_.write_line(R"({"event":"tessaline-usage-wake"})"); }

private:
    LineWriter& out_;
};

// The driver's main thread: one loop thread that runs posted work in order, as the desktop's
// event loop does. Work still queued when it is destroyed runs first.
class LoopMainThread final : public platform::MainThread {
public:
    LoopMainThread() : thread_([this] { loop(); }) {}
    ~LoopMainThread() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_one();
        thread_.join();
    }

    void post(std::function<void()> work) override {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
        }
        ready_.notify_one();
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) {
                return;
            }
            auto work = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            try {
                work();
            } catch (...) {
            }
            work = nullptr;
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

// Counts the requests whose reply has not been written yet.
class OutstandingReplies {
public:
    void add() {
        std::lock_guard lock(mutex_);
        ++count_;
    }
    void done() {
        std::lock_guard lock(mutex_);
        if (--count_ == 0) {
            all_done_.notify_all();
        }
    }
    void wait_for_all() {
        std::unique_lock lock(mutex_);
        all_done_.wait(lock, [this] { return count_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable all_done_;
    std::size_t count_ = 0;
};

std::string reply_line(const nlohmann::json& id, const CommandOutcome& outcome) {
    std::string line;
    JsonWriter object(line);
    object.begin_object();
    object.key("id");
    object.raw(write_json_compact(id));
    write_envelope_members(object, outcome);
    object.end_object();
    return line;
}

std::string invalid_request_text(std::string_view what) {
    return "Invalid request: " + std::string(what);
}

struct Request {
    nlohmann::json id;
    CommandCall call;
};

// Reads one request line. On failure the id (null when it could not be read) and the text.
std::expected<Request, std::pair<nlohmann::json, std::string>> read_request(std::string_view line) {
    auto parsed = parse_json(line, JsonReadOptions{.refuse_duplicate_keys = true});
    if (!parsed) {
        return std::unexpected(std::pair(nlohmann::json(), invalid_request_text(parsed.error())));
    }
    if (!parsed->is_object()) {
        return std::unexpected(
            std::pair(nlohmann::json(), invalid_request_text("a request is a JSON object")));
    }
    auto& object = *parsed;
    Request request;
    if (auto id = object.find("id"); id != object.end() && id->is_number_integer()) {
        request.id = *id;
    } else {
        return std::unexpected(
            std::pair(nlohmann::json(), invalid_request_text("\"id\" must be an integer")));
    }
    auto cmd = object.find("cmd");
    if (cmd == object.end() || !cmd->is_string()) {
        return std::unexpected(
            std::pair(request.id, invalid_request_text("\"cmd\" must be a text")));
    }
    request.call.name = cmd->get<std::string>();
    if (auto args = object.find("args"); args != object.end()) {
        request.call.args = std::move(*args);
    }
    if (auto window = object.find("window"); window != object.end()) {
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

} // namespace

int main() {
    prepare_process();

    LineWriter out;
    OutstandingReplies outstanding;
    std::atomic<bool> panel_pinned{false};
    LoopMainThread main_thread;
    TaskPool tasks;
    auto page = std::make_shared<DriverPage>(out);

    CommandBodies bodies;
    register_shell_commands(bodies,
                            ShellCommandServices{.pending_changes = pending_connection_changes(),
                                                 .panel_pinned = panel_pinned,
                                                 .tray_menu = {}});
    register_provider_commands(bodies);
    register_additional_provider_commands(bodies);
    register_history_commands(bodies);
    Dispatcher dispatcher(std::move(bodies), main_thread, tasks);

    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (blank(line)) {
            continue;
        }
        outstanding.add();
        auto request = read_request(line);
        if (!request) {
            out.write_line(
                reply_line(request.error().first,
                           CommandOutcome{false, write_json_compact(request.error().second)}));
            outstanding.done();
            continue;
        }
        request->call.reply =
            make_reply([&out, &outstanding, id = request->id](CommandOutcome outcome) {
                out.write_line(reply_line(id, outcome));
                outstanding.done();
            });
        request->call.context.page = page;
        auto reply = request->call.reply;
        const std::string name = request->call.name;
        if (!dispatcher.dispatch_command(std::move(request->call))) {
            reply->reject_text(command_not_found_text(name));
        }
    }
    outstanding.wait_for_all();
    return 0;
}
