#pragma once

#include "platform/main_thread.h"
#include "platform/page_connection.h"
#include "providers/snapshot.h"
#include "shell/reply.h"
#include "shell/task_pool.h"
#include "support/page_text.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tessaline::shell {

using platform::CallbackChannel;
using platform::PageConnection;

// ---- Texts of the boundary ---------------------------------------------------------------

inline constexpr std::string_view kNotAWindowText = "current webview is not a WebviewWindow";
inline constexpr std::string_view kInvalidPanelResizeText =
    page_text("Invalid panel resize request");
inline constexpr std::string_view kInvalidUsageWakeText = page_text("Invalid usage wake request.");

// The longest name that the not-found answer repeats whole; a longer one is cut to at most this
// many bytes and an ellipsis, so that a page sending a huge name gets a short line back.
inline constexpr std::size_t kShownCommandNameBytes = 64;

// The bridge's answer to a name that is none of the 30: "Command NAME not found".
std::string command_not_found_text(std::string_view name);
// The answer of a known command whose body this build has not registered.
std::string command_unavailable_text(std::string_view name);
// "invalid args `KEY` for command `COMMAND`: DETAIL", the form of every argument error; bodies
// that decode an argument themselves use it too.
std::string argument_error_text(std::string_view command, std::string_view key,
                                std::string_view detail);
// "invalid type: FOUND, expected EXPECTED", where FOUND names the JSON value's kind (and an
// integer's or a fraction's value; a text's content is never repeated).
std::string type_mismatch_detail(const nlohmann::json& found, std::string_view expected);

// ---- Where a command runs, and for which windows ------------------------------------------

// Main-thread commands are small and touch windows, the menu or shell flags; everything that
// may block (files, secrets, child processes, the network, dialogs) runs as a task.
enum class RunsOn : std::uint8_t { MainThread, Task };

// Two commands belong to the panel alone: they move it and schedule its page's wake.
enum class WindowRule : std::uint8_t { Any, PanelOnly };

inline constexpr std::string_view kPanelWindowLabel = "quick";

// ---- Calls -------------------------------------------------------------------------------

struct CallOrigin {
    // The label of the calling window; the panel's is "quick".
    std::string window_label{kPanelWindowLabel};
    // False when the calling web view belongs to no window.
    bool is_window = true;
};

struct CallContext {
    CallOrigin origin;
    // Where channel messages and the wake event go; may be null (channels then fail to send).
    std::shared_ptr<PageConnection> page;
};

struct CommandCall {
    std::string name;
    // The argument object; null when the call carried none. Any other kind of value is
    // answered as a call without an argument object.
    nlohmann::json args;
    CallContext context;
    ReplyPtr reply;
};

// ---- Decoded arguments, one record per command (members in table order) -------------------
// "or null" arguments are empty when the key is absent or null. Arguments that their command's
// body decodes itself are handed over as the raw JSON value (null when absent).

struct NoArguments {};

struct SetLanguageArguments {
    std::string language;
};

struct ResizeQuickArguments {
    double height = 440.0; // absent or null: the panel's default height
};

struct SetPanelPinnedArguments {
    bool pinned = false;
};

struct SetUsageWakeArguments {
    std::optional<std::int64_t> deadline; // ms since the Unix epoch
};

struct SetTraySummaryArguments {
    std::string summary;
    nlohmann::json status; // a tray status record or null, read by the tray drawing
    nlohmann::json items;  // a list of tray status records or null, read likewise
    std::optional<std::uint8_t> more;
    std::optional<std::vector<std::uint8_t>> windows_icon; // accepted, not used on Linux
};

struct FinishConnectionChangeArguments {
    std::uint32_t id = 0;
    bool saved = false;
};

struct OpenProviderPageArguments {
    std::string provider_id;
    std::string page;
};

struct SetStartupEnabledArguments {
    bool enabled = false;
};

struct SetPanelShortcutArguments {
    std::optional<std::string> shortcut;
    // The page restores the saved shortcut at its start, rather than the user choosing it.
    bool restore = false;
};

struct RefreshProviderArguments {
    CoreProvider provider_id = CoreProvider::Claude;
    std::optional<std::string> config_directory;
    std::optional<bool> token_mode;
    std::optional<bool> claude_live;
    std::optional<bool> force_refresh;
};

