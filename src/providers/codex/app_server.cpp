#include "providers/codex/app_server.h"

#include "providers/cli_discovery.h"
#include "providers/cooldowns.h"
#include "providers/json_integers.h"
#include "support/clock.h"
#include "support/json.h"
#include "support/text.h"
#include "support/unique_fd.h"
#include "support/write_formatted.h"

#include <array>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tessaline {

namespace {

using Json = nlohmann::json;

// Request ids, fixed per purpose so that answers can be told apart without bookkeeping.
constexpr std::int64_t kInitializeId = 0;
constexpr std::int64_t kRateLimitsId = 1;
constexpr std::int64_t kLoginId = 2;

constexpr std::string_view kTokenRefreshMethod = "account/chatgptAuthTokens/refresh";
constexpr std::string_view kTokenLoginType = "chatgptAuthTokens";

// One item the reader hands to the session: a line of output, or the note that the output
// went past the session's budget.
struct ReaderItem {
    std::string line;
    bool oversize = false;
};

// The bounded queue between the reader thread and the session. Either side may leave first:
// a reader that ends lets a waiting session see the end once the queue is empty; a session
// that ends wakes a reader blocked on a full queue or on the pipe, so the reader never
// outlives the session for long even when a descendant of the server keeps the pipe open.
class LineChannel {
public:
    LineChannel() : stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    // Reader side. False when the session has gone.
    bool send(ReaderItem item) {
        std::unique_lock hold(mutex_);
        room_.wait(hold, [&] { return receiver_gone_ || items_.size() < kAppServerQueueCapacity; });
        if (receiver_gone_) {
            return false;
        }
        items_.push_back(std::move(item));
        arrived_.notify_one();
        return true;
    }

    void close_sender() {
        std::lock_guard hold(mutex_);
        sender_gone_ = true;
        arrived_.notify_all();
    }

    // Session side.
    enum class Wait { Item, TimedOut, Ended };

    Wait receive_until(SteadyInstant deadline, ReaderItem& item) {
        std::unique_lock hold(mutex_);
        if (!arrived_.wait_until(hold, deadline, [&] { return !items_.empty() || sender_gone_; })) {
            return Wait::TimedOut;
        }
        if (items_.empty()) {
            return Wait::Ended;
        }
        item = std::move(items_.front());
        items_.pop_front();
        room_.notify_one();
        return Wait::Item;
    }

    void close_receiver() {
        std::lock_guard hold(mutex_);
        receiver_gone_ = true;
        items_.clear();
        room_.notify_all();
        if (stop_) {
            std::uint64_t one = 1;
            (void)!::write(stop_.get(), &one, sizeof one);
        }
    }

    // Readable once the session has gone; -1 when it could not be made.
    int stop_fd() const { return stop_.get(); }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::condition_variable room_;
    std::deque<ReaderItem> items_;
    bool sender_gone_ = false;
    bool receiver_gone_ = false;
    UniqueFd stop_;
};

// The server's output through one fixed buffer, a line at a time.
class LineReader {
public:
    LineReader(int fd, int stop_fd) : fd_(fd), stop_fd_(stop_fd) {}

