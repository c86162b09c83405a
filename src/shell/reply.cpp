/*
 * Settles a call's reply and writes the outcome as JSON. The resolve and reject members turn their
 * value into JSON text and pass it to finish, the one place that calls the delivery.
 */
#include "shell/reply.h"

#include "support/json.h"

namespace tessaline::shell {
namespace {

std::string json_text(std::string_view text) {
    std::string out;
    JsonWriter(out).string(text);
    return out;
}

} // namespace

// Reached when the last ReplyPtr goes, so a body that drops its reply still answers the page.
Reply::~Reply() {
    if (!settled()) {
        finish(false, json_text(kCommandIncompleteText));
    }
}

void Reply::resolve_json(std::string value_json) {
    finish(true, std::move(value_json));
}

void Reply::resolve_null() {
    finish(true, "null");
}

void Reply::resolve_bool(bool value) {
    finish(true, value ? "true" : "false");
}

void Reply::resolve_text(std::string_view text) {
    finish(true, json_text(text));
}

void Reply::reject_text(std::string_view text) {
    finish(false, json_text(text));
}

void Reply::reject_json(std::string error_json) {
    finish(false, std::move(error_json));
}

void Reply::settle(const std::expected<void, std::string>& result) {
    if (!result) {
        reject_text(result.error());
        return;
    }
    resolve_null();
}

void Reply::finish(bool ok, std::string json) {
    // The atomic exchange lets one caller through even when two threads settle at once; the
    // loser's value is dropped.
    if (settled_.exchange(true)) {
        return;
    }
    // Calling an empty std::function would throw; the reply counts as settled all the same.
    if (!deliver_) {
        return;
    }
    // A delivery that fails must not take the settling thread (often a worker) down with it;
    // the page then simply misses this one answer.
    try {
        deliver_(CommandOutcome{ok, std::move(json)});
    } catch (...) {
    }
}

void write_envelope_members(JsonWriter& object, const CommandOutcome& outcome) {
    object.key("ok");
    object.boolean(outcome.ok);
    object.key(outcome.ok ? "value" : "error");
    // The outcome already holds JSON text, so writing it as a string would quote it a second time.
    object.raw(outcome.json);
}

std::string envelope_json(const CommandOutcome& outcome) {
    std::string out;
    JsonWriter object(out);
    object.begin_object();
    write_envelope_members(object, outcome);
    object.end_object();
    return out;
}

} // namespace tessaline::shell
