// The panel shortcut: which texts are accepted, and the swap that registers the new shortcut
// before releasing the old one, over a scripted registrar; set_panel_shortcut as the page calls it.

#include "fixtures/gate.h"
#include "shell/command_registration.h"
#include "shell/panel_shortcut.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <set>

namespace tessaline::shell {
namespace {

TEST(ShortcutText, AcceptsCommandOrControlWithShiftOrAltAndACapitalLetter) {
    for (std::string_view accepted :
         {"CommandOrControl+Shift+K", "CommandOrControl+Alt+A", "CommandOrControl+Shift+Z"}) {
        EXPECT_TRUE(is_accepted_shortcut_text(accepted)) << accepted;
    }
    for (std::string_view refused :
         {"commandorcontrol+shift+K", "CommandOrControl+shift+K", "CommandOrControl+Shift+k",
          "CommandOrControl+Shift+1", "CommandOrControl+Control+K", "CommandOrControl+Shift+Alt+K",
          "CommandOrControl+Shift+", "CommandOrControl+Shift", "CommandOrControl+Shift+KK",
          "CommandOrControl+Shift+Ä", " CommandOrControl+Shift+K", "CommandOrControl + Shift + K",
          "Control+Shift+K", ""}) {
        EXPECT_FALSE(is_accepted_shortcut_text(refused)) << refused;
    }
}

// A registrar that refuses what it is told to and records every call.
class ScriptedRegistrar final : public platform::ShortcutRegistrar {
public:
    std::set<std::string> refuse_register;
    std::set<std::string> refuse_release;
    std::set<std::string> registered;
    std::vector<std::string> calls;
    // What the desktop names for a registered shortcut, by its text.
    std::map<std::string, std::string, std::less<>> desktop_keys;
    // Why no shortcut can be set here.
    std::optional<std::string> refusal;

    bool register_shortcut(std::string_view text, platform::ShortcutRequest request) override {
        calls.push_back(
            (request == platform::ShortcutRequest::Restored ? "restore " : "register ") +
            std::string(text));
        if (refuse_register.contains(std::string(text))) {
            return false;
        }
        registered.emplace(text);
        return true;
    }
    bool release_shortcut(std::string_view text) override {
        calls.push_back("release " + std::string(text));
        if (refuse_release.contains(std::string(text))) {
            return false;
        }
        return registered.erase(std::string(text)) == 1;
    }
    std::optional<std::string> unavailable() override { return refusal; }
    std::optional<std::string> desktop_key(std::string_view text) override {
        const auto found = desktop_keys.find(text);
        if (found == desktop_keys.end()) {
            return std::nullopt;
        }
        return found->second;
    }
};

using Active = std::expected<std::optional<std::string>, std::string>;

const std::optional<std::string> kK = "CommandOrControl+Shift+K";
const std::optional<std::string> kJ = "CommandOrControl+Alt+J";

TEST(PanelShortcutSwap, RegistersTheNewBeforeReleasingTheOldAndSkipsWhatIsAlreadyActive) {
    PanelShortcut shortcut;
    ScriptedRegistrar registrar;
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, std::nullopt), Active(std::nullopt));
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, kK), Active(kK));
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, kK), Active(kK));
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, kJ), Active(kJ));
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, std::nullopt), Active(std::nullopt));
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, std::nullopt), Active(std::nullopt));
    EXPECT_EQ(registrar.calls, (std::vector<std::string>{
                                   "register CommandOrControl+Shift+K",
                                   "register CommandOrControl+Alt+J",
                                   "release CommandOrControl+Shift+K",
                                   "release CommandOrControl+Alt+J",
                               }));
    EXPECT_TRUE(registrar.registered.empty());
}

TEST(PanelShortcutSwap, AFailedChangeKeepsTheOldShortcut) {
    struct Case {
        const char* name;
        std::optional<std::string> wanted;
        std::set<std::string> refuse_register;
        std::set<std::string> refuse_release;
        std::string_view text;
        std::set<std::string> registered_after;
    };
    const Case cases[] = {
        {"new refused", kJ, {*kJ}, {}, kShortcutNotRegisteredText, {*kK}},
        {"old not released, new rolled back", kJ, {}, {*kK}, kShortcutNotReleasedText, {*kK}},
        {"neither released", kJ, {}, {*kK, *kJ}, kShortcutNotRolledBackText, {*kK, *kJ}},
        {"removal not released", std::nullopt, {}, {*kK}, kShortcutNotReleasedText, {*kK}},
    };
    for (const auto& c : cases) {
        PanelShortcut shortcut;
        ScriptedRegistrar registrar;
        ASSERT_EQ(shortcut.apply_panel_shortcut(registrar, kK), Active(kK));
        registrar.refuse_register = c.refuse_register;
        registrar.refuse_release = c.refuse_release;
        EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, c.wanted),
                  std::unexpected(std::string(c.text)))
            << c.name;
        EXPECT_EQ(registrar.registered, c.registered_after) << c.name;
        // The old shortcut is still the stored one: asking for it again changes nothing.
        registrar.calls.clear();
        EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, kK), Active(kK)) << c.name;
        EXPECT_TRUE(registrar.calls.empty()) << c.name;
    }
}

