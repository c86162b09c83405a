// The panel shortcut: which texts are accepted, and the swap that registers the new shortcut
// before releasing the old one, over a scripted registrar; set_panel_shortcut as the page calls it.

#include "fixtures/gate.h"
#include "shell/command_registration.h"
#include "shell/panel_shortcut.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <thread>

namespace tessaline::shell {
namespace {

// The match is exact and case-sensitive: CommandOrControl, then one of Shift or Alt, then one
// capital letter A to Z, joined by plus signs without spaces.
TEST(ShortcutText, AcceptsCommandOrControlWithShiftOrAltAndACapitalLetter) {
    for (std::string_view accepted :
         {"CommandOrControl+Shift+K", "CommandOrControl+Alt+A", "CommandOrControl+Shift+Z"}) {
        EXPECT_TRUE(is_accepted_shortcut_text(accepted)) << accepted;
    }
    // The near misses cover wrong case, a digit, a second modifier, a missing or doubled letter,
    // stray spaces and the empty text. Ä is a single capital letter too, but outside A to Z and
    // more than one byte in UTF-8.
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
    // Both refusal sets are matched by the exact text and can be changed between calls, so a test
    // can set up a shortcut first and make the registrar fail afterwards.
    std::set<std::string> refuse_register;
    std::set<std::string> refuse_release;
    // What the desktop would hold at this moment. As a set it hides a second registration of the
    // same text, which shows only in `calls`.
    std::set<std::string> registered;
    std::vector<std::string> calls;
    // What the desktop names for a registered shortcut, by its text.
    std::map<std::string, std::string, std::less<>> desktop_keys;
    // Why no shortcut can be set here.
    std::optional<std::string> refusal;
    // The desktop's answers to the questions whether it registers shortcuts, in order, the last
    // one repeated; when empty, `refusal`, definite.
    std::vector<platform::ShortcutAvailability> answers;
    int availability_asks = 0;

    bool register_shortcut(std::string_view text, platform::ShortcutRequest request) override {
        // Recorded before the refusal is looked up, so attempts that fail appear in `calls` as
        // well. The prefix keeps a restore at start apart from a choice of the user.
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
        // Releasing a text that is not registered counts as a failure, so a swap that releases
        // something it never registered does not pass unnoticed.
        return registered.erase(std::string(text)) == 1;
    }
    platform::ShortcutAvailability availability() override {
        // The count before this call is the index of the answer, so the first question gets
        // answers[0].
        const auto asked = static_cast<std::size_t>(availability_asks++);
        if (answers.empty()) {
            return {.refusal = refusal};
        }
        // With two answers, questions 0, 1 and 2 read indexes 0, 1 and 1: the last answer holds
        // from then on. The empty list has returned above, so size() - 1 cannot wrap around.
        return answers[std::min(asked, answers.size() - 1)];
    }
    // No value and an empty string mean different things to the page: no value says that the
    // desktop names no keys of its own, an empty string that the user has yet to choose them.
    std::optional<std::string> desktop_key(std::string_view text) override {
        const auto found = desktop_keys.find(text);
        if (found == desktop_keys.end()) {
            return std::nullopt;
        }
        return found->second;
    }
};

using Active = std::expected<std::optional<std::string>, std::string>;

// Optionals, so that they can be passed as the wanted shortcut and compared as an Active result
// directly; the tests dereference them where a registrar needs the bare text.
const std::optional<std::string> kK = "CommandOrControl+Shift+K";
const std::optional<std::string> kJ = "CommandOrControl+Alt+J";

// Registering first means that a refused new shortcut leaves the old one working. The calls
// without a change, K while K is active and none while none is active, must not touch the
// registrar.
TEST(PanelShortcutSwap, RegistersTheNewBeforeReleasingTheOldAndSkipsWhatIsAlreadyActive) {
    PanelShortcut shortcut;
    ScriptedRegistrar registrar;
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, std::nullopt), Active(std::nullopt));
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, kK), Active(kK));
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, kK), Active(kK));
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, kJ), Active(kJ));
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, std::nullopt), Active(std::nullopt));
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, std::nullopt), Active(std::nullopt));
    // Six changes make four calls: K is registered, J is registered before K is released, and J is
    // released on removal. The first, third and last change add nothing.
    EXPECT_EQ(registrar.calls, (std::vector<std::string>{
                                   "register CommandOrControl+Shift+K",
                                   "register CommandOrControl+Alt+J",
                                   "release CommandOrControl+Shift+K",
                                   "release CommandOrControl+Alt+J",
                               }));
    EXPECT_TRUE(registrar.registered.empty());
}

