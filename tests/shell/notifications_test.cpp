// Usage notifications: reading the notices, wording them, the permission and posting, over a
// scripted notification server; and the four commands as the page calls them.

#include "shell/command_registration.h"
#include "shell/native_strings.h"
#include "shell/notifications.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>

namespace tessaline::shell {
namespace {

using platform::NotifierFault;

// A well-formed notice id: 64 hexadecimal digits. The cases further down refuse 63 and 65 digits
// and the letter g, and accept capital F. The round brackets matter, since braces would make a
// string of two characters.
const std::string kId(64, 'a');

// Builds a notice as the page would send it. The kind is a plain text here, so a test can also
// pass a spelling that the reader has to refuse.
nlohmann::json notice(std::string_view provider, std::string_view label,
                      std::string_view kind = "low", std::string id = kId) {
    // These four keys are exactly what the reader takes: a fifth key and a missing one are both
    // refused.
    return {{"id", id}, {"providerId", provider}, {"metricLabel", label}, {"kind", kind}};
}

// The expected texts are compared whole, so the argument and command names in this prefix are
// pinned along with the detail.
std::string argument_error(std::string_view detail) {
    return "invalid args `notices` for command `queue_usage_notification`: " + std::string(detail);
}

// Reading is all or nothing: the result is either the full list of typed notices or one error
// text, with no partial list in between.
TEST(UsageNotices, AreReadWholeOrRefusedAsAMalformedArgument) {
    const auto read = read_usage_notices(nlohmann::json::array({notice("codex", "5h", "reset")}));
    // Both assertions are fatal because the next line depends on them: reading the value of a
    // failed result, or element 0 of an empty list, would be undefined behaviour.
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 1u);
    EXPECT_EQ((*read)[0].kind, UsageNoticeKind::Reset);

