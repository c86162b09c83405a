#include "shell/page_message.h"

#include <optional>
#include <string_view>

#include <gtest/gtest.h>

namespace tessaline::shell {
namespace {

struct MessageCase {
    std::string_view text;
    // The command and arguments read, or none when the message is refused.
    std::optional<std::string_view> name;
    std::string_view args = "null";
    // A part of the refusal's text.
    std::string_view error = {};
};

TEST(PageMessageTest, OneReaderDecidesEveryMessageTheSameWay) {
    const MessageCase cases[] = {
        {R"({"cmd":"set_language","args":{"language":"en"}})", "set_language",
         R"({"language":"en"})"},
        // No argument object: null, which the dispatcher reads as an empty one.
        {R"({"cmd":"quit_app"})", "quit_app"},
        {R"({"cmd":"quit_app","args":null})", "quit_app"},
        // Arguments that are no object are handed over as they are; the dispatcher answers
        // them with its argument error.
        {R"({"cmd":"set_language","args":[1,2]})", "set_language", "[1,2]"},
        {R"({"cmd":"set_language","args":"en"})", "set_language", R"("en")"},
        // A channel argument reaches the dispatcher intact, which makes the channel of it.
        {R"({"cmd":"forget_account_token","args":{"providerId":"codex","ready":{"channel":7}}})",
         "forget_account_token", R"({"providerId":"codex","ready":{"channel":7}})"},
        // Members the reader does not know are no business of it.
        {R"({"cmd":"panel_pinned","args":{},"extra":1})", "panel_pinned", "{}"},
        // A member repeated anywhere refuses the whole message: in the message, in the
        // arguments, in a record among the arguments.
        {R"({"cmd":"set_language","cmd":"quit_app"})", std::nullopt, "null", "repeated"},
        {R"({"cmd":"set_language","args":{"language":"en","language":"fr"}})", std::nullopt, "null",
         "repeated"},
        {R"({"cmd":"set_tray_summary","args":{"summary":"","status":{"a":1,"a":1}}})", std::nullopt,
         "null", "repeated"},
        {R"({"cmd":"a","args":{},"args":{}})", std::nullopt, "null", "repeated"},
        // Not an object.
        {"[1]", std::nullopt, "null", "a request is a JSON object"},
        {R"("set_language")", std::nullopt, "null", "a request is a JSON object"},
        {"null", std::nullopt, "null", "a request is a JSON object"},
        // No command name, or one that is no text.
        {R"({"args":{}})", std::nullopt, "null", R"("cmd" must be a text)"},
        {R"({"cmd":7,"args":{}})", std::nullopt, "null", R"("cmd" must be a text)"},
        {R"({"cmd":null})", std::nullopt, "null", R"("cmd" must be a text)"},
        // Not JSON, or more than one value.
        {R"({"cmd":"quit_app")", std::nullopt},
        {R"({"cmd":"quit_app"} {})", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto message = parse_page_message(c.text);
        if (!c.name) {
            ASSERT_FALSE(message) << c.text;
            EXPECT_NE(message.error().find(c.error), std::string::npos)
                << c.text << ": " << message.error();
            continue;
        }
        ASSERT_TRUE(message) << c.text << ": " << message.error();
        EXPECT_EQ(message->name, *c.name) << c.text;
        EXPECT_EQ(message->args, nlohmann::json::parse(c.args)) << c.text;
    }
}

TEST(PageMessageTest, ACarriersOwnMembersStayInTheObject) {
    auto object = read_message_object(R"({"id":3,"cmd":"panel_pinned","window":"quick"})");
    ASSERT_TRUE(object);
    const auto message = take_page_message(*object);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->name, "panel_pinned");
    EXPECT_EQ((*object)["id"], 3);
    EXPECT_EQ((*object)["window"], "quick");
}

} // namespace
} // namespace tessaline::shell