// Each case starts with K active and breaks a different step of the swap. The returned text tells
// the steps apart, and `registered_after` is what the desktop still holds.
TEST(PanelShortcutSwap, AFailedChangeKeepsTheOldShortcut) {
    struct Case {
        const char* name;
        std::optional<std::string> wanted;
        std::set<std::string> refuse_register;
        std::set<std::string> refuse_release;
        std::string_view text;
        std::set<std::string> registered_after;
    };
    // With J wanted, a refused registration stops before any release. If K cannot be released, J
    // is released again, leaving K alone; if that fails as well, both stay registered and the text
    // says so. A removal has no new shortcut to roll back.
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
        // Set only once K is active, so the refusals hit the change under test and not its setup.
        registrar.refuse_register = c.refuse_register;
        registrar.refuse_release = c.refuse_release;
        EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, c.wanted),
                  std::unexpected(std::string(c.text)))
            << c.name;
        EXPECT_EQ(registrar.registered, c.registered_after) << c.name;
        // The old shortcut is still the stored one: asking for it again changes nothing.
        registrar.calls.clear();
        // This holds even in the case where J also stayed registered: K is the one remembered, so
        // the request ends without a call.
        EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, kK), Active(kK)) << c.name;
        EXPECT_TRUE(registrar.calls.empty()) << c.name;
    }
}

// Fails by exception instead of by returning false, which takes a different path through the
// command. Whether shortcuts are available is left to the base class.
class ThrowingRegistrar final : public platform::ShortcutRegistrar {
public:
    bool register_shortcut(std::string_view, platform::ShortcutRequest) override {
        throw std::runtime_error("lost");
    }
    bool release_shortcut(std::string_view) override { return true; }
};

// Runs posted work at once on the posting thread, so the dispatcher needs no event loop in these
// tests.
class InlineMainThread final : public platform::MainThread {
public:
    void post(std::function<void()> work) override { work(); }
};

// Drives the commands as the page does: JSON arguments go in through the dispatcher and the JSON
// envelope of the reply comes out. A test calls build() with its registrar before send() or
// call().
class SetPanelShortcutCommand : public ::testing::Test {
protected:
    // The commands over `registrar` and `own`, by default the fixture's shortcut.
    void build(platform::ShortcutRegistrar& registrar, PanelShortcut* own = nullptr) {
        CommandBodies bodies;
        register_panel_shortcut_command(bodies, own != nullptr ? *own : shortcut, registrar);
        dispatcher = std::make_unique<Dispatcher>(std::move(bodies), main_thread, tasks);
    }
    // Sends a command; its answer once it comes.
    std::future<std::string> send(std::string_view args_json,
                                  std::string name = "set_panel_shortcut") {
        // Shared with the reply, which may run after send() has returned. A promise cannot be
        // copied, while the lambda holding this pointer can.
        auto outcome = std::make_shared<std::promise<std::string>>();
        auto future = outcome->get_future();
        CommandCall command;
        command.name = std::move(name);
        command.args = nlohmann::json::parse(args_json);
        command.reply =
            make_reply([outcome](CommandOutcome o) { outcome->set_value(envelope_json(o)); });
        // True only says that the command was taken; its result comes through the reply.
        // ASSERT_TRUE cannot be used here, as it returns without a value.
        EXPECT_TRUE(dispatcher->dispatch_command(std::move(command)));
        return future;
    }
    // Blocks until the reply comes, without a time limit. A command that the test itself must
    // unblock has to go through send() instead.
    std::string call(std::string_view args_json, std::string name = "set_panel_shortcut") {
        return send(args_json, std::move(name)).get();
    }

