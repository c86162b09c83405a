#pragma once

#include "support/page_text.h"
#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tessaline {
class JsonWriter;
}

namespace tessaline::shell {

// How a call ended, as the page receives it: a resolved value or a rejection value, each as
// compact JSON text. A rejection is an English text (a JSON string) or a record such as a
// provider error, which must reach the page whole.
struct CommandOutcome {
    bool ok = false;
    std::string json;

    bool operator==(const CommandOutcome&) const = default;
};

// The rejection of a call whose body ended without answering (it failed unexpectedly, or was
// dropped): the page's promise must settle all the same.
inline constexpr std::string_view kCommandIncompleteText =
    page_text("The command could not complete.");

// The reply slot of one call. It is settled exactly once: the first resolve or reject wins and
// later ones are ignored; a slot dropped unsettled rejects with kCommandIncompleteText. The
// delivery runs on the thread that settles, so it must be safe to call from any thread.
class Reply {
public:
    using Delivery = std::function<void(CommandOutcome)>;

    explicit Reply(Delivery deliver) : deliver_(std::move(deliver)) {}
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply();

    // `value_json` is compact JSON text from one of our writers; it is passed on unchanged.
    void resolve_json(std::string value_json);
    void resolve_null();
    void resolve_bool(bool value);
    void resolve_text(std::string_view text);

    void reject_text(std::string_view text);
    // A structured rejection (an error record), compact JSON text passed on unchanged.
    void reject_json(std::string error_json);

    // A body's result that is either a value or the user's text: rejects with the text, or
    // resolves with the value through `resolve`, one of the resolve members above
    // (&Reply::resolve_bool, &Reply::resolve_text, &Reply::resolve_json).
    template <typename T, typename Resolve>
    void settle(std::expected<T, std::string> result, Resolve resolve) {
        if (!result) {
            reject_text(result.error());
            return;
        }
        std::invoke(resolve, *this, std::move(*result));
    }
    // The same for a result without a value: null.
    void settle(const std::expected<void, std::string>& result);

    bool settled() const { return settled_.load(); }

private:
    void finish(bool ok, std::string json);

    Delivery deliver_;
    std::atomic<bool> settled_{false};
};

using ReplyPtr = std::shared_ptr<Reply>;

inline ReplyPtr make_reply(Reply::Delivery deliver) {
    return std::make_shared<Reply>(std::move(deliver));
}

// Writes the members "ok" and "value" or "error" into the object being written, so that the
// driver can put its request id in front of them.
void write_envelope_members(JsonWriter& object, const CommandOutcome& outcome);

// The page's envelope {"ok":true,"value":V} or {"ok":false,"error":E}.
std::string envelope_json(const CommandOutcome& outcome);

} // namespace tessaline::shell