class ThrowingRegistrar final : public platform::ShortcutRegistrar {
public:
    bool register_shortcut(std::string_view, platform::ShortcutRequest) override {
        throw std::runtime_error("lost");
    }
    bool release_shortcut(std::string_view) override { return true; }
};

class InlineMainThread final : public platform::MainThread {
public:
    void post(std::function<void()> work) override { work(); }
};

class SetPanelShortcutCommand : public ::testing::Test {
protected:
    void build(platform::ShortcutRegistrar& registrar) {
        CommandBodies bodies;
        register_panel_shortcut_command(bodies, shortcut, registrar);
        dispatcher = std::make_unique<Dispatcher>(std::move(bodies), main_thread, tasks);
    }
    // Sends a command; its answer once it comes.
    std::future<std::string> send(std::string_view args_json,
                                  std::string name = "set_panel_shortcut") {
        auto outcome = std::make_shared<std::promise<std::string>>();
        auto future = outcome->get_future();
        CommandCall command;
        command.name = std::move(name);
        command.args = nlohmann::json::parse(args_json);
        command.reply =
            make_reply([outcome](CommandOutcome o) { outcome->set_value(envelope_json(o)); });
        EXPECT_TRUE(dispatcher->dispatch_command(std::move(command)));
        return future;
    }
    std::string call(std::string_view args_json, std::string name = "set_panel_shortcut") {
        return send(args_json, std::move(name)).get();
    }

    PanelShortcut shortcut;
    InlineMainThread main_thread;
    TaskPool tasks;
    std::unique_ptr<Dispatcher> dispatcher;
};

TEST_F(SetPanelShortcutCommand, AnswersTheActiveShortcutOrTheRefusal) {
    ScriptedRegistrar registrar;
    build(registrar);
    EXPECT_EQ(call(R"({"shortcut":"CommandOrControl+Shift+K"})"),
              R"({"ok":true,"value":"CommandOrControl+Shift+K"})");
    EXPECT_EQ(call(R"({"shortcut":"CommandOrControl+Shift+k"})"),
              R"({"ok":false,"error":"Choose Ctrl with Shift or Alt and a letter A–Z."})");
    EXPECT_EQ(call(R"({"shortcut":null})"), R"({"ok":true,"value":null})");
    EXPECT_EQ(call("{}"), R"({"ok":true,"value":null})");
    EXPECT_EQ(registrar.calls.size(), 2u);
}

TEST_F(SetPanelShortcutCommand,
       TellsTheRegistrarWhetherTheUserChoseTheShortcutOrTheStartRestoresIt) {
    ScriptedRegistrar registrar;
    build(registrar);
    EXPECT_EQ(call(R"({"shortcut":"CommandOrControl+Shift+K","restore":true})"),
              R"({"ok":true,"value":"CommandOrControl+Shift+K"})");
    EXPECT_EQ(call(R"({"shortcut":"CommandOrControl+Alt+J","restore":false})"),
              R"({"ok":true,"value":"CommandOrControl+Alt+J"})");
    EXPECT_EQ(call(R"({"shortcut":"CommandOrControl+Shift+M"})"),
              R"({"ok":true,"value":"CommandOrControl+Shift+M"})");
    EXPECT_EQ(call(R"({"shortcut":"CommandOrControl+Shift+K","restore":"yes"})"),
              R"({"ok":false,"error":"invalid args `restore` for command `set_panel_shortcut`: )"
              R"(invalid type: string, expected a boolean or null"})");
    EXPECT_EQ(registrar.calls, (std::vector<std::string>{
                                   "restore CommandOrControl+Shift+K",
                                   "register CommandOrControl+Alt+J",
                                   "release CommandOrControl+Shift+K",
                                   "register CommandOrControl+Shift+M",
                                   "release CommandOrControl+Alt+J",
                               }));
}