    // Members are destroyed in reverse order, so the dispatcher goes first, then the task pool,
    // and the shortcut last. Keep the dispatcher below what it is built from.
    PanelShortcut shortcut;
    InlineMainThread main_thread;
    TaskPool tasks;
    std::unique_ptr<Dispatcher> dispatcher;
};

// A text of the wrong form is refused with the hint for the user, and a missing `shortcut` counts
// as null, which removes the active one.
TEST_F(SetPanelShortcutCommand, AnswersTheActiveShortcutOrTheRefusal) {
    ScriptedRegistrar registrar;
    build(registrar);
    EXPECT_EQ(call(R"({"shortcut":"CommandOrControl+Shift+K"})"),
              R"({"ok":true,"value":"CommandOrControl+Shift+K"})");
    EXPECT_EQ(call(R"({"shortcut":"CommandOrControl+Shift+k"})"),
              R"({"ok":false,"error":"Choose Ctrl with Shift or Alt and a letter A–Z."})");
    EXPECT_EQ(call(R"({"shortcut":null})"), R"({"ok":true,"value":null})");
    EXPECT_EQ(call("{}"), R"({"ok":true,"value":null})");
    // One registration and one release. The lower-case k never reached the registrar, and the last
    // call found nothing left to remove.
    EXPECT_EQ(registrar.calls.size(), 2u);
}

// Only `restore` set to true marks a restore; false and a missing flag both count as the user's
// choice.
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
    // A flag of the wrong type fails while the arguments are read, so the valid shortcut beside it
    // is not applied and M stays active.
    EXPECT_EQ(call(R"({"shortcut":"CommandOrControl+Shift+K","restore":"yes"})"),
              R"({"ok":false,"error":"invalid args `restore` for command `set_panel_shortcut`: )"
              R"(invalid type: string, expected a boolean or null"})");
    // Three changes succeed and make 1 + 2 + 2 calls; the one with the bad flag adds none.
    EXPECT_EQ(registrar.calls, (std::vector<std::string>{
                                   "restore CommandOrControl+Shift+K",
                                   "register CommandOrControl+Alt+J",
                                   "release CommandOrControl+Shift+K",
                                   "register CommandOrControl+Shift+M",
                                   "release CommandOrControl+Alt+J",
                               }));
}

// The `key` in the answer is looked up for the active shortcut at each question, so it follows
// what the user changes in the desktop's settings without a new registration.
TEST_F(SetPanelShortcutCommand, TellsWhatKeysTheDesktopBindsForTheActiveShortcut) {
    ScriptedRegistrar registrar;
    build(registrar);
    const auto desktop = [&] { return call("{}", "panel_shortcut_desktop"); };
    EXPECT_EQ(desktop(), R"({"ok":true,"value":{"key":null,"refusal":null,"waiting":false}})");
    ASSERT_EQ(call(R"({"shortcut":"CommandOrControl+Shift+K"})"),
              R"({"ok":true,"value":"CommandOrControl+Shift+K"})");
    // The shortcut's own keys are bound.
    EXPECT_EQ(desktop(), R"({"ok":true,"value":{"key":null,"refusal":null,"waiting":false}})");
    // The desktop waits for the user to choose keys in its settings, then binds those.
    registrar.desktop_keys["CommandOrControl+Shift+K"] = "";
    EXPECT_EQ(desktop(), R"({"ok":true,"value":{"key":"","refusal":null,"waiting":false}})");
    registrar.desktop_keys["CommandOrControl+Shift+K"] = "Ctrl+Alt+T";
    EXPECT_EQ(desktop(),
              R"({"ok":true,"value":{"key":"Ctrl+Alt+T","refusal":null,"waiting":false}})");
    // Only the active shortcut's keys count.
    registrar.desktop_keys["CommandOrControl+Alt+J"] = "Meta+J";
    // The registrar still names keys for K and J after this, so a null key below shows that the
    // lookup depends on an active shortcut.
    ASSERT_EQ(call(R"({"shortcut":null})"), R"({"ok":true,"value":null})");
    EXPECT_EQ(desktop(), R"({"ok":true,"value":{"key":null,"refusal":null,"waiting":false}})");
}

