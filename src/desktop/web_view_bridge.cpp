/*
 * Joins a WebKitGTK web view to the command dispatcher, in both directions. A message the page
 * posts reaches State::receive, which parses it and dispatches a command; the command's outcome is
 * posted to the main thread, where it settles the page's promise. The other way, WebViewPage turns
 * channel messages and wakes into scripts that State::post_script queues for the main thread.
 * Signal handlers hold a bare pointer to State, so the destructor disconnects them before letting
 * go of it; WebViewPage and queued scripts hold weak pointers and may outlive the bridge. The
 * constructor sets up every handler, and load_page then starts the page.
 */
#include "desktop/web_view_bridge.h"

#include "desktop/page_scheme.h"
#include "shell/page_message.h"
#include "shell/reply.h"
#include "support/paths.h"

#include <atomic>
#include <cstdio>
#include <fmt/format.h>
#include <unistd.h>
#include <vector>

namespace tessaline::platform::linux_desktop {
namespace {

// The name under which the page finds the bridge: window.webkit.messageHandlers.tessaline.
constexpr const char* kCommandHandler = "tessaline";
// Larger than any call the page makes (the biggest is an 8 MiB export, escaped as JSON).
constexpr std::size_t kMaxCommandMessageBytes = 64u << 20;
// Answers both a message that is too large and one that does not parse, so the page cannot tell
// the two apart.
constexpr std::string_view kInvalidCommandMessageText = "Invalid command message";

// The page awaits the event by this exact script.
constexpr std::string_view kUsageWakeScript =
    "window.dispatchEvent(new Event('tessaline-usage-wake'))";

#ifdef TESSALINE_TEST_HOOKS
// Test builds: what a test's page script hands to report(value) is printed as one line
// {"pageReport": value} on standard output, and the script's own end as {"pageReport":
// {"done": value}} or {"pageReport": {"error": text}}.
constexpr const char* kTestReportHandler = "tessalineTest";
#endif

// The page tells, by this handler, that it has drawn a frame at its size ([width, height] in
// points) since it became visible or was resized: two animation frames after that, the first
// has gone to the screen. Run in every load before the page's own scripts.
constexpr const char* kDrawnHandler = "tessalineDrawn";
// A load that ends while the page is hidden reports nothing; the visibilitychange listener reports
// once it is shown. Each resize of a visible page starts its own pair of frames, so one drag of an
// edge can bring several reports.
constexpr const char* kDrawnScript = R"((() => {
  const drawn = () => requestAnimationFrame(() => requestAnimationFrame(() =>
    window.webkit.messageHandlers.tessalineDrawn.postMessage([innerWidth, innerHeight])));
  const whenVisible = () => { if (document.visibilityState === 'visible') drawn(); };
  document.addEventListener('visibilitychange', whenVisible);
  window.addEventListener('resize', whenVisible);
  if (document.readyState === 'complete') whenVisible();
  else window.addEventListener('load', whenVisible, {once: true});
})();)";

// Unlike GObject's cast macros this checks nothing at run time, so the caller must know the
// object's real type.
template <typename To, typename From> To* as(From* object) {
    return reinterpret_cast<To*>(object);
}

// Fire and forget: with no callback, the script's result and any exception it throws are dropped.
// The length is passed along, so the engine does not look for a terminating NUL.
void evaluate(WebKitWebView* view, const std::string& script) {
    webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Records the instance and handler id so that the destructor can disconnect it. No reference is
// taken, so the instance must live until the list has been worked through.
void connect(gpointer instance, const char* signal, GCallback handler, gpointer data,
             std::vector<std::pair<gpointer, gulong>>& handlers) {
    handlers.emplace_back(instance, g_signal_connect_data(instance, signal, handler, data, nullptr,
                                                          G_CONNECT_DEFAULT));
}

} // namespace

// Owned through a shared_ptr so that others can hold it weakly and find out that the bridge is
// gone.
struct WebViewBridge::State {
    State(shell::Dispatcher& dispatcher_, MainThread& main_thread_)
        : dispatcher(dispatcher_), main_thread(main_thread_) {}

