/*
 * Sends calls through the dispatcher as a page would and compares each outcome with its exact
 * JSON. A call carries a name, arguments, an origin and a reply. A main-thread body waits in a
 * queue until the test drains it, while a task body runs on the pool. The fixture supplies both,
 * with a fake tray menu and a recording page, and owns the pin flag and the pending connection
 * changes that the shell's bodies work on. A test with bodies of its own must build the dispatcher
 * before its first call, which otherwise builds one without them.
 */
#include "shell/dispatcher.h"

#include "shell/command_registration.h"
#include "shell/native_strings.h"
#include "support/json.h"

#include <deque>
#include <future>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tessaline::shell {

// Failures show the envelope the page would receive.
void PrintTo(const CommandOutcome& outcome, std::ostream* out) {
    *out << envelope_json(outcome);
}

namespace {

// The main thread of a test: posted work waits until the test runs it, so a reply that needs
// the main thread cannot settle before then.
class QueuedMainThread final : public platform::MainThread {
public:
    // Only queues the work. The lock is needed because calls may be dispatched from several
    // threads at once, as the concurrency test does.
    void post(std::function<void()> work) override {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }

    // Drains the queue on the calling thread until it is empty, including work that was posted by
    // the work it runs.
    void run_posted() {
        for (;;) {
            std::function<void()> work;
            {
                // The lock covers only taking the next item. It is released before the work runs,
                // since work that posts again would otherwise lock the same non-recursive mutex
                // twice and hang.
                std::lock_guard lock(mutex_);
                if (queue_.empty()) {
                    return;
                }
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            work();
        }
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

// Records what a channel delivers instead of showing it, so a test can compare messages and
// closings after the call has settled.
class RecordingPage final : public PageConnection {
public:
    struct Message {
        std::uint32_t channel;
        std::uint32_t index;
        std::string json;
        // Lets a test compare the whole list of messages in one expectation.
        bool operator==(const Message&) const = default;
    };

    bool send_channel_message(std::uint32_t channel, std::uint32_t index,
                              std::string_view message_json) override {
        std::lock_guard lock(mutex_);
        messages.push_back({channel, index, std::string(message_json)});
        return true;
    }
    // `end` is recorded with the channel: after messages 0 and 1 the channel test expects it to be
    // 2, the index after the last message.
    void close_channel(std::uint32_t channel, std::uint32_t end) override {
        std::lock_guard lock(mutex_);
        closed.emplace_back(channel, end);
    }
    void fire_usage_wake() override {}

    // Guards the two lists while bodies on other threads write to them. Tests read them without
    // it, so they must do so only once the call that writes has settled.
    std::mutex mutex_;
    std::vector<Message> messages;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> closed;
};

class FakeTrayMenu final : public TrayMenuLabels {
public:
    // A refused entry keeps its old text and is not counted, so `relabels` is the number of
    // successful changes.
    bool set_entry_text(TrayMenuEntry entry, std::string_view text) override {
        if (refuse == entry) {
            return false;
        }
        texts[static_cast<std::size_t>(entry)] = text;
        ++relabels;
        return true;
    }
    // The direction is noted even when it is refused, so the list shows attempts and not just
    // changes.
    bool set_right_to_left(bool right_to_left) override {
        directions.push_back(right_to_left);
        return !refuse_direction;
    }

    std::optional<TrayMenuEntry> refuse;
    bool refuse_direction = false;
    std::vector<bool> directions;
    // Indexed by the numeric value of the entry. Starting from the English labels makes an entry
    // that was not relabelled easy to tell from one that was.
    std::array<std::string, 3> texts{"Open Tessaline", "Check for updates…", "Quit Tessaline"};
    int relabels = 0;
};

// The flag says that the call comes from a real window; without it the panel-only commands are
// refused before their arguments are looked at.
CallOrigin from_window(std::string label) {
    return CallOrigin{std::move(label), true};
}

const CallOrigin kPanel = from_window("quick");
// Carries the panel's own label, so its refusal can rest only on the flag.
const CallOrigin kNoWindow{"quick", false};

class DispatcherTest : public ::testing::Test {
protected:
    // The current language is held outside the fixture and outlives a test. Without this reset, a
    // test that ends in French or Arabic would change what the next one starts with.
    void TearDown() override { exchange_current_language(Language::En); }

    // Builds the dispatcher with the shell's own bodies plus `extra` for the slots a test
    // fills itself.
    void build(const std::function<void(CommandBodies&)>& extra = {}) {
        CommandBodies bodies;
        // The menu is passed as a function, not as a pointer, so it is looked up at each use. A
        // test can therefore set `menu_built` after the dispatcher exists and the next call finds
        // the menu.
        register_shell_commands(
            bodies,
            ShellCommandServices{pending, pinned, [this] { return menu_built ? &menu : nullptr; }});
        // Runs after the shell's registration, so a test's body also wins for a slot that the
        // shell has filled.
        if (extra) {
            extra(bodies);
        }
        dispatcher = std::make_unique<Dispatcher>(std::move(bodies), main_thread, tasks);
    }

    // Sends one call as the bridge does and waits for its outcome.
    CommandOutcome call(std::string name, std::string_view args_json = "null",
                        CallOrigin origin = kPanel) {
        // Built on first use with the shell's bodies alone. Tests that call from several threads
        // build beforehand, so that two threads do not both find it empty here.
        if (!dispatcher) {
            build();
        }
        // Shared with the reply's callback, so the promise lives as long as whichever of the two
        // needs it longer.
        auto outcome = std::make_shared<std::promise<CommandOutcome>>();
        auto future = outcome->get_future();
        CommandCall command;
        command.name = name;
        command.args = nlohmann::json::parse(args_json);
        command.context = CallContext{std::move(origin), page};
        command.reply =
            make_reply([outcome](CommandOutcome o) { outcome->set_value(std::move(o)); });
        // False means that no command has this name. The rejection is then made here from the same
        // text function, instead of waiting for a reply. `name` was copied into the command above
        // because it is still needed at this point.
        if (!dispatcher->dispatch_command(std::move(command))) {
            return CommandOutcome{false, write_json_compact(command_not_found_text(name))};
        }
        // Must come before the wait: a main-thread command settles only when its posted work runs,
        // and get() would otherwise block for good. For a task there is simply nothing queued.
        main_thread.run_posted();
        return future.get();
    }

    // Takes plain text and encodes it as a JSON string, the form in which a text error reaches the
    // page.
    static CommandOutcome rejected(std::string_view text) {
        return CommandOutcome{false, write_json_compact(std::string(text))};
    }
    // Takes JSON that is already encoded, so a text result needs its own quotes, as in
    // "\"/home/a/profile\"", while null and booleans are given bare.
    static CommandOutcome resolved(std::string json) {
        return CommandOutcome{true, std::move(json)};
    }

    PendingConnectionChanges pending;
    std::atomic<bool> pinned{false};
    FakeTrayMenu menu;
    bool menu_built = false;
    std::shared_ptr<RecordingPage> page = std::make_shared<RecordingPage>();
    QueuedMainThread main_thread;
    TaskPool tasks;
    // Declared last so that it is destroyed first, while the pool, the main thread, the menu and
    // the state its bodies use still exist.
    std::unique_ptr<Dispatcher> dispatcher;
};

// Also guards the table's totals: adding a command, or moving one to another thread, means
// changing the counts here.
TEST_F(DispatcherTest, TheTableHoldsThirtyOneDistinctNamesWithTheirThreadAndWindow) {
    const auto table = command_table();
    ASSERT_EQ(table.size(), 31u);
    int on_main = 0;
    for (const auto& spec : table) {
        // Compares addresses, not contents. If two entries shared a name, the lookup would return
        // the same one for both and fail for the other, which is what proves the names distinct.
        EXPECT_EQ(find_command(spec.name), &spec);
        EXPECT_EQ(&command_spec(spec.command), &spec);
        on_main += spec.runs_on == RunsOn::MainThread ? 1 : 0;
        // Checked in both directions: these two names must be panel-only and no other entry may
        // be.
        EXPECT_EQ(spec.window == WindowRule::PanelOnly,
                  spec.name == "resize_quick" || spec.name == "set_usage_wake")
            << spec.name;
    }
    // Of the 31 entries 9 run on the main thread, which leaves 22 that do not.
    EXPECT_EQ(on_main, 9);
    // The lookup neither folds case nor trims, so a different first letter or a trailing space is
    // another name.
    EXPECT_EQ(find_command("Quit_app"), nullptr);
    EXPECT_EQ(find_command("quit_app "), nullptr);
}

// The limit counts bytes, but the cut respects characters. With a limit of 64, 63 letters and a
// two-byte accent would need 65 bytes, so the accent goes; 62 letters and the accent fill 64
// exactly, so it stays and only the "z" is cut.
TEST(CommandNotFoundText, RepeatsOrdinaryNamesAndCutsLongOnesToAShortPrefix) {
    const std::string at_limit(kShownCommandNameBytes, 'a');
    const std::string accent = "\xC3\xA9"; // two bytes
    struct Case {
        std::string name;
        std::string text;
    };
    const Case cases[] = {
        {"Quit_app", "Command Quit_app not found"},
        {"", "Command  not found"},
        {at_limit, "Command " + at_limit + " not found"},
        {at_limit + "b", "Command " + at_limit + "\u2026 not found"},
        // A character that would straddle the limit is left out whole.
        {std::string(kShownCommandNameBytes - 1, 'a') + accent + "z",
         "Command " + std::string(kShownCommandNameBytes - 1, 'a') + "\u2026 not found"},
        {std::string(kShownCommandNameBytes - 2, 'a') + accent + "z",
         "Command " + std::string(kShownCommandNameBytes - 2, 'a') + accent + "\u2026 not found"},
        {std::string(5 << 20, 'x'),
         "Command " + std::string(kShownCommandNameBytes, 'x') + "\u2026 not found"},
    };
    for (const Case& c : cases) {
        // The trace is shortened because one of the names is 5 MiB long and would flood a failure
        // report.
        SCOPED_TRACE(c.name.substr(0, 80));
        EXPECT_EQ(command_not_found_text(c.name), c.text);
    }
}

// `error` is the plain text; it is encoded as JSON only when it is compared.
struct RejectionCase {
    std::string_view command;
    std::string_view args;
    CallOrigin origin;
    std::string_view error;
};

// Limits are probed on both sides. 4294967295 is the largest unsigned 32-bit value, so it decodes
// and is refused only because no change waits under it, while 4294967296 fails as an argument.
// 9223372036854775808 is 2 to the 63rd, one more than a signed 64-bit integer holds.
TEST_F(DispatcherTest, MalformedCallsAreRejectedWithTheirExactTexts) {
    const RejectionCase cases[] = {
        // Names are compared byte for byte.
        {"Quit_app", "{}", kPanel, "Command Quit_app not found"},
        {"SET_LANGUAGE", R"({"language":"en"})", kPanel, "Command SET_LANGUAGE not found"},
        // A missing key, and null where a value is required.
        {"set_panel_pinned", "{}", kPanel,
         "invalid args `pinned` for command `set_panel_pinned`: command set_panel_pinned missing "
         "required key pinned"},
        {"set_language", "null", kPanel,
         "invalid args `language` for command `set_language`: command set_language missing "
         "required key language"},
        // Arguments that their bodies decode are required all the same.
        {"save_support_export", R"({"content":"{}"})", kPanel,
         "invalid args `kind` for command `save_support_export`: command save_support_export "
         "missing required key kind"},
        {"queue_usage_notification", "{}", kPanel,
         "invalid args `notices` for command `queue_usage_notification`: command "
         "queue_usage_notification missing required key notices"},
        {"discover_local_providers", "null", kPanel,
         "invalid args `providerIds` for command `discover_local_providers`: command "
         "discover_local_providers missing required key providerIds"},
        {"set_language", R"({"language":null})", kPanel,
         "invalid args `language` for command `set_language`: invalid type: null, expected a "
         "string"},
        // Wrong types. A text's content is never repeated in the error.
        {"set_panel_pinned", R"({"pinned":"secret"})", kPanel,
         "invalid args `pinned` for command `set_panel_pinned`: invalid type: string, expected a "
         "boolean"},
        {"set_language", R"({"language":["en"]})", kPanel,
         "invalid args `language` for command `set_language`: invalid type: sequence, expected a "
         "string"},
        // Change ids are unsigned 32-bit integers; a fraction is no integer even when whole.
        {"finish_connection_change", R"({"id":4294967296,"saved":true})", kPanel,
         "invalid args `id` for command `finish_connection_change`: invalid value: integer "
         "`4294967296`, expected an integer from 0 to 4294967295"},
        {"finish_connection_change", R"({"id":-1,"saved":true})", kPanel,
         "invalid args `id` for command `finish_connection_change`: invalid value: integer `-1`, "
         "expected an integer from 0 to 4294967295"},
        {"finish_connection_change", R"({"id":5.0,"saved":true})", kPanel,
         "invalid args `id` for command `finish_connection_change`: invalid type: floating point "
         "`5.0`, expected an integer from 0 to 4294967295"},
        // Arguments are read in table order: the first bad one decides.
        {"finish_connection_change", R"({"saved":"yes"})", kPanel,
         "invalid args `id` for command `finish_connection_change`: command "
         "finish_connection_change missing required key id"},
        {"set_tray_summary", R"({"summary":"x","more":256,"windowsIcon":[-1]})", kPanel,
         "invalid args `more` for command `set_tray_summary`: invalid value: integer `256`, "
         "expected an integer from 0 to 255"},
        {"set_tray_summary", R"({"summary":"x","more":5.0})", kPanel,
         "invalid args `more` for command `set_tray_summary`: invalid type: floating point `5.0`, "
         "expected an integer from 0 to 255"},
        {"set_tray_summary", R"({"summary":"x","windowsIcon":[0,255,-1]})", kPanel,
         "invalid args `windowsIcon` for command `set_tray_summary`: invalid value: integer "
         "`-1`, expected an integer from 0 to 255"},
        {"set_usage_wake", R"({"deadline":1.5})", kPanel,
         "invalid args `deadline` for command `set_usage_wake`: invalid type: floating point "
         "`1.5`, expected a 64-bit integer or null"},
        {"set_usage_wake", R"({"deadline":9223372036854775808})", kPanel,
         "invalid args `deadline` for command `set_usage_wake`: invalid value: integer "
         "`9223372036854775808`, expected a 64-bit integer or null"},
        {"resize_quick", R"({"height":"tall"})", kPanel,
         "invalid args `height` for command `resize_quick`: invalid type: string, expected a "
         "number or null"},
        // Provider ids are the three built-in ones, exactly.
        {"refresh_provider", R"({"providerId":"Claude"})", kPanel,
         "invalid args `providerId` for command `refresh_provider`: invalid value: string, "
         "expected `claude`, `codex` or `cursor`"},
        {"refresh_provider", R"({"providerId":"claude","forceRefresh":1})", kPanel,
         "invalid args `forceRefresh` for command `refresh_provider`: invalid type: integer `1`, "
         "expected a boolean or null"},
        {"forget_account_token", R"({"providerId":"codex","ready":7})", kPanel,
         "invalid args `ready` for command `forget_account_token`: invalid type: integer `7`, "
         "expected a callback channel {\"channel\": K} or null"},
        // A call without an argument object.
        {"set_language", R"(["en"])", kPanel,
         "invalid args `language` for command `set_language`: command set_language expected a "
         "value for key language but the IPC call used a bytes payload"},
        // Languages are matched exactly.
        {"set_language", R"({"language":"EN"})", kPanel, "Unsupported language"},
        {"set_language", R"({"language":"pt"})", kPanel, "Unsupported language"},
        {"set_language", R"({"language":"PT-BR"})", kPanel, "Unsupported language"},
        {"set_language", R"({"language":""})", kPanel, "Unsupported language"},
        // Two commands belong to the panel: the window is checked before the arguments, its
        // label after them.
        {"resize_quick", R"({"height":"tall"})", kNoWindow,
         "current webview is not a WebviewWindow"},
        {"set_usage_wake", "{}", kNoWindow, "current webview is not a WebviewWindow"},
        {"resize_quick", "{}", from_window("settings"), "Invalid panel resize request"},
        {"set_usage_wake", R"({"deadline":null})", from_window("Quick"),
         "Invalid usage wake request."},
        // A known command whose subsystem has not registered its body.
        {"refresh_provider", R"({"providerId":"claude"})", kPanel,
         "Command refresh_provider is not available in this build"},
        {"quit_app", "{}", kPanel, "Command quit_app is not available in this build"},
        // Nobody waits for this change.
        {"finish_connection_change", R"({"id":4294967295,"saved":true})", kPanel,
         "connection_settings_unavailable"},
    };
    // All rows share one dispatcher, built by the first call that needs it and holding only the
    // shell's own bodies. That is why two correctly formed calls are answered as not available in
    // this build.
    for (const auto& c : cases) {
        EXPECT_EQ(call(std::string(c.command), c.args, c.origin), rejected(c.error))
            << c.command << " " << c.args;
    }
    EXPECT_EQ(current_language(), Language::En) << "a refused language changes nothing";
}

// Each replaced body writes its decoded arguments as one line and resolves with null. The list of
// lines then shows both the values and that each body ran once per call.
TEST_F(DispatcherTest, ArgumentsReachTheBodyDecoded) {
    std::vector<std::string> seen;
    // A body may run on a pool thread or on the thread that drains the queue, so additions to the
    // list are guarded.
    std::mutex seen_mutex;
    auto note = [&](std::string line) {
        std::lock_guard lock(seen_mutex);
        seen.push_back(std::move(line));
    };
    build([&](CommandBodies& bodies) {
        bodies.refresh_provider = [&](const CallContext&, RefreshProviderArguments a, ReplyPtr r) {
            // A dash marks an absent optional, and to_string turns a boolean into 1 or 0. This
            // keeps three cases apart: `tokenMode` false is written as 0, a `tokenMode` left out
            // as a dash.
            note(std::string(core_provider_id(a.provider_id)) +
                 " dir=" + a.config_directory.value_or("-") +
                 " token=" + (a.token_mode ? std::to_string(*a.token_mode) : "-") +
                 " force=" + (a.force_refresh ? std::to_string(*a.force_refresh) : "-"));
            r->resolve_null();
        };
        bodies.resize_quick = [&](const CallContext&, ResizeQuickArguments a, ReplyPtr r) {
            // The height arrives as a plain number: an empty object gives the default of 440.
            // Decoding checks no range, so 4096.5 gets this far and refusing it is left to the
            // body.
            note("height=" + std::to_string(a.height));
            r->resolve_null();
        };
        bodies.set_usage_wake = [&](const CallContext&, SetUsageWakeArguments a, ReplyPtr r) {
            // Decoding accepts a negative deadline such as -5, so judging whether it makes sense
            // is the body's task.
            note("deadline=" + (a.deadline ? std::to_string(*a.deadline) : std::string("-")));
            r->resolve_null();
        };
        bodies.set_tray_summary = [&](const CallContext&, SetTraySummaryArguments a, ReplyPtr r) {
            // `status` arrives as undecoded JSON, which is why it can be dumped again and why an
            // object with only a provider gets through. The icon is noted by its number of bytes,
            // two for [0,255].
            note("summary=" + a.summary + " status=" + a.status.dump() +
                 " more=" + (a.more ? std::to_string(*a.more) : "-") +
                 " icon=" + std::to_string(a.windows_icon ? a.windows_icon->size() : 0));
            r->resolve_null();
        };
    });
    const std::pair<std::string, std::string> calls[] = {
        // Absent and null optional arguments are alike; unknown keys are ignored.
        {"refresh_provider",
         R"({"providerId":"codex","configDirectory":null,"forceRefresh":true,"x":1})"},
        {"refresh_provider",
         R"({"providerId":"cursor","configDirectory":"/home/a/c","tokenMode":false})"},
        // A provider may also be named by an object whose only member is its id, holding null.
        {"refresh_provider", R"({"providerId":{"claude":null}})"},
        {"resize_quick", "{}"},
        {"resize_quick", R"({"height":300})"},
        {"resize_quick", R"({"height":4096.5})"},
        {"set_usage_wake", R"({"deadline":-5})"},
        {"set_usage_wake", "{}"},
        {"set_tray_summary",
         R"({"summary":"42%","status":{"provider":"claude"},"more":255,"windowsIcon":[0,255]})"},
    };
    for (const auto& [name, args] : calls) {
        ASSERT_EQ(call(name, args), resolved("null")) << name << " " << args;
    }
    // The order is certain because each call waits for its outcome and each body notes its line
    // before it resolves.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "codex dir=- token=- force=1",
                        "cursor dir=/home/a/c token=0 force=-",
                        "claude dir=- token=- force=-",
                        "height=440.000000",
                        "height=300.000000",
                        "height=4096.500000",
                        "deadline=-5",
                        "deadline=-",
                        R"(summary=42% status={"provider":"claude"} more=255 icon=2)",
                    }));
}

// Setting the pin answers with the stored value. The call from a window labelled "other" succeeds
// because pinning is not tied to the panel.
TEST_F(DispatcherTest, PinningIsStoredAndReadBack) {
    EXPECT_EQ(call("panel_pinned"), resolved("false"));
    EXPECT_EQ(call("set_panel_pinned", R"({"pinned":true})", from_window("other")),
              resolved("true"));
    // Reads the very flag that was handed to the shell's bodies, so the answer is not just an echo
    // of the argument.
    EXPECT_TRUE(pinned.load());
    EXPECT_EQ(call("panel_pinned"), resolved("true"));
    EXPECT_EQ(call("set_panel_pinned", R"({"pinned":false})"), resolved("false"));
}

TEST_F(DispatcherTest, SetLanguageStoresTheLanguageAndRelabelsTheMenuWhenItExists) {
    // Before the set-up has built the menu the language is only stored.
    EXPECT_EQ(call("set_language", R"({"language":"pt-BR"})"), resolved("null"));
    // The call above built the dispatcher while there was no menu; the language is in force all
    // the same.
    EXPECT_EQ(current_language(), Language::PtBr);
    EXPECT_EQ(menu.relabels, 0);

    menu_built = true;
    EXPECT_EQ(call("set_language", R"({"language":"fr"})"), resolved("null"));
    EXPECT_EQ(menu.texts,
              (std::array<std::string, 3>{"Ouvrir Tessaline", "Rechercher des mises à jour…",
                                          "Quitter Tessaline"}));
    // The language already in force relabels again.
    EXPECT_EQ(call("set_language", R"({"language":"fr"})"), resolved("null"));
    // Three entries for each of the two calls in French make 6. Skipping the work when the
    // language is unchanged would leave it at 3.
    EXPECT_EQ(menu.relabels, 6);
}

// The direction is set on each language change, not only for Arabic, so leaving Arabic turns it
// back with an explicit false.
TEST_F(DispatcherTest, TheMenuRunsRightToLeftInArabicAndBackInOtherLanguages) {
    menu_built = true;
    EXPECT_EQ(call("set_language", R"({"language":"ar"})"), resolved("null"));
    EXPECT_EQ(call("set_language", R"({"language":"fr"})"), resolved("null"));
    EXPECT_EQ(menu.directions, (std::vector<bool>{true, false}));

    // A menu that cannot change direction is not relabelled either: its texts would run the
    // wrong way.
    menu.refuse_direction = true;
    EXPECT_EQ(call("set_language", R"({"language":"ar"})"),
              rejected("The tray menu language could not be updated"));
    // Still French from the call before, which shows that the direction is tried before any label
    // is touched.
    EXPECT_EQ(menu.texts[0], "Ouvrir Tessaline");
}

// Entries are changed one after another and the first refusal ends the work. Nothing is rolled
// back: the first label is already German, the refused one and the one after it stay English.
TEST_F(DispatcherTest, ARelabelFailureKeepsTheNewLanguageAndTheEntriesAlreadyChanged) {
    menu_built = true;
    menu.refuse = TrayMenuEntry::Update;
    EXPECT_EQ(call("set_language", R"({"language":"de"})"),
              rejected("The tray menu language could not be updated"));
    // The language is stored although the call was rejected, so an error from this command does
    // not mean that the old language still applies.
    EXPECT_EQ(current_language(), Language::De);
    EXPECT_EQ(menu.texts, (std::array<std::string, 3>{"Tessaline öffnen", "Check for updates…",
                                                      "Quit Tessaline"}));
}

TEST_F(DispatcherTest, FinishConnectionChangeAnswersTheWaitingChangeOnce) {
    // The channel has two ends: the sender is registered under the change id for the command to
    // find, and the receiver stays here to see the answer.
    auto channel = make_change_answer_channel();
    const auto id = pending.next_change_id();
    // Has to happen before the call, since an id that nobody registered is answered with
    // connection_settings_unavailable.
    ASSERT_TRUE(pending.register_connection_change(id, std::move(channel.sender)));
    const auto args = R"({"id":)" + std::to_string(id) + R"(,"saved":true})";

    EXPECT_EQ(call("finish_connection_change", args, from_window("other")), resolved("null"));
    // The deadline is already now, so the answer must have arrived by the time the command
    // resolved. The true is the value of `saved` passed on.
    EXPECT_EQ(std::move(channel.receiver).wait_until(std::chrono::steady_clock::now()), true);
    // The first answer used up the registration, so the same id now finds nobody waiting.
    EXPECT_EQ(call("finish_connection_change", args), rejected("connection_settings_unavailable"));
}

// Dispatches directly instead of through call(), which drains the main-thread queue before it
// waits and would hide the difference under test.
TEST_F(DispatcherTest, MainThreadCommandsWaitForTheMainThreadAndTasksDoNot) {
    build([](CommandBodies& bodies) {
        bodies.validate_profile = [](const CallContext&, ValidateProfileArguments, ReplyPtr r) {
            r->resolve_text("/home/a/profile");
        };
    });
    // The reply keeps a reference to the promise, so the promise must outlive it. Here both are
    // settled before the test's locals go.
    auto settle_into = [](std::promise<CommandOutcome>& promise) {
        return make_reply([&promise](CommandOutcome o) { promise.set_value(std::move(o)); });
    };
    std::promise<CommandOutcome> inline_outcome;
    std::promise<CommandOutcome> task_outcome;
    // Sent first on purpose: the task after it must settle even though this earlier call is still
    // waiting for the main thread.
    ASSERT_TRUE(dispatcher->dispatch_command(CommandCall{
        "panel_pinned", nullptr, CallContext{kPanel, page}, settle_into(inline_outcome)}));
    ASSERT_TRUE(dispatcher->dispatch_command(CommandCall{
        "validate_profile", nlohmann::json::parse(R"({"providerId":"claude","directory":"/x"})"),
        CallContext{kPanel, page}, settle_into(task_outcome)}));

    // The task settles on a worker while the main thread has run nothing yet.
    EXPECT_EQ(task_outcome.get_future().get(), resolved(R"("/home/a/profile")"));
    auto pending_inline = inline_outcome.get_future();
    // A wait of zero seconds only looks at the state; timeout means that the call has not settled
    // yet.
    EXPECT_EQ(pending_inline.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    main_thread.run_posted();
    EXPECT_EQ(pending_inline.get(), resolved("false"));
}

TEST_F(DispatcherTest, TaskBodiesRunConcurrently) {
    // One body waits for another to have started; a dispatcher that ran tasks one after the
    // other would never answer either.
    std::latch both_running(2);
    // Built before the two threads start, because call() would otherwise build the dispatcher from
    // both of them.
    build([&](CommandBodies& bodies) {
        bodies.refresh_provider = [&](const CallContext&, RefreshProviderArguments, ReplyPtr r) {
            // Blocks until the other body has arrived as well. If tasks ran one by one, the test
            // would hang here instead of reporting a failure.
            both_running.arrive_and_wait();
            r->resolve_null();
        };
        bodies.read_usage_history = [&](const CallContext&, ReadUsageHistoryArguments, ReplyPtr r) {
            both_running.arrive_and_wait();
            r->resolve_null();
        };
    });
    // call() blocks until its outcome is there, so each call needs a thread of its own for both to
    // be under way together.
    auto first = std::async(std::launch::async,
                            [&] { return call("refresh_provider", R"({"providerId":"claude"})"); });
    auto second = std::async(std::launch::async, [&] {
        return call("read_usage_history", R"({"providerId":"codex","days":30})");
    });
    EXPECT_EQ(first.get(), resolved("null"));
    EXPECT_EQ(second.get(), resolved("null"));
}

TEST_F(DispatcherTest, ARejectionRecordReachesThePageWhole) {
    // The record as a failed refresh sends it: nested snapshot, nulls, member order kept.
    const std::string record =
        R"({"code":"rate_limited","lastSnapshot":{"id":"claude","name":"Claude","plan":"Max",)"
        R"("color":"#515157","initials":"C","spendToday":null,"metrics":[{"label":"Session",)"
        R"("usedPercent":42.5,"resetAt":null}],"fetchedAt":1750000000000},)"
        R"("message":"The provider is limiting requests. Wait for the retry time.",)"
        R"("retryAt":1750000300000})";
    build([&](CommandBodies& bodies) {
        bodies.refresh_provider = [&](const CallContext&, RefreshProviderArguments, ReplyPtr r) {
            // The record is handed over as finished JSON. Passing it as text would wrap it in
            // quotes, and the page would receive a string instead of an object.
            r->reject_json(record);
        };
    });
    const auto outcome = call("refresh_provider", R"({"providerId":"claude"})");
    // Compared as text, so a reordered member or a dropped null would show; the parse that follows
    // confirms that the envelope is valid JSON.
    EXPECT_EQ(envelope_json(outcome), R"({"ok":false,"error":)" + record + "}");
    auto envelope = parse_json(envelope_json(outcome));
    ASSERT_TRUE(envelope.has_value());
    EXPECT_EQ((*envelope)["error"], nlohmann::json::parse(record));
}

// Covers three ways for a body to end: throwing without an answer, returning without one, and
// answering and then going wrong. In each of them the page gets exactly one outcome.
TEST_F(DispatcherTest, ABodyThatFailsOrNeverAnswersStillSettlesTheCall) {
    build([](CommandBodies& bodies) {
        bodies.startup_enabled = [](const CallContext&, NoArguments, ReplyPtr) {
            throw std::runtime_error("unexpected");
        };
        // The body returns and lets go of the reply unanswered. The call must still settle, or
        // get() in call() would wait for good.
        bodies.notification_permission = [](const CallContext&, NoArguments, ReplyPtr) {};
        // The first answer counts. The rejection and the exception after it must be dropped, since
        // setting the promise a second time would itself throw.
        bodies.open_preferences_import = [](const CallContext&, NoArguments, ReplyPtr r) {
            r->resolve_null();
            r->reject_text("too late");
            throw std::runtime_error("after answering");
        };
    });
    // The page gets a general text; the exception's own message is not passed on.
    EXPECT_EQ(call("startup_enabled"), rejected("The command could not complete."));
    EXPECT_EQ(call("notification_permission"), rejected("The command could not complete."));
    EXPECT_EQ(call("open_preferences_import"), resolved("null"));
}

TEST_F(DispatcherTest, ChannelArgumentsCarryMessagesToThePageInOrderAndThenClose) {
    build([](CommandBodies& bodies) {
        bodies.connect_additional_provider = [](const CallContext&,
                                                ConnectAdditionalProviderArguments a, ReplyPtr r) {
            // A failed assertion returns from this body without answering, so the call ends with
            // the general rejection and the test does not hang.
            ASSERT_TRUE(a.ready.has_value());
            EXPECT_TRUE(a.ready->send(R"({"id":1,"snapshot":null})"));
            EXPECT_TRUE(a.ready->send(R"({"id":2,"snapshot":null})"));
            // Closing comes before resolving, so the closing is already recorded when call()
            // returns. The other way round, the test could read the list while it is still being
            // written.
            a.ready.reset(); // dropping the channel closes it
            r->resolve_null();
        };
        bodies.forget_additional_provider = [](const CallContext&,
                                               ForgetAdditionalProviderArguments a, ReplyPtr r) {
            // Reports only whether a channel arrived, which lets the null case be read from the
            // answer.
            r->resolve_bool(a.ready.has_value());
        };
    });
    EXPECT_EQ(call("connect_additional_provider",
                   R"({"providerId":"zai","ready":{"channel":4294967295},"token":"k"})"),
              resolved("null"));
    // The channel number is the largest unsigned 32-bit value and must come through unchanged. The
    // messages are numbered from 0 in the order they were sent.
    EXPECT_EQ(page->messages, (std::vector<RecordingPage::Message>{
                                  {4294967295u, 0, R"({"id":1,"snapshot":null})"},
                                  {4294967295u, 1, R"({"id":2,"snapshot":null})"}}));
    EXPECT_EQ(page->closed,
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{4294967295u, 2}}));
    // No channel at all is a call without one.
    EXPECT_EQ(call("forget_additional_provider", R"({"providerId":"zai","ready":null})"),
              resolved("false"));
}

} // namespace
} // namespace tessaline::shell