// `answers` stays empty here, so the registrar gives its refusal as a definite answer each time it
// is asked.
TEST_F(SetPanelShortcutCommand, TellsWhyNoShortcutCanBeSetBeforeOneIsTried) {
    ScriptedRegistrar registrar;
    registrar.refusal = "This desktop does not let applications set global shortcuts.";
    build(registrar);
    EXPECT_EQ(call("{}", "panel_shortcut_desktop"),
              R"({"ok":true,"value":{"key":null,"refusal":"This desktop does not let )"
              R"(applications set global shortcuts.","waiting":false}})");
    // The desktop said so itself: a restore at start is refused as well, not kept waiting.
    EXPECT_EQ(call(R"({"shortcut":"CommandOrControl+Shift+K","restore":true})"),
              R"({"ok":false,"error":"This desktop does not let applications set global )"
              R"(shortcuts."})");
    // The refusal comes from the availability alone: registering was not even attempted.
    EXPECT_EQ(registrar.calls, std::vector<std::string>{});
}

// A desktop that asks the user before it binds keys: registering waits until the test answers
// for the user. Counts how often it is asked whether shortcuts can be set at all.
class AskingRegistrar final : public platform::ShortcutRegistrar {
public:
    // Closed until the test opens it; the thread that registers J is held in pass() until then.
    testing::Gate user_answers;
    // Fulfilled when the registration of J begins. A promise takes one value only, so J can be
    // registered once per registrar.
    std::promise<void> asking;
    // Atomic, because commands do not run on the test's thread: send() returns while a
    // registration is still held at the gate.
    std::atomic<int> availability_asks{0};

    bool register_shortcut(std::string_view text, platform::ShortcutRequest) override {
        // Only J waits, so K can be set up with a plain call().
        if (text == *kJ) {
            asking.set_value();
            user_answers.pass();
        }
        return true;
    }
    bool release_shortcut(std::string_view) override { return true; }
    platform::ShortcutAvailability availability() override {
        ++availability_asks;
        return {};
    }
    // Keys are named for K alone, which lets the test read from the answer which shortcut was
    // active: Ctrl+Alt+T means K, null means J or none.
    std::optional<std::string> desktop_key(std::string_view text) override {
        return text == *kK ? std::optional<std::string>("Ctrl+Alt+T") : std::nullopt;
    }
};

// The question about the desktop must not queue behind a change that waits for the user, or the
// settings page would hang for as long as the desktop's dialog is open.
TEST_F(SetPanelShortcutCommand, TheSettingsAreAnsweredAtOnceWhileTheDesktopAsksTheUser) {
    AskingRegistrar registrar;
    build(registrar);
    const auto desktop = [&] { return send("{}", "panel_shortcut_desktop"); };
    ASSERT_EQ(call(R"({"shortcut":"CommandOrControl+Shift+K"})"),
              R"({"ok":true,"value":"CommandOrControl+Shift+K"})");
    // call() would never return here, as the gate is opened further down by this same thread.
    auto change = send(R"({"shortcut":"CommandOrControl+Alt+J"})");
    // Once this is ready, the change is inside register_shortcut(), so the question that follows
    // is certain to overlap it.
    ASSERT_EQ(registrar.asking.get_future().wait_for(std::chrono::seconds(30)),
              std::future_status::ready)
        << "the change did not reach the desktop";
    // While the desktop asks, the page learns what holds until the change is done.
    auto during = desktop();
    // Kept in a variable and checked without leaving the test, so that the gate is opened in
    // either case. Returning here would leave the registration blocked.
    const bool answered = during.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    EXPECT_TRUE(answered) << "the settings' question waited for the desktop's";
    registrar.user_answers.open();
    EXPECT_EQ(during.get(),
              R"({"ok":true,"value":{"key":"Ctrl+Alt+T","refusal":null,"waiting":false}})");
    EXPECT_EQ(change.get(), R"({"ok":true,"value":"CommandOrControl+Alt+J"})");
    // J is active now and the registrar names no keys for it, hence null where K gave Ctrl+Alt+T.
    EXPECT_EQ(desktop().get(),
              R"({"ok":true,"value":{"key":null,"refusal":null,"waiting":false}})");
    // Whether the desktop takes shortcuts at all was asked once, however often the page asks.
    EXPECT_EQ(call(R"({"shortcut":null})"), R"({"ok":true,"value":null})");
    EXPECT_EQ(call(R"({"shortcut":"CommandOrControl+Shift+K"})"),
              R"({"ok":true,"value":"CommandOrControl+Shift+K"})");
    (void)desktop().get();
    // The first answer was definite and is kept with the shortcut: two swaps, a removal and three
    // questions later the count is still 1.
    EXPECT_EQ(registrar.availability_asks.load(), 1);
}