    // Up to and including the next line feed, but never more than `limit` bytes. Empty at the
    // end of the output, on a read error, or once the session has gone.
    std::string read_line(std::size_t limit) {
        std::string line;
        while (line.size() < limit) {
            if (start_ == end_ && !fill()) {
                break;
            }
            const std::size_t wanted = limit - line.size();
            std::size_t take = std::min(end_ - start_, wanted);
            const char* begin = buffer_.data() + start_;
            if (const void* feed = std::memchr(begin, '\n', take); feed != nullptr) {
                take = static_cast<std::size_t>(static_cast<const char*>(feed) - begin) + 1;
                line.append(begin, take);
                start_ += take;
                return line;
            }
            line.append(begin, take);
            start_ += take;
        }
        return line;
    }

private:
    bool fill() {
        for (;;) {
            std::array<pollfd, 2> fds{pollfd{fd_, POLLIN, 0}, pollfd{stop_fd_, POLLIN, 0}};
            const nfds_t count = stop_fd_ >= 0 ? 2 : 1;
            if (::poll(fds.data(), count, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            if (count == 2 && fds[1].revents != 0) {
                return false;
            }
            const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            if (got <= 0) {
                return false;
            }
            start_ = 0;
            end_ = static_cast<std::size_t>(got);
            return true;
        }
    }

    int fd_;
    int stop_fd_;
    std::array<char, kAppServerReadBuffer> buffer_{};
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

// Body of the reader thread: hands the server's lines to the session until the output ends,
// fails, is not UTF-8, or has used up the session's budget.
void read_app_server_lines(UniqueFd output, std::shared_ptr<LineChannel> sender) {
    LineReader reader(output.get(), sender->stop_fd());
    std::size_t budget = kAppServerOutputBudget;
    for (;;) {
        std::string line = reader.read_line(budget + 1);
        if (line.empty()) {
            break;
        }
        // The size check comes first: a line cut off at the budget may end inside a character,
        // and it must still read as too large rather than as broken output.
        if (line.size() > budget) {
            (void)sender->send(ReaderItem{{}, true});
            break;
        }
        if (!is_valid_utf8(line)) {
            break;
        }
        budget -= line.size();
        if (!sender->send(ReaderItem{std::move(line), false}) || budget == 0) {
            break;
        }
    }
    output.reset();
    sender->close_sender();
}

// The request's integer id, compared as a signed 64-bit value; none for anything else.
std::optional<std::int64_t> message_id(const Json& message) {
    if (!message.is_object()) {
        return std::nullopt;
    }
    const auto id = message.find("id");
    return id == message.end() ? std::nullopt : json_exact_i64(*id);
}

const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(std::string(key));
    return found == object.end() ? nullptr : &*found;
}

Json initialize_request(bool token_supplied) {
    Json params = {
        {"clientInfo",
         {{"name", "tessaline"}, {"title", "Tessaline"}, {"version", TESSALINE_VERSION}}}};
    if (token_supplied) {
        params["capabilities"] = {{"experimentalApi", true}};
    }
    return {{"id", kInitializeId}, {"method", "initialize"}, {"params", std::move(params)}};
}

Json initialized_notification() {
    return {{"method", "initialized"}, {"params", Json::object()}};
}

Json login_request(const AccountToken& token) {
    Json params = {{"type", kTokenLoginType}, {"accessToken", token.access_token}};
    // The server refuses a null account id; without one the member is left out.
    if (token.account_id) {
        params["chatgptAccountId"] = *token.account_id;
    }
    return {{"id", kLoginId}, {"method", "account/login/start"}, {"params", std::move(params)}};
}

Json rate_limits_request() {
    return {{"id", kRateLimitsId}, {"method", "account/rateLimits/read"}};
}

Json token_refresh_refusal(const Json& request) {
    const Json* id = member(request, "id");
    return {
        {"id", id != nullptr ? *id : Json(nullptr)},
        {"error", {{"code", -32000}, {"message", "Reconnect the account token in Tessaline."}}}};
}

// An unsigned decimal number with at most one leading "+"; none for anything else.
std::optional<std::uint64_t> parse_status_digits(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || __builtin_mul_overflow(value, std::uint64_t{10}, &value) ||
            __builtin_add_overflow(value, static_cast<std::uint64_t>(c - '0'), &value)) {
            return std::nullopt;
        }
    }
    return value;
}

// The HTTP status that older servers only put into the error text, as in
// "failed to fetch codex rate limits: GET <url> failed: 429 Too Many Requests; <details>".
std::optional<std::uint64_t> status_from_message(std::string_view message) {
    std::string_view text = message.substr(0, message.find(';'));
    bool prefixed = false;
    for (std::string_view prefix : {std::string_view("failed to fetch codex rate limits: "),
                                    std::string_view("failed to fetch rate limits: ")}) {
        if (text.starts_with(prefix)) {
            text.remove_prefix(prefix.size());
            prefixed = true;
            break;
        }
    }
    constexpr std::string_view kFailed = " failed: ";
    const auto at = text.find(kFailed);
    if (!prefixed || at == std::string_view::npos) {
        return std::nullopt;
    }
    // The first word after it: leading white space skipped, and the word ends at the next
    // white-space character. Only digits and "+" can make a status, so the scan stops at the
    // first other byte, which must then begin white space.
    const std::string_view rest = trim_unicode_white_space(text.substr(at + kFailed.size()));
    std::size_t end = 0;
    while (end < rest.size() && (rest[end] == '+' || (rest[end] >= '0' && rest[end] <= '9'))) {
        ++end;
    }
    if (end < rest.size()) {
        const std::string_view next = rest.substr(end, 3);
        if (trim_unicode_white_space(next).data() == next.data()) {
            return std::nullopt;
        }
    }
    return parse_status_digits(rest.substr(0, end));
}

// The retry value as the cooldown rules read a Retry-After header: a text as it is, a
// non-negative integer as its decimal text.
std::optional<std::string> retry_after_text(const Json* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_string()) {
        return value->get<std::string>();
    }
    if (auto seconds = json_exact_u64(*value)) {
        return std::to_string(*seconds);
    }
    return std::nullopt;
}