    // Both are held by reference and must outlive this state. The main thread must also outlive
    // every reply from page_reply, which captures it by reference.
    shell::Dispatcher& dispatcher;
    MainThread& main_thread;
    // Main thread only; null once the bridge is gone.
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
    // Atomic so that reachable() can read it off the main thread, to which `view` is confined.
    std::atomic<bool> alive{true};
    // Points back here only weakly, so the two do not keep each other alive.
    std::shared_ptr<platform::PageConnection> page;
    std::vector<std::pair<gpointer, gulong>> handlers;
    std::optional<std::string> test_page_script;
    // Main thread only.
    std::function<void(int, int)> drawn;

    // Runs `script` in the page on the main thread, if the page is still there.
    static void post_script(const std::weak_ptr<State>& weak, std::string script) {
        // Locked here just to reach the main thread's queue. The queued task captures the weak
        // pointer and looks again, because the bridge may be destroyed between the post and the
        // run; the script is then dropped.
        auto state = weak.lock();
        if (!state) {
            return;
        }
        state->main_thread.post([weak, script = std::move(script)] {
            if (auto live = weak.lock(); live && live->view != nullptr) {
                evaluate(live->view, script);
            }
        });
    }

    void receive(JSCValue* message, WebKitScriptMessageReply* reply);
};

namespace {

// The page as the commands reach it.
class WebViewPage final : public platform::PageConnection {
public:
    explicit WebViewPage(std::weak_ptr<WebViewBridge::State> state) : state_(std::move(state)) {}

    // The message goes into the script as it stands, so it must be one complete JSON value:
    // channel 3, index 0 and {"a":1} give detail:{channel:3,index:0,message:{"a":1}}. True means
    // the script was queued, not that the page received it.
    bool send_channel_message(std::uint32_t channel, std::uint32_t index,
                              std::string_view message_json) override {
        if (!reachable()) {
            return false;
        }
        WebViewBridge::State::post_script(
            state_, fmt::format("window.dispatchEvent(new CustomEvent(\"tessaline-channel\","
                                "{{detail:{{channel:{},index:{},message:{}}}}}))",
                                channel, index, message_json));
        return true;
    }

    // Uses the same event as a message; the page tells them apart by `end` standing in place of
    // `index` and `message`. Once the bridge is gone this does nothing.
    void close_channel(std::uint32_t channel, std::uint32_t end) override {
        WebViewBridge::State::post_script(
            state_, fmt::format("window.dispatchEvent(new CustomEvent(\"tessaline-channel\","
                                "{{detail:{{channel:{},end:{}}}}}))",
                                channel, end));
    }

    void fire_usage_wake() override {
        WebViewBridge::State::post_script(state_, std::string(kUsageWakeScript));
    }

private:
    // Both checks count: the lock fails once the state is released, while `alive` is already false
    // if someone still holds the state for a moment after the bridge's destructor began.
    bool reachable() const {
        auto state = state_.lock();
        return state && state->alive.load();
    }

    std::weak_ptr<WebViewBridge::State> state_;
};

// Hands the envelope to the page's waiting promise, on the main thread, and lets go of the
// reply and the script context there.
shell::ReplyPtr page_reply(MainThread& main_thread, JSCContext* context,
                           WebKitScriptMessageReply* reply) {
    // The signal only lends these two, and the outcome may come long after it returns. The unrefs
    // at the end of the posted task balance these references one for one, which counts on a single
    // outcome per reply.
    g_object_ref(context);
    webkit_script_message_reply_ref(reply);
    return shell::make_reply([&main_thread, context, reply](shell::CommandOutcome outcome) {
        // The envelope is built on the calling thread; the script objects are touched only inside
        // the task.
        main_thread.post([context, reply, envelope = shell::envelope_json(outcome)] {
            if (JSCValue* value = jsc_value_new_from_json(context, envelope.c_str())) {
                webkit_script_message_reply_return_value(reply, value);
                g_object_unref(value);
            } else {
                // The envelope could not be turned into a script value; rejecting the promise
                // keeps the page from waiting forever.
                const std::string text(shell::kCommandIncompleteText);
                webkit_script_message_reply_return_error_message(reply, text.c_str());
            }
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        });
    });
}

// TRUE tells WebKit that the reply is taken care of, even when the answer comes after this
// returns.
gboolean on_command_message(WebKitUserContentManager*, JSCValue* message,
                            WebKitScriptMessageReply* reply, gpointer data) {
    static_cast<WebViewBridge::State*>(data)->receive(message, reply);
    return TRUE;
}

// Only the page's own addresses may load in the panel; links to the outside go through
// open_provider_page, and the page never opens windows.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    // FALSE leaves the decision to WebKit's default handling.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        return FALSE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            as<WebKitNavigationPolicyDecision>(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const std::string prefix = std::string(shell::kPageOrigin) + "/";
        if (uri != nullptr && std::string_view(uri).starts_with(prefix)) {
            return FALSE;
        }
    }
    // Reached by navigation elsewhere and by requests for a new window; TRUE keeps the default
    // handler from deciding again.
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