    // Each malformed notice starts as a valid one and is changed in one place, so the refusal can
    // have only that cause.
    auto fifth_key = notice("codex", "5h");
    fifth_key["extra"] = true;
    auto missing = notice("codex", "5h");
    missing.erase("kind");
    struct Case {
        nlohmann::json value;
        std::string error;
    };
    const Case cases[] = {
        {nlohmann::json::object(), argument_error("invalid type: map, expected a sequence")},
        {nlohmann::json::array({fifth_key}),
         argument_error(
             "unknown field `extra`, expected one of `id`, `providerId`, `metricLabel`, `kind`")},
        {nlohmann::json::array({missing}), argument_error("missing field `kind`")},
        {nlohmann::json::array({notice("codex", "5h", "Low")}),
         argument_error("unknown variant `Low`, expected one of `low`, `threshold`, "
                        "`pace_close`, `pace_risk`, `reset`")},
        {nlohmann::json::array({1}), argument_error("invalid type: integer `1`, expected struct "
                                                    "UsageNotice")},
    };
    for (const auto& c : cases) {
        // Comparing with std::unexpected checks two things at once: that the read failed, and that
        // it failed with this text.
        EXPECT_EQ(read_usage_notices(c.value), std::unexpected(c.error)) << c.value.dump();
    }
    // The label is of the wrong type, the number 5 where a text belongs. Only the refusal is
    // checked here, not its wording.
    auto number_label = notice("codex", "5h");
    number_label["metricLabel"] = 5;
    EXPECT_FALSE(read_usage_notices(nlohmann::json::array({number_label})));
}

// Builds the typed notice directly, without the JSON reader, so that invalid ids, labels and
// providers reach the checks in usage_notice_text.
UsageNotice make(std::string_view provider, std::string_view label,
                 UsageNoticeKind kind = UsageNoticeKind::Low, std::string id = kId) {
    return UsageNotice{std::move(id), std::string(provider), std::string(label), kind};
}

TEST(UsageNoticeText, ChecksIdLabelAndProviderThenWordsTheLine) {
    // 64 characters of three bytes each in UTF-8, so 192 bytes. That this label passes and one
    // character more is refused shows that the limit counts characters and not bytes.
    const std::string japanese64 = [] {
        std::string text;
        for (int i = 0; i < 64; ++i) {
            text += "語";
        }
        return text;
    }();
    struct Case {
        UsageNotice notice;
        std::string expected; // the line, or the refusal
    };
    const std::string invalid(kInvalidUsageNotificationText);
    // A label needs something other than spaces, but surrounding spaces are kept as they are ("
    // Plan  "). Control characters are refused, including U+007F and U+0085, while the no-break
    // space U+00A0 is allowed. Refusing the newline also matters for posting, where it separates
    // one notice from the next. Provider ids are case-sensitive: "codex" is known and "Codex" is
    // not.
    const Case cases[] = {
        {make("codex", "5h"), "Codex · 5h: under 10% allowance left."},
        {make("claude", "Weekly", UsageNoticeKind::Threshold),
         "Claude · Weekly: your usage threshold was reached."},
        {make("cursor", "  Plan  ", UsageNoticeKind::PaceClose),
         "Cursor ·   Plan  : usage is close to the limit at the current pace."},
        {make("copilot", "Chat", UsageNoticeKind::PaceRisk),
         "GitHub Copilot · Chat: usage may reach the limit before reset at the current pace."},
        {make("codex", japanese64), "Codex · " + japanese64 + ": under 10% allowance left."},
        {make("codex", japanese64 + "語"), invalid},
        {make("codex", "   "), invalid},
        {make("codex", ""), invalid},
        {make("codex", "a\tb"), invalid},
        {make("codex", "a\nb"), invalid},
        {make("codex", "a\u0085b"), invalid},
        {make("codex", "a\u007fb"), invalid},
        {make("codex", "a\u00a0b"), "Codex · a\u00a0b: under 10% allowance left."},
        // A label is a value: a placeholder in it is filled by the later pair.
        {make("codex", "{message}"), "Codex · under 10% allowance left: under 10% allowance left."},
        {make("codex", "5h", UsageNoticeKind::Low, std::string(64, 'F')),
         "Codex · 5h: under 10% allowance left."},
        {make("codex", "5h", UsageNoticeKind::Low, std::string(63, 'a')), invalid},
        {make("codex", "5h", UsageNoticeKind::Low, std::string(65, 'a')), invalid},
        {make("codex", "5h", UsageNoticeKind::Low, std::string(63, 'a') + "g"), invalid},
        {make("Codex", "5h"), "Unknown additional provider"},
        {make("duckai", "5h"), std::string(kProviderUnderReviewText)},
    };
    for (const auto& c : cases) {
        const auto line = usage_notice_text(c.notice);
        // Line and refusal share one column of the table, so whichever of the two came back is
        // compared.
        EXPECT_EQ(line ? *line : line.error(), c.expected)
            << c.notice.provider_id << " / " << c.notice.metric_label;
    }
}

TEST(UsageNoticeText, FollowsTheCurrentLanguage) {
    exchange_current_language(Language::Ja);
    const auto line = usage_notice_text(make("codex", "5h", UsageNoticeKind::Reset));
    // This test has no fixture to restore the language, so it does so itself, before the check and
    // not after it.
    exchange_current_language(Language::En);
    EXPECT_EQ(line, "Codex · 5h：まもなく利用枠がリセットされます。");
}

// A notification server that answers from a script and records what it was sent.
class ScriptedNotifier final : public platform::Notifier {
public:
    std::expected<platform::NotificationServer, NotifierFault> server_answer =
        platform::NotificationServer{};
    // A default expected<void> holds success, so posting works unless a test scripts a fault.
    std::expected<void, NotifierFault> notify_answer;
    bool settings_fail = false;
    // Runs inside server(), before the answer is given. Tests use it to look at state in the
    // middle of a call, or to throw from there.
    std::function<void()> on_server;
    // Owns its strings, because notify receives only views that need not outlive the call.
    struct Posted {
        std::string id, title, body;
        bool operator==(const Posted&) const = default;
    };
    std::vector<Posted> posted;