const std::string kOffersNone = "This desktop does not let applications set global shortcuts.";
// The desktop said nothing (its portal is not on the bus yet, or did not answer in time): for
// now no shortcut can be set.
const platform::ShortcutAvailability kNoAnswer{.refusal = kOffersNone, .definite = false};
// Nothing set: no refusal, and the answer is definite by default.
const platform::ShortcutAvailability kOffers{};
// The same text as kNoAnswer, so the page sees no difference between them. Only `definite` decides
// whether the desktop is asked again.
const platform::ShortcutAvailability kOffersNoneForGood{.refusal = kOffersNone};

// The count of questions that reach the registrar tells a kept answer from a repeated one, which
// the text alone cannot.
TEST_F(SetPanelShortcutCommand, OnlyADefiniteAnswerOfTheDesktopIsKeptAndEachQueryAsksUntilOne) {
    const std::string refused =
        R"({"ok":true,"value":{"key":null,"refusal":"This desktop does not let applications )"
        R"(set global shortcuts.","waiting":false}})";
    const std::string free = R"({"ok":true,"value":{"key":null,"refusal":null,"waiting":false}})";
    struct Case {
        const char* name;
        std::vector<platform::ShortcutAvailability> answers;
        std::vector<std::string> settings;
        int asks;
    };
    // Each case has one query more than `asks`, so the last is answered from what was kept. In the
    // first, query 1 gets no answer, query 2 learns that shortcuts are offered, and query 3 asks
    // nobody.
    const Case cases[] = {
        {"no answer, then shortcuts", {kNoAnswer, kOffers}, {refused, free, free}, 2},
        {"no answer twice, then none",
         {kNoAnswer, kNoAnswer, kOffersNoneForGood},
         {refused, refused, refused, refused},
         3},
        {"none at once", {kOffersNoneForGood}, {refused, refused}, 1},
        {"shortcuts at once", {kOffers}, {free, free}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRegistrar registrar;
        registrar.answers = c.answers;
        // A new one for each case, since a definite answer stays with its PanelShortcut and would
        // otherwise carry over from the case before.
        PanelShortcut own;
        build(registrar, &own);
        for (const auto& expected : c.settings) {
            EXPECT_EQ(call("{}", "panel_shortcut_desktop"), expected);
        }
        EXPECT_EQ(registrar.availability_asks, c.asks);
    }
}

// ask_again() returns whether the matter is settled, which is true for a definite refusal too. A
// refusal drops the waiting shortcut; without an answer it stays wanted and unregistered.
TEST(PanelShortcutAskAgain, ARestoreBeforeTheDesktopAnswersIsRegisteredOnceItDoes) {
    struct Case {
        const char* name;
        platform::ShortcutAvailability second;
        bool settled;
        std::optional<std::string> active;
        std::vector<std::string> calls;
    };
    // `active` is what the page is told, not what is bound: in the last case K is active although
    // the registrar was never called.
    const Case cases[] = {
        {"the portal came up", kOffers, true, kK, {"restore CommandOrControl+Shift+K"}},
        {"the desktop offers none", kOffersNoneForGood, true, std::nullopt, {}},
        {"still no answer", kNoAnswer, false, kK, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PanelShortcut shortcut;
        ScriptedRegistrar registrar;
        registrar.answers = {kNoAnswer, c.second};
        // The page restores the saved shortcut; the desktop does not answer yet, and nothing is
        // registered, but the shortcut stays wanted.
        EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, kK, platform::ShortcutRequest::Restored),
                  Active(kK));
        EXPECT_TRUE(registrar.calls.empty());
        EXPECT_TRUE(shortcut.waits_for_desktop());
        EXPECT_EQ(shortcut.ask_again(registrar), c.settled);
        EXPECT_EQ(shortcut.active(), c.active);
        EXPECT_EQ(shortcut.waits_for_desktop(), !c.settled);
        EXPECT_EQ(registrar.calls, c.calls);
        // Nothing is released in these cases, so each recorded call has to be one shortcut still
        // registered: one in the first case, none in the others.
        EXPECT_EQ(registrar.registered.size(), c.calls.size());
    }
}