#ifdef TESSALINE_TEST_HOOKS
void print_line(const std::string& line) {
    std::string text = line + "\n";
    std::string_view rest = text;
    // One write may take only part of the text: if 4 of 10 bytes go out, the next round sends the
    // other 6. Any failure gives up the rest.
    while (!rest.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, rest.data(), rest.size());
        if (written <= 0) {
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

gboolean on_test_report(WebKitUserContentManager*, JSCValue* message,
                        WebKitScriptMessageReply* reply, gpointer) {
    // Indent 0 keeps the JSON on one line, as the report format needs.
    char* json = jsc_value_to_json(message, 0);
    print_line(fmt::format("{{\"pageReport\":{}}}", json != nullptr ? json : "null"));
    g_free(json);
    JSCValue* nothing = jsc_value_new_null(jsc_value_get_context(message));
    webkit_script_message_reply_return_value(reply, nothing);
    g_object_unref(nothing);
    return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* state = static_cast<WebViewBridge::State*>(data);
    if (event != WEBKIT_LOAD_FINISHED || !state->test_page_script) {
        return;
    }
    // The async function lets the script use await and return. The line break after it keeps a
    // closing // comment from swallowing the brackets, and undefined becomes null because JSON
    // would leave the `done` key out.
    const std::string script =
        fmt::format("(() => {{ const report = (value) => "
                    "window.webkit.messageHandlers.{0}.postMessage(value);\n"
                    "(async () => {{\n{1}\n}})().then("
                    "(value) => report({{done: value === undefined ? null : value}}), "
                    "(error) => report({{error: String(error)}})); }})()",
                    kTestReportHandler, *state->test_page_script);
    state->test_page_script.reset(); // once, for the first page load
    evaluate(view, script);
}
#endif

void on_drawn_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* state = static_cast<WebViewBridge::State*>(data);
    JSCValue* size = webkit_javascript_result_get_js_value(result);
    if (!state->drawn || !jsc_value_is_array(size)) {
        return;
    }
    // An element that is missing or not a number gives -1, so [800] is reported as 800 and -1.
    // Each lookup returns a reference of its own, hence the unref.
    const auto dimension = [&](guint index) {
        JSCValue* value = jsc_value_object_get_property_at_index(size, index);
        const int number = jsc_value_is_number(value) ? jsc_value_to_int32(value) : -1;
        g_object_unref(value);
        return number;
    };
    state->drawn(dimension(0), dimension(1));
}

} // namespace

// The reply is made first so that each early return below can answer the page's promise. The size
// is checked before parsing, so an oversized message costs no parse.
void WebViewBridge::State::receive(JSCValue* message, WebKitScriptMessageReply* js_reply) {
    auto reply = page_reply(main_thread, jsc_value_get_context(message), js_reply);
    char* json = jsc_value_to_json(message, 0);
    std::string text = json != nullptr ? json : "";
    g_free(json);
    if (text.size() > kMaxCommandMessageBytes) {
        reply->reject_text(kInvalidCommandMessageText);
        return;
    }
    auto command = shell::parse_page_message(text);
    if (!command) {
        reply->reject_text(kInvalidCommandMessageText);
        return;
    }
    shell::CommandCall call;
    call.name = std::move(command->name);
    call.args = std::move(command->args);
    // The panel is the one window with a page.
    call.context.origin = shell::CallOrigin{};
    call.context.page = page;
    call.reply = reply;
    // Copied because the call is moved into the dispatcher, and a refusal still needs the name;
    // `reply` is copied into the call for the same reason.
    const std::string name = call.name;
    if (!dispatcher.dispatch_command(std::move(call))) {
        reply->reject_text(shell::command_not_found_text(name));
    }
}