    std::expected<platform::NotificationServer, NotifierFault> server() override {
        if (on_server) {
            on_server();
        }
        return server_answer;
    }
    std::expected<void, NotifierFault> notify(std::string_view id, std::string_view title,
                                              std::string_view body) override {
        // The post is recorded before the scripted answer is returned, so a post that ends in a
        // fault is still in the list.
        posted.push_back({std::string(id), std::string(title), std::string(body)});
        return notify_answer;
    }
    bool open_settings() override { return settings_fail; }
};

TEST(QueueUsageNotification, PostsOneNotificationOfDistinctLinesUnderTheFirstId) {
    ScriptedNotifier notifier;
    const std::string second_id(64, 'b');
    // The first two notices differ only in their id and word the same line, so that line appears
    // once: duplicates are found by text, not by id. Three notices therefore give a body of two
    // lines, posted under the id of the first.
    ASSERT_TRUE(queue_usage_notification(
        notifier, {make("codex", "5h"), make("codex", "5h", UsageNoticeKind::Low, second_id),
                   make("claude", "<5h> & co", UsageNoticeKind::Reset)}));
    ASSERT_EQ(notifier.posted.size(), 1u);
    EXPECT_EQ(notifier.posted[0],
              (ScriptedNotifier::Posted{kId, "Tessaline usage",
                                        "Codex · 5h: under 10% allowance left.\n"
                                        "Claude · <5h> & co: the allowance resets soon."}));
    // A server that reads markup gets the text escaped, so that it shows it as written.
    notifier.server_answer = platform::NotificationServer{.body_markup = true};
    ASSERT_TRUE(queue_usage_notification(notifier, {make("claude", "<5h> & 'co'\"")}));
    // Each special character is escaped once: "<" becomes "&lt;" and not "&amp;lt;", as it would
    // if the ampersand were replaced last. The plain server above received the same kind of label
    // unchanged.
    EXPECT_EQ(notifier.posted[1].body,
              "Claude · &lt;5h&gt; &amp; &apos;co&apos;&quot;: under 10% allowance left.");
}

TEST(QueueUsageNotification, AnswersEachFailureWithItsText) {
    struct Case {
        const char* name;
        std::vector<UsageNotice> notices;
        std::expected<platform::NotificationServer, NotifierFault> server;
        std::expected<void, NotifierFault> notify;
        std::string_view text;
    };
    const std::vector<UsageNotice> one = {make("codex", "5h")};
    const platform::NotificationServer plain;
    // A batch holds one to three notices, so the empty list and four copies fall just outside on
    // either side. The remaining rows have valid notices, apart from the one bad notice, and
    // script a fault of the server or of the post.
    const Case cases[] = {
        {"none", {}, plain, {}, kChooseOneToThreeNoticesText},
        {"four", {4, make("codex", "5h")}, plain, {}, kChooseOneToThreeNoticesText},
        {"one bad notice",
         {make("codex", "5h"), make("codex", "")},
         plain,
         {},
         kInvalidUsageNotificationText},
        {"no server",
         one,
         std::unexpected(NotifierFault::no_server),
         {},
         kNotificationsNotAllowedText},
        {"server silent",
         one,
         std::unexpected(NotifierFault::timed_out),
         {},
         "The notification service did not respond. Try again."},
        {"post unconfirmed", one, plain, std::unexpected(NotifierFault::timed_out),
         "Your desktop did not confirm the usage notification. Check its notification settings."},
        {"post refused", one, plain, std::unexpected(NotifierFault::refused),
         "Your desktop did not accept the usage notification."},
    };
    for (const auto& c : cases) {
        // A fresh notifier for each case, so that posts recorded in one case cannot count in the
        // next.
        ScriptedNotifier notifier;
        notifier.server_answer = c.server;
        notifier.notify_answer = c.notify;
        EXPECT_EQ(queue_usage_notification(notifier, c.notices),
                  std::unexpected(std::string(c.text)))
            << c.name;
        // When server and post would both have succeeded, the notices themselves caused the
        // refusal. Nothing may have been posted then, not even the good notice that stands before
        // a bad one.
        if (c.server && c.notify) {
            EXPECT_TRUE(notifier.posted.empty()) << c.name;
        }
    }
}

TEST(NotificationPermission, IsAuthorizedWhenAServerAnswersAndCountsTheRequestAsADialog) {
    ScriptedNotifier notifier;
    std::atomic<int> open_dialogs{0};
    // Starts at a value the count never has, so an unchanged -1 would show that the hook did not
    // run.
    int seen_open = -1;
    notifier.on_server = [&] { seen_open = open_dialogs.load(); };
    EXPECT_EQ(read_notification_permission(notifier), NotificationPermission::Authorized);
    EXPECT_EQ(ask_notification_permission(notifier, open_dialogs),
              NotificationPermission::Authorized);
    // The hook ran for the read and again for the request, and this is the value from the request:
    // the dialog was counted while the server was being asked. The next line shows that it was
    // given back.
    EXPECT_EQ(seen_open, 1);
    EXPECT_EQ(open_dialogs.load(), 0);
    // A missing server is an ordinary answer, Unavailable, and so is a refusal. Only the timeout
    // below becomes an error, since it leaves the question open.
    notifier.server_answer = std::unexpected(NotifierFault::no_server);
    EXPECT_EQ(ask_notification_permission(notifier, open_dialogs),
              NotificationPermission::Unavailable);
    notifier.server_answer = std::unexpected(NotifierFault::refused);
    EXPECT_EQ(read_notification_permission(notifier), NotificationPermission::Unavailable);
    // Given back on the error path too.
    notifier.server_answer = std::unexpected(NotifierFault::timed_out);
    EXPECT_EQ(ask_notification_permission(notifier, open_dialogs),
              std::unexpected(std::string("The notification service did not respond. Try again.")));
    EXPECT_EQ(open_dialogs.load(), 0);
    // The exception passes through to the caller, yet the count must return to 0, so the release
    // has to happen during unwinding too.
    notifier.on_server = [] { throw std::runtime_error("lost"); };
    EXPECT_THROW(ask_notification_permission(notifier, open_dialogs), std::runtime_error);
    EXPECT_EQ(open_dialogs.load(), 0);
}

class InlineMainThread final : public platform::MainThread {
public:
    // Runs the work at once on the calling thread, so no event loop is needed for a reply to
    // arrive.
    void post(std::function<void()> work) override { work(); }
};

// Puts the real command bodies and dispatcher on top of the scripted notifier, so a test sees the
// JSON envelope a page would get.
class NotificationCommands : public ::testing::Test {
protected:
    NotificationCommands() {
        CommandBodies bodies;
        // The bodies work on the fixture's own notifier, which is why a test can change the script
        // between two calls.
        register_notification_commands(bodies, notifier, open_dialogs);
        dispatcher = std::make_unique<Dispatcher>(std::move(bodies), main_thread, tasks);
    }
    // Turns the asynchronous reply into a return value: the reply fills the promise and the caller
    // waits on its future.
    std::string call(std::string_view name, std::string_view args_json) {
        std::promise<std::string> outcome;
        auto future = outcome.get_future();
        CommandCall command;
        command.name = name;
        command.args = nlohmann::json::parse(args_json);
        command.reply =
            make_reply([&outcome](CommandOutcome o) { outcome.set_value(envelope_json(o)); });
        EXPECT_TRUE(dispatcher->dispatch_command(std::move(command)));
        // Blocks until the reply has come, which also keeps the promise alive for the callback
        // that refers to it. A command that never replies would hang here.
        return future.get();
    }