// A restore may wait for the desktop, but a choice of the user needs an answer now and is refused
// with the reason.
TEST(PanelShortcutAskAgain, AChoiceBeforeTheDesktopAnswersIsRefusedAndTheNextChangeAsksAgain) {
    PanelShortcut shortcut;
    ScriptedRegistrar registrar;
    // Used in order by the first restore, the choice of J, the second restore and the third. The
    // removal asks nothing, and the final change to J uses the definite answer kept from the third
    // restore.
    registrar.answers = {kNoAnswer, kNoAnswer, kNoAnswer, kOffers};
    const auto restore = [&] {
        return shortcut.apply_panel_shortcut(registrar, kK, platform::ShortcutRequest::Restored);
    };
    EXPECT_EQ(restore(), Active(kK));
    // The user chooses while the desktop still does not answer: told why, and nothing changes.
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, kJ), std::unexpected(kOffersNone));
    EXPECT_EQ(shortcut.active(), kK);
    // Removing the waiting shortcut releases nothing, as nothing was registered.
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, std::nullopt), Active(std::nullopt));
    EXPECT_TRUE(registrar.calls.empty());
    // Restored again, it waits again; once more, the desktop answers and it is registered.
    EXPECT_EQ(restore(), Active(kK));
    EXPECT_TRUE(registrar.calls.empty());
    // The same text is already active but only waiting, so this is not skipped as unchanged: it
    // asks again and now registers.
    EXPECT_EQ(restore(), Active(kK));
    EXPECT_EQ(shortcut.apply_panel_shortcut(registrar, kJ), Active(kJ));
    EXPECT_EQ(registrar.calls, (std::vector<std::string>{"restore CommandOrControl+Shift+K",
                                                         "register CommandOrControl+Alt+J",
                                                         "release CommandOrControl+Shift+K"}));
    EXPECT_EQ(registrar.availability_asks, 4);
}

