/*
 * Splits a command message into its name and arguments in two steps, strict parsing and then
 * extraction, so that a carrier with extra members can run the steps separately.
 */
#include "shell/page_message.h"

#include "support/json.h"

#include <utility>

namespace tessaline::shell {

std::expected<nlohmann::json, std::string> read_message_object(std::string_view text) {
    auto parsed = parse_json(text, JsonReadOptions{.refuse_duplicate_keys = true});
    if (!parsed) {
        return std::unexpected(std::move(parsed.error()));
    }
    if (!parsed->is_object()) {
        return std::unexpected("a request is a JSON object");
    }
    return std::move(*parsed);
}

std::expected<PageMessage, std::string> take_page_message(nlohmann::json& object) {
    // The contains test comes first because operator[] on a mutable object would insert a missing
    // "cmd" as null. For a value that is not a string, get_ptr gives null, so both cases share one
    // error.
    auto* name = object.contains("cmd") ? object["cmd"].get_ptr<std::string*>() : nullptr;
    if (name == nullptr) {
        return std::unexpected("\"cmd\" must be a text");
    }
    PageMessage message;
    message.name = std::move(*name);
    if (auto args = object.find("args"); args != object.end()) {
        message.args = std::move(*args);
    }
    return message;
}

std::expected<PageMessage, std::string> parse_page_message(std::string_view text) {
    auto object = read_message_object(text);
    if (!object) {
        return std::unexpected(std::move(object.error()));
    }
    return take_page_message(*object);
}

} // namespace tessaline::shell