TEST_F(SetPanelShortcutCommand, TellsWhatKeysTheDesktopBindsForTheActiveShortcut) {
    ScriptedRegistrar registrar;
    build(registrar);
    const auto desktop = [&] { return call("{}", "panel_shortcut_desktop"); };
    EXPECT_EQ(desktop(), R"({"ok":true,"value":{"key":null,"refusal":null}})");
    ASSERT_EQ(call(R"({"shortcut":"CommandOrControl+Shift+K"})"),
              R"({"ok":true,"value":"CommandOrControl+Shift+K"})");
    // The shortcut's own keys are bound.
    EXPECT_EQ(desktop(), R"({"ok":true,"value":{"key":null,"refusal":null}})");
    // The desktop waits for the user to choose keys in its settings, then binds those.
    registrar.desktop_keys["CommandOrControl+Shift+K"] = "";
    EXPECT_EQ(desktop(), R"({"ok":true,"value":{"key":"","refusal":null}})");
    registrar.desktop_keys["CommandOrControl+Shift+K"] = "Ctrl+Alt+T";
    EXPECT_EQ(desktop(), R"({"ok":true,"value":{"key":"Ctrl+Alt+T","refusal":null}})");
    // Only the active shortcut's keys count.
    registrar.desktop_keys["CommandOrControl+Alt+J"] = "Meta+J";
    ASSERT_EQ(call(R"({"shortcut":null})"), R"({"ok":true,"value":null})");
    EXPECT_EQ(desktop(), R"({"ok":true,"value":{"key":null,"refusal":null}})");
}

TEST_F(SetPanelShortcutCommand, TellsWhyNoShortcutCanBeSetBeforeOneIsTried) {
    ScriptedRegistrar registrar;
    registrar.refusal = "This desktop does not let applications set global shortcuts.";
    build(registrar);
    EXPECT_EQ(call("{}", "panel_shortcut_desktop"),
              R"({"ok":true,"value":{"key":null,"refusal":"This desktop does not let )"
              R"(applications set global shortcuts."}})");
    EXPECT_EQ(registrar.calls, std::vector<std::string>{});
}

// A desktop that asks the user before it binds keys: registering waits until the test answers
// for the user. Counts how often it is asked whether shortcuts can be set at all.
class AskingRegistrar final : public platform::ShortcutRegistrar {
public:
    testing::Gate user_answers;
    std::promise<void> asking;
    std::atomic<int> availability_asks{0};

    bool register_shortcut(std::string_view text, platform::ShortcutRequest) override {
        if (text == *kJ) {
            asking.set_value();
            user_answers.pass();
        }
        return true;
    }
    bool release_shortcut(std::string_view) override { return true; }
    std::optional<std::string> unavailable() override {
        ++availability_asks;
        return std::nullopt;
    }
    std::optional<std::string> desktop_key(std::string_view text) override {
        return text == *kK ? std::optional<std::string>("Ctrl+Alt+T") : std::nullopt;
    }
};

TEST_F(SetPanelShortcutCommand, TheSettingsAreAnsweredAtOnceWhileTheDesktopAsksTheUser) {
    AskingRegistrar registrar;
    build(registrar);
    const auto desktop = [&] { return send("{}", "panel_shortcut_desktop"); };
    ASSERT_EQ(call(R"({"shortcut":"CommandOrControl+Shift+K"})"),
              R"({"ok":true,"value":"CommandOrControl+Shift+K"})");
    auto change = send(R"({"shortcut":"CommandOrControl+Alt+J"})");
    ASSERT_EQ(registrar.asking.get_future().wait_for(std::chrono::seconds(30)),
              std::future_status::ready)
        << "the change did not reach the desktop";
    // While the desktop asks, the page learns what holds until the change is done.
    auto during = desktop();
    const bool answered = during.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    EXPECT_TRUE(answered) << "the settings' question waited for the desktop's";
    registrar.user_answers.open();
    EXPECT_EQ(during.get(), R"({"ok":true,"value":{"key":"Ctrl+Alt+T","refusal":null}})");
    EXPECT_EQ(change.get(), R"({"ok":true,"value":"CommandOrControl+Alt+J"})");
    EXPECT_EQ(desktop().get(), R"({"ok":true,"value":{"key":null,"refusal":null}})");
    // Whether the desktop takes shortcuts at all was asked once, however often the page asks.
    EXPECT_EQ(call(R"({"shortcut":null})"), R"({"ok":true,"value":null})");
    EXPECT_EQ(call(R"({"shortcut":"CommandOrControl+Shift+K"})"),
              R"({"ok":true,"value":"CommandOrControl+Shift+K"})");
    (void)desktop().get();
    EXPECT_EQ(registrar.availability_asks.load(), 1);
}

TEST_F(SetPanelShortcutCommand, AChangeThatFailsUnexpectedlyLeavesTheSettingUnavailable) {
    ThrowingRegistrar registrar;
    build(registrar);
    EXPECT_EQ(call(R"({"shortcut":"CommandOrControl+Shift+K"})"),
              R"({"ok":false,"error":"The shortcut setting could not be changed."})");
    EXPECT_EQ(call(R"({"shortcut":"CommandOrControl+Shift+K"})"),
              R"({"ok":false,"error":"The shortcut setting is unavailable."})");
}

} // namespace
} // namespace tessaline::shell