struct ReadUsageHistoryArguments {
    CoreProvider provider_id = CoreProvider::Claude;
    std::optional<std::string> config_directory;
    std::optional<std::uint32_t> days; // which windows are offered is the body's to check
};

struct ValidateProfileArguments {
    CoreProvider provider_id = CoreProvider::Claude;
    std::string directory;
};

struct DiscoverLocalProvidersArguments {
    nlohmann::json provider_ids; // required; the body reads the list and its ids
};

struct SaveUsageExportArguments {
    std::string format;
    std::string content;
};

struct SaveSupportExportArguments {
    nlohmann::json kind; // required; the body reads which kind of export it is
    std::string content;
};

struct ConnectAccountTokenArguments {
    CoreProvider provider_id = CoreProvider::Claude;
    std::string token;
    std::optional<std::string> account_id;
    std::optional<std::string> generation;
    std::optional<CallbackChannel> ready;
};

struct ForgetAccountTokenArguments {
    CoreProvider provider_id = CoreProvider::Claude;
    std::optional<CallbackChannel> ready;
};

struct UnlockSavedConnectionArguments {
    std::string connection_id;
};

struct SavedConnectionMatchesArguments {
    std::string connection_id;
    std::string generation;
};

struct QueueUsageNotificationArguments {
    nlohmann::json notices; // required; the body reads the list and its notices
};

struct RefreshAdditionalProviderArguments {
    std::string provider_id;
    std::optional<bool> force_refresh;
};

struct ConnectAdditionalProviderArguments {
    std::string provider_id;
    std::optional<CallbackChannel> ready;
    std::string token;
    std::optional<std::string> generation;
};

struct ForgetAdditionalProviderArguments {
    std::string provider_id;
    std::optional<CallbackChannel> ready;
};

// ---- The command table -------------------------------------------------------------------

// The 31 commands of the page, one row each, in table order:
//   X(name, Enum, Arguments, RunsOn, WindowRule, rejection of a call from another window)
// The enum, the table, the body slots and the dispatch are all made from these rows, so a new
// command is one row here, its argument record and decoder, and its body's registration.
#define TESSALINE_COMMANDS(X)                                                                      \
    X(quit_app, QuitApp, NoArguments, MainThread, Any, {})                                         \
    X(set_language, SetLanguage, SetLanguageArguments, MainThread, Any, {})                        \
    X(resize_quick, ResizeQuick, ResizeQuickArguments, MainThread, PanelOnly,                      \
      kInvalidPanelResizeText)                                                                     \
    X(panel_pinned, PanelPinned, NoArguments, MainThread, Any, {})                                 \
    X(set_panel_pinned, SetPanelPinned, SetPanelPinnedArguments, MainThread, Any, {})              \
    X(set_usage_wake, SetUsageWake, SetUsageWakeArguments, MainThread, PanelOnly,                  \
      kInvalidUsageWakeText)                                                                       \
    X(set_tray_summary, SetTraySummary, SetTraySummaryArguments, MainThread, Any, {})              \
    X(finish_connection_change, FinishConnectionChange, FinishConnectionChangeArguments,           \
      MainThread, Any, {})                                                                         \
    X(open_provider_page, OpenProviderPage, OpenProviderPageArguments, MainThread, Any, {})        \
    X(startup_enabled, StartupEnabled, NoArguments, Task, Any, {})                                 \
    X(set_startup_enabled, SetStartupEnabled, SetStartupEnabledArguments, Task, Any, {})           \
    X(set_panel_shortcut, SetPanelShortcut, SetPanelShortcutArguments, Task, Any, {})              \
    X(panel_shortcut_desktop, PanelShortcutDesktop, NoArguments, Task, Any, {})                    \
    X(refresh_provider, RefreshProvider, RefreshProviderArguments, Task, Any, {})                  \
    X(read_usage_history, ReadUsageHistory, ReadUsageHistoryArguments, Task, Any, {})              \
    X(validate_profile, ValidateProfile, ValidateProfileArguments, Task, Any, {})                  \
    X(discover_local_providers, DiscoverLocalProviders, DiscoverLocalProvidersArguments, Task,     \
      Any, {})                                                                                     \
    X(save_usage_export, SaveUsageExport, SaveUsageExportArguments, Task, Any, {})                 \
    X(save_support_export, SaveSupportExport, SaveSupportExportArguments, Task, Any, {})           \
    X(open_preferences_import, OpenPreferencesImport, NoArguments, Task, Any, {})                  \
    X(connect_account_token, ConnectAccountToken, ConnectAccountTokenArguments, Task, Any, {})     \
    X(forget_account_token, ForgetAccountToken, ForgetAccountTokenArguments, Task, Any, {})        \
    X(unlock_saved_connection, UnlockSavedConnection, UnlockSavedConnectionArguments, Task, Any,   \
      {})                                                                                          \
    X(saved_connection_matches, SavedConnectionMatches, SavedConnectionMatchesArguments, Task,     \
      Any, {})                                                                                     \
    X(notification_permission, NotificationPermission, NoArguments, Task, Any, {})                 \
    X(request_notification_permission, RequestNotificationPermission, NoArguments, Task, Any, {})  \
    X(open_notification_settings, OpenNotificationSettings, NoArguments, Task, Any, {})            \
    X(queue_usage_notification, QueueUsageNotification, QueueUsageNotificationArguments, Task,     \
      Any, {})                                                                                     \
    X(refresh_additional_provider, RefreshAdditionalProvider, RefreshAdditionalProviderArguments,  \
      Task, Any, {})                                                                               \
    X(connect_additional_provider, ConnectAdditionalProvider, ConnectAdditionalProviderArguments,  \
      Task, Any, {})                                                                               \
    X(forget_additional_provider, ForgetAdditionalProvider, ForgetAdditionalProviderArguments,     \
      Task, Any, {})

