#pragma once

// The one reader of a command message from the page, {"cmd": NAME, "args": {...}}, used by the
// WebKit bridge and by the command drivers, which carry the same message inside their request
// lines.
//
// The page sends plain objects, which cannot hold a member twice, and every object it sends
// (the message, the argument object, the records inside it) is a record: a text that repeats a
// member name anywhere is refused whole, as the strict reader refuses repeated names in records.

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tessaline::shell {

struct PageMessage {
    std::string name;
    // The argument object as sent; null when the message has none. Any other kind of value is
    // handed over as it is: the dispatcher answers it as a call without an argument object.
    nlohmann::json args;
};

// Reads a message's JSON text: one object, read strictly (repeated member names, nesting past
// the reader's cap and anything after the value are refused). The error is a short English
// description of what is wrong.
std::expected<nlohmann::json, std::string> read_message_object(std::string_view text);

// Takes the command name and the argument object out of a message object; the members a
// carrier adds (the driver's "id" and "window") stay where they are.
std::expected<PageMessage, std::string> take_page_message(nlohmann::json& object);

// Both steps, for a carrier that adds nothing.
std::expected<PageMessage, std::string> parse_page_message(std::string_view text);

} // namespace tessaline::shell