WebViewBridge::WebViewBridge(shell::Dispatcher& dispatcher, MainThread& main_thread,
                             const PageViewOptions& options)
    : state_(std::make_shared<State>(dispatcher, main_thread)) {
    // Made here rather than in State's constructor, since the page needs a weak pointer to a state
    // that a shared_ptr already owns.
    state_->page = std::make_shared<WebViewPage>(state_);

    // Both folders are needed to keep data on disk; with just one given, the session is ephemeral.
    WebKitWebsiteDataManager* data = nullptr;
    if (options.data_dir && options.cache_dir) {
        // Made here, owner-only: the engine would make missing ones readable by everyone. When
        // that fails, the engine still tries on its own.
        (void)create_private_folders(*options.data_dir);
        (void)create_private_folders(*options.cache_dir);
        data = webkit_website_data_manager_new("base-data-directory", options.data_dir->c_str(),
                                               "base-cache-directory", options.cache_dir->c_str(),
                                               nullptr);
    } else {
        data = webkit_website_data_manager_new_ephemeral();
    }
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    register_page_scheme(context, options.assets, options.content_security_policy);

    state_->content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(
        state_->content, kCommandHandler, nullptr);
    // The part after "::" must equal the registered handler name, here kCommandHandler; a change
    // to one needs the same change to the other. The two connections to `content` further down
    // follow the same rule.
    connect(state_->content, "script-message-with-reply-received::tessaline",
            reinterpret_cast<GCallback>(on_command_message), state_.get(), state_->handlers);

    webkit_user_content_manager_register_script_message_handler(state_->content, kDrawnHandler);
    connect(state_->content, "script-message-received::tessalineDrawn",
            reinterpret_cast<GCallback>(on_drawn_message), state_.get(), state_->handlers);
    // Injected at document start so that its listeners are in place before the load event fires.
    WebKitUserScript* drawn =
        webkit_user_script_new(kDrawnScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(state_->content, drawn);
    webkit_user_script_unref(drawn);

    WebKitSettings* settings = webkit_settings_new();
    // Covers windows opened without a user's action; other requests for one still end in
    // on_decide_policy.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);

    GtkWidget* view = as<GtkWidget>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                 "user-content-manager", state_->content,
                                                 "settings", settings, nullptr));
    g_object_unref(settings);
    g_object_unref(context);
    // A new widget's reference is floating; sinking it makes it the state's own, so the view
    // outlives its removal from a container.
    state_->view = as<WebKitWebView>(g_object_ref_sink(view));
    connect(state_->view, "decide-policy", reinterpret_cast<GCallback>(on_decide_policy), nullptr,
            state_->handlers);

#ifdef TESSALINE_TEST_HOOKS
    if (options.test_page_script) {
        state_->test_page_script = options.test_page_script;
        webkit_user_content_manager_register_script_message_handler_with_reply(
            state_->content, kTestReportHandler, nullptr);
        connect(state_->content, "script-message-with-reply-received::tessalineTest",
                reinterpret_cast<GCallback>(on_test_report), nullptr, state_->handlers);
        connect(state_->view, "load-changed", reinterpret_cast<GCallback>(on_load_changed),
                state_.get(), state_->handlers);
    }
#endif
}

WebViewBridge::~WebViewBridge() {
    // The order matters: senders are refused first, then no signal can reach the state, and only
    // then is the view taken down. Nulling `view` makes scripts still queued do nothing.
    state_->alive = false;
    for (const auto& [instance, id] : state_->handlers) {
        g_signal_handler_disconnect(instance, id);
    }
    state_->handlers.clear();
    // Takes the widget out of its container; the state's own reference keeps the object valid
    // until the unref below.
    gtk_widget_destroy(as<GtkWidget>(state_->view));
    g_object_unref(state_->view);
    state_->view = nullptr;
    g_object_unref(state_->content);
    state_->content = nullptr;
}

// Borrowed: the caller gets no reference of its own.
GtkWidget* WebViewBridge::widget() const {
    return as<GtkWidget>(state_->view);
}

void WebViewBridge::load_page() {
    const std::string uri(shell::kPageIndexUri);
    webkit_web_view_load_uri(state_->view, uri.c_str());
}

// Set this before load_page: a report that finds no function is dropped, and the page sends
// another only when it is resized or shown again.
void WebViewBridge::on_drawn(std::function<void(int width, int height)> drawn) {
    state_->drawn = std::move(drawn);
}

// May be kept longer than the bridge; send_channel_message then returns false.
std::shared_ptr<platform::PageConnection> WebViewBridge::page() const {
    return state_->page;
}

} // namespace tessaline::platform::linux_desktop