// A desktop that starts while the page runs: the settings' question brings its first answer,
// and the restored shortcut that waited for it is registered then, without a restart.
TEST_F(SetPanelShortcutCommand, TheSettingsQuestionThatBringsTheAnswerRegistersTheWaitingShortcut) {
    // Gives no answer to the first question, which the restore asks, and offers shortcuts from the
    // second on, which the settings ask.
    class StartingDesktop final : public platform::ShortcutRegistrar {
    public:
        std::atomic<int> asks{0};
        // Carries the one registration expected, made after the reply to the settings. A second
        // one would throw, as a promise takes one value only.
        std::promise<std::string> registered;
        bool register_shortcut(std::string_view text, platform::ShortcutRequest request) override {
            registered.set_value(
                (request == platform::ShortcutRequest::Restored ? "restore " : "register ") +
                std::string(text));
            return true;
        }
        bool release_shortcut(std::string_view) override { return true; }
        platform::ShortcutAvailability availability() override {
            return asks++ == 0 ? kNoAnswer : kOffers;
        }
    } registrar;
    build(registrar);
    auto registered = registrar.registered.get_future();
    EXPECT_EQ(call(R"({"shortcut":"CommandOrControl+Shift+K","restore":true})"),
              R"({"ok":true,"value":"CommandOrControl+Shift+K"})");
    // Not bound yet: the page says that the key waits for the desktop.
    EXPECT_EQ(call("{}", "panel_shortcut_desktop"),
              R"({"ok":true,"value":{"key":null,"refusal":null,"waiting":true}})");
    ASSERT_EQ(registered.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "the shortcut that waited for the desktop's answer was not registered";
    // The kind of request is remembered while the shortcut waits: it is registered as a restore,
    // although a question from the settings set it off.
    EXPECT_EQ(registered.get(), "restore CommandOrControl+Shift+K");
}

// The test plays the main loop: it collects each scheduled question with its pause and runs it
// itself, so no real time has to pass.
TEST(PanelShortcutAskAgain, AfterStartTheDesktopIsAskedAgainWithGrowingPausesUntilItAnswers) {
    // The question (after start) at which the desktop first answers definitely.
    const std::size_t late = kAskAgainDelays.size() + 2;
    struct Case {
        const char* name;
        std::size_t answers_at;
    };
    // The last case goes two questions beyond the list of delays, so the fixed interval is used
    // more than once.
    const Case cases[] = {
        {"answers at the third", 3},
        {"answers at the first", 1},
        {"answers once the growing pauses are spent", late},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PanelShortcut shortcut;
        ScriptedRegistrar registrar;
        // The restore at start, then each question after it.
        registrar.answers.assign(c.answers_at, kNoAnswer);
        // For a desktop that answers at question 3 the list is three times no answer, for the
        // restore and questions 1 and 2, and then the offer.
        registrar.answers.push_back(kOffers);
        ASSERT_EQ(shortcut.apply_panel_shortcut(registrar, kK, platform::ShortcutRequest::Restored),
                  Active(kK));
        // The main loop's timers: each waits here until the test runs it.
        std::mutex mutex;
        // The next question may be scheduled from a thread of the pool, so the test waits for it
        // here; `mutex` guards `timers`.
        std::condition_variable scheduled;
        std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> timers;
        std::vector<std::chrono::milliseconds> pauses;
        {
            // Declared after the timers and the mutex, so the pool ends before them and its tasks
            // can still use both. The checks after this block rely on its end.
            TaskPool tasks;
            ask_again_after_start(shortcut, registrar, tasks,
                                  [&](std::chrono::milliseconds delay, std::function<void()> work) {
                                      std::lock_guard lock(mutex);
                                      timers.emplace_back(delay, std::move(work));
                                      scheduled.notify_all();
                                  });
            for (std::size_t question = 0; question < c.answers_at; ++question) {
                std::unique_lock lock(mutex);
                // The predicate covers a timer that was added before the wait began. The limit
                // turns a question that is never scheduled into a failure instead of a hang.
                ASSERT_TRUE(scheduled.wait_for(lock, std::chrono::seconds(30),
                                               [&] { return !timers.empty(); }))
                    << "question " << question + 1 << " was never scheduled";
                auto [delay, work] = std::move(timers.front());
                timers.erase(timers.begin());
                pauses.push_back(delay);
                // Scheduling takes the same mutex, so the work must not run while it is held.
                lock.unlock();
                work();
            }
        } // every question submitted has run
        // No lock is needed any more, as the pool's threads are gone.
        EXPECT_TRUE(timers.empty()) << "asked again after the desktop answered";
        std::vector<std::chrono::milliseconds> expected(kAskAgainDelays.begin(),
                                                        kAskAgainDelays.end());
        // Cuts the list to the questions asked, or fills it up with the fixed interval. With n
        // delays and n + 2 questions, the last two pauses are kAskAgainInterval.
        expected.resize(c.answers_at, kAskAgainInterval);
        EXPECT_EQ(pauses, expected);
        // The restore at start asks once, and each timer asks once more.
        EXPECT_EQ(registrar.availability_asks, static_cast<int>(1 + c.answers_at));
        EXPECT_TRUE(registrar.registered.contains(*kK));
    }
}

// Whether thread `tid` of this process sleeps in the kernel on a lock or a condition variable.
bool sleeps_on_futex(pid_t tid) {
    // Linux puts the number of the system call a blocked thread is in at the start of this file,
    // and the word "running" for a thread that is not blocked.
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    // If the file cannot be opened the number stays -1, and on the word "running" a failed read
    // stores 0. Neither is SYS_futex, so both count as not sleeping.
    file >> number;
    return number == SYS_futex;
}

// A question whether the desktop registers shortcuts is open (the settings page asked) when a
// change comes: the change waits for its answer, which forbids it, and never registers meanwhile.
TEST(PanelShortcutAskAgain, AChangeWaitsForTheDesktopsAnswerToAQuestionAlreadyOpen) {
    // Holds only the first question open. A second one would return at once and show in `asks`
    // instead of hanging the test.
    class SlowDesktop final : public platform::ShortcutRegistrar {
    public:
        testing::Gate answer;
        std::promise<void> asked;
        std::atomic<int> asks{0};
        std::atomic<bool> question_open{false};
        std::atomic<int> registered{0};
        std::atomic<int> registered_while_open{0};
        bool register_shortcut(std::string_view, platform::ShortcutRequest) override {
            // Tells a registration made during the open question from a later one, which the plain
            // count cannot.
            registered_while_open += question_open ? 1 : 0;
            ++registered;
            return true;
        }
        bool release_shortcut(std::string_view) override { return true; }
        platform::ShortcutAvailability availability() override {
            if (asks++ == 0) {
                // Set before `asked` is fulfilled, so whoever waits for `asked` finds the question
                // marked as open.
                question_open = true;
                asked.set_value();
                answer.pass();
                question_open = false;
            }
            return kOffersNoneForGood;
        }
    } registrar;
    PanelShortcut shortcut;
    std::thread question([&] { (void)shortcut.refusal(registrar); });
    ASSERT_EQ(registrar.asked.get_future().wait_for(std::chrono::seconds(30)),
              std::future_status::ready)
        << "the settings' question did not reach the desktop";
    // The kernel's thread id is needed for /proc, and only the thread itself can ask for it;
    // std::thread does not offer it.
    std::promise<pid_t> change_thread;
    std::atomic<bool> change_done{false};
    // Not atomic: the change thread writes it and the test reads it only after the join.
    Active change_answer;
    std::thread change([&] {
        change_thread.set_value(static_cast<pid_t>(::syscall(SYS_gettid)));
        change_answer = shortcut.apply_panel_shortcut(registrar, kK);
        change_done = true;
    });
    const pid_t tid = change_thread.get_future().get();
    // The change either registers at once (the fault) or sleeps waiting for the answer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool waiting = false;
    // Ends on the first of four events: the change is done, it has registered, the time is up, or
    // it sleeps. Polling is needed because a thread that waits gives no signal of its own.
    while (!change_done && registrar.registered == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        if ((waiting = sleeps_on_futex(tid))) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Checked while the question is still open, and without leaving the test: the gate must be
    // opened and both threads joined whatever the result.
    EXPECT_EQ(registrar.registered_while_open.load(), 0)
        << "the change registered the shortcut before the desktop answered the open question";
    EXPECT_TRUE(waiting || change_done || registrar.registered > 0)
        << "the change neither waited nor went on within 30 s";
    // Must come before the joins, as the question's thread is held at the gate and the change
    // waits for its answer.
    registrar.answer.open();
    question.join();
    change.join();
    EXPECT_EQ(change_answer, std::unexpected(kOffersNone));
    EXPECT_EQ(registrar.registered.load(), 0);
    // The change took the answer to the open question and did not ask one of its own.
    EXPECT_EQ(registrar.asks.load(), 1);
}

// An exception from the registrar becomes a general error for the page; its own text, "lost", is
// not passed on.
TEST_F(SetPanelShortcutCommand, AChangeThatFailsUnexpectedlyLeavesTheSettingUnavailable) {
    ThrowingRegistrar registrar;
    build(registrar);
    EXPECT_EQ(call(R"({"shortcut":"CommandOrControl+Shift+K"})"),
              R"({"ok":false,"error":"The shortcut setting could not be changed."})");
    // The same request now gets a different error, so the failure is remembered and the setting
    // stays out of use instead of being tried again.
    EXPECT_EQ(call(R"({"shortcut":"CommandOrControl+Shift+K"})"),
              R"({"ok":false,"error":"The shortcut setting is unavailable."})");
}

} // namespace
} // namespace tessaline::shell