// Runs the exchange once the reader is going; see run_codex_app_server.
CodexQuotaResult exchange(ChildProcess& child, LineChannel& channel,
                          std::chrono::milliseconds time_limit,
                          const std::optional<AccountToken>& token) {
    auto send = [&](const Json& message, SteadyInstant deadline) {
        return send_app_server_message(child, message, deadline);
    };
    if (auto sent = send(initialize_request(token.has_value()),
                         std::chrono::steady_clock::now() + time_limit);
        !sent) {
        return codex_quota_failed(sent.error());
    }
    const SteadyInstant deadline = std::chrono::steady_clock::now() + time_limit;
    std::size_t unrelated = 0; // since the last answer the session awaited

    for (;;) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return codex_quota_failed(kCodexTimedOutMessage);
        }
        ReaderItem item;
        switch (channel.receive_until(deadline, item)) {
        case LineChannel::Wait::TimedOut:
            return codex_quota_failed(kCodexTimedOutMessage);
        case LineChannel::Wait::Ended:
            return codex_quota_failed(kCodexLookupIncompleteMessage);
        case LineChannel::Wait::Item:
            break;
        }
        if (item.oversize) {
            return codex_quota_failed(kCodexOversizeMessage);
        }
        auto parsed = parse_json(item.line);
        if (!parsed) {
            return codex_quota_failed(kCodexUnsupportedResponseMessage);
        }
        const Json& message = *parsed;

        if (const Json* method = member(message, "method");
            method != nullptr && method->is_string() &&
            method->get_ref<const std::string&>() == kTokenRefreshMethod) {
            // We have no way to renew the token ourselves; the user must replace it.
            if (auto sent = send(token_refresh_refusal(message), deadline); !sent) {
                return codex_quota_failed(sent.error());
            }
            return codex_quota_failed(kCodexTokenExpiredMessage);
        }

        const auto id = message_id(message);
        const bool awaited =
            id == kInitializeId || (token && id == kLoginId) || id == kRateLimitsId;
        if (!awaited) {
            // Notifications, other requests and unknown ids are not ours to answer.
            if (++unrelated >= kMaxUnrelatedMessages) {
                return codex_quota_failed(kCodexUnsupportedResponseMessage);
            }
            continue;
        }
        unrelated = 0;
        if (id == kInitializeId) {
            if (member(message, "error") != nullptr) {
                return codex_quota_failed(kCodexInitializeFailedMessage);
            }
            for (const Json& next : {initialized_notification(),
                                     token ? login_request(*token) : rate_limits_request()}) {
                if (auto sent = send(next, deadline); !sent) {
                    return codex_quota_failed(sent.error());
                }
            }
        } else if (token && id == kLoginId) {
            const Json* result = member(message, "result");
            const Json* type = result != nullptr ? member(*result, "type") : nullptr;
            if (member(message, "error") != nullptr || type == nullptr || !type->is_string() ||
                type->get_ref<const std::string&>() != kTokenLoginType) {
                return codex_quota_failed(kCodexTokenRefusedMessage);
            }
            if (auto sent = send(rate_limits_request(), deadline); !sent) {
                return codex_quota_failed(sent.error());
            }
        } else if (id == kRateLimitsId) {
            if (const Json* error = member(message, "error")) {
                return map_rate_limit_error(*error, token.has_value(), system_clock().now_ms());
            }
            const Json* result = member(message, "result");
            return {CodexQuotaResult::Limits{result != nullptr ? *result : Json(nullptr)}};
        }
    }
}

} // namespace

std::expected<void, std::string> send_app_server_message(ChildProcess& child, const Json& message,
                                                         SteadyInstant deadline) {
    if (!write_formatted(child, deadline, "{}\n", write_json_compact(message))) {
        return std::unexpected(std::string(kCodexRequestNotSentMessage));
    }
    return {};
}

CodexQuotaResult run_codex_app_server(ChildProcess& child, std::chrono::milliseconds time_limit,
                                      const std::optional<AccountToken>& token) {
    auto channel = std::make_shared<LineChannel>();
    try {
        std::thread(read_app_server_lines, child.take_stdout(), channel).detach();
    } catch (const std::system_error&) {
        child.close_stdin();
        return codex_quota_failed(kCodexLookupIncompleteMessage);
    }
    CodexQuotaResult result;
    try {
        result = exchange(child, *channel, time_limit, token);
    } catch (const std::exception&) {
        result = codex_quota_failed(kCodexLookupIncompleteMessage);
    }
    channel->close_receiver();
    child.close_stdin();
    return result;
}

CodexQuotaResult map_rate_limit_error(const Json& error, bool token_supplied, std::int64_t now_ms) {
    const Json* text = member(error, "message");
    const std::string message =
        text != nullptr && text->is_string() ? text->get<std::string>() : "";
    const Json* data = member(error, "data");
    const Json empty = Json::object();
    const Json& details = data != nullptr ? *data : empty;

    std::optional<std::uint64_t> status;
    for (const Json* candidate : {member(details, "httpStatusCode"), member(details, "statusCode"),
                                  member(error, "code")}) {
        if (candidate != nullptr) {
            status = json_exact_u64(*candidate);
            if (status) {
                break;
            }
        }
    }
    if (!status) {
        status = status_from_message(message);
    }

    if (status == 429) {
        const Json* retry = member(details, "retryAfterSeconds");
        if (retry == nullptr) {
            retry = member(details, "retryAfter");
        }
        const auto retry_text = retry_after_text(retry);
        return {CodexQuotaResult::RateLimited{
            retry_after_seconds(
                retry_text ? std::optional<std::string_view>(*retry_text) : std::nullopt, now_ms),
            std::string(kCodexRateLimitedMessage)}};
    }
    if (status == 401 || status == 403 ||
        message == "chatgpt authentication required to read rate limits" ||
        message == "codex account authentication required to read rate limits") {
        return codex_quota_failed(token_supplied ? kCodexTokenCannotReadMessage
                                                 : kCodexSignInNeededMessage);
    }
    return codex_quota_failed(kCodexLookupIncompleteMessage);
}

} // namespace tessaline