    ScriptedNotifier notifier;
    std::atomic<int> open_dialogs{0};
    InlineMainThread main_thread;
    TaskPool tasks;
    // Declared last and so destroyed first, while the main thread and the task pool it was given
    // still exist.
    std::unique_ptr<Dispatcher> dispatcher;
};

TEST_F(NotificationCommands, AnswerAsThePageExpects) {
    EXPECT_EQ(call("notification_permission", "{}"), R"({"ok":true,"value":"authorized"})");
    EXPECT_EQ(call("request_notification_permission", "{}"), R"({"ok":true,"value":"authorized"})");
    EXPECT_EQ(call("open_notification_settings", "{}"), R"({"ok":true,"value":null})");
    const nlohmann::json args = {{"notices", {notice("codex", "5h")}}};
    EXPECT_EQ(call("queue_usage_notification", args.dump()), R"({"ok":true,"value":null})");
    // An empty list is well-formed, so it passes the reader and is refused by the queue's own
    // count check. The object in the next call already fails in the reader and gets the argument
    // error.
    EXPECT_EQ(call("queue_usage_notification", R"({"notices":[]})"),
              R"({"ok":false,"error":"Choose one to three usage notifications."})");
    EXPECT_EQ(call("queue_usage_notification", R"({"notices":{}})"),
              R"({"ok":false,"error":"invalid args `notices` for command )"
              R"(`queue_usage_notification`: invalid type: map, expected a sequence"})");

    notifier.server_answer = std::unexpected(NotifierFault::no_server);
    notifier.settings_fail = true;
    // Without a server, asking for the permission still succeeds and reports "unavailable",
    // whereas queueing a notification below is an error.
    EXPECT_EQ(call("notification_permission", "{}"), R"({"ok":true,"value":"unavailable"})");
    EXPECT_EQ(
        call("open_notification_settings", "{}"),
        R"({"ok":false,"error":"Your desktop's notification settings could not be opened."})");
    EXPECT_EQ(call("queue_usage_notification", args.dump()),
              R"({"ok":false,"error":"Notifications are not allowed. Check your desktop's )"
              R"(notification settings before trying again."})");
    // From here on the notifier throws. Each command answers with a fixed text of its own, and the
    // exception's "lost" does not reach the page.
    notifier.on_server = [] { throw std::runtime_error("lost"); };
    EXPECT_EQ(call("notification_permission", "{}"),
              R"({"ok":false,"error":"Notification settings could not be read."})");
    EXPECT_EQ(call("request_notification_permission", "{}"),
              R"({"ok":false,"error":"Notification permission could not be requested."})");
    EXPECT_EQ(call("queue_usage_notification", args.dump()),
              R"({"ok":false,"error":"The usage notification could not be queued."})");
}

} // namespace
} // namespace tessaline::shell