// The commands, in table order.
enum class Command : std::uint8_t {
#define TESSALINE_COMMAND_ENUM(name, Enum, Arguments, runs, window, rejection) Enum,
    TESSALINE_COMMANDS(TESSALINE_COMMAND_ENUM)
#undef TESSALINE_COMMAND_ENUM
};

inline constexpr std::size_t kCommandCount = 0
#define TESSALINE_COMMAND_COUNT(name, Enum, Arguments, runs, window, rejection) +1
    TESSALINE_COMMANDS(TESSALINE_COMMAND_COUNT)
#undef TESSALINE_COMMAND_COUNT
    ;
static_assert(kCommandCount == 31);

struct CommandSpec {
    std::string_view name;
    Command command;
    RunsOn runs_on;
    WindowRule window;
    // The rejection for a call from another window (PanelOnly rows).
    std::string_view window_rejection;
};

// The 30 rows, in table order.
std::span<const CommandSpec> command_table();
// The row of a name, compared byte for byte ("Quit_app" is no command).
const CommandSpec* find_command(std::string_view name);
const CommandSpec& command_spec(Command command);

// ---- Bodies ------------------------------------------------------------------------------

// A command's body. It runs where the table says (main thread or a task worker) after its
// arguments were decoded and its window checked, and settles the reply, now or later.
template <typename Arguments>
using CommandBody = std::function<void(const CallContext&, Arguments, ReplyPtr)>;

// One slot per command. Each subsystem fills the slots of its own commands before the
// dispatcher is built (see command_registration.h); a slot left empty answers every call with
// command_unavailable_text.
struct CommandBodies {
#define TESSALINE_COMMAND_SLOT(name, Enum, Arguments, runs, window, rejection)                     \
    CommandBody<Arguments> name;
    TESSALINE_COMMANDS(TESSALINE_COMMAND_SLOT)
#undef TESSALINE_COMMAND_SLOT
};

// ---- The dispatcher ----------------------------------------------------------------------

// The one handler of every call from the page. It keeps no state of its own besides the bodies,
// which are fixed when it is built.
class Dispatcher {
public:
    Dispatcher(CommandBodies bodies, platform::MainThread& main_thread, TaskPool& tasks);

    // Matches the name and starts the command: main-thread rows through MainThread::post, the
    // others on the task pool. True when the name is one of the 30: the reply is then settled,
    // now or later. False for any other name; the caller then rejects with
    // command_not_found_text.
    bool dispatch_command(CommandCall call);

private:
    std::shared_ptr<const CommandBodies> bodies_;
    platform::MainThread& main_thread_;
    TaskPool& tasks_;
};

} // namespace tessaline::shell
