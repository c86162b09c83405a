#pragma once

#include "platform/main_thread.h"
#include "platform/page_connection.h"
#include "providers/snapshot.h"
#include "shell/reply.h"
#include "shell/task_pool.h"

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

// ---- The command table -------------------------------------------------------------------

// The 30 commands of the page, in table order.
enum class Command : std::uint8_t {
    QuitApp,
    SetLanguage,
    ResizeQuick,
    PanelPinned,
    SetPanelPinned,
    SetUsageWake,
    SetTraySummary,
    FinishConnectionChange,
    OpenProviderPage,
    StartupEnabled,
    SetStartupEnabled,
    SetPanelShortcut,
    RefreshProvider,
    ReadUsageHistory,
    ValidateProfile,
    DiscoverLocalProviders,
    SaveUsageExport,
    SaveSupportExport,
    OpenPreferencesImport,
    ConnectAccountToken,
    ForgetAccountToken,
    UnlockSavedConnection,
    SavedConnectionMatches,
    NotificationPermission,
    RequestNotificationPermission,
    OpenNotificationSettings,
    QueueUsageNotification,
    RefreshAdditionalProvider,
    ConnectAdditionalProvider,
    ForgetAdditionalProvider,
};

inline constexpr std::size_t kCommandCount = 30;

// Main-thread commands are small and touch windows, the menu or shell flags; everything that
// may block (files, secrets, child processes, the network, dialogs) runs as a task.
enum class RunsOn : std::uint8_t { MainThread, Task };

// Two commands belong to the panel alone: they move it and schedule its page's wake.
enum class WindowRule : std::uint8_t { Any, PanelOnly };

inline constexpr std::string_view kPanelWindowLabel = "quick";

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

// ---- Texts of the boundary ---------------------------------------------------------------

inline constexpr std::string_view kNotAWindowText = "current webview is not a WebviewWindow";
inline constexpr std::string_view kInvalidPanelResizeText = "Invalid panel resize request";
inline constexpr std::string_view kInvalidUsageWakeText = "Invalid usage wake request.";

// The bridge's answer to a name that is none of the 30.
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

// ---- Bodies ------------------------------------------------------------------------------

// A command's body. It runs where the table says (main thread or a task worker) after its
// arguments were decoded and its window checked, and settles the reply, now or later.
template <typename Arguments>
using CommandBody = std::function<void(const CallContext&, Arguments, ReplyPtr)>;

// One slot per command. Each subsystem fills the slots of its own commands before the
// dispatcher is built (see command_registration.h); a slot left empty answers every call with
// command_unavailable_text.
struct CommandBodies {
    CommandBody<NoArguments> quit_app;
    CommandBody<SetLanguageArguments> set_language;
    CommandBody<ResizeQuickArguments> resize_quick;
    CommandBody<NoArguments> panel_pinned;
    CommandBody<SetPanelPinnedArguments> set_panel_pinned;
    CommandBody<SetUsageWakeArguments> set_usage_wake;
    CommandBody<SetTraySummaryArguments> set_tray_summary;
    CommandBody<FinishConnectionChangeArguments> finish_connection_change;
    CommandBody<OpenProviderPageArguments> open_provider_page;
    CommandBody<NoArguments> startup_enabled;
    CommandBody<SetStartupEnabledArguments> set_startup_enabled;
    CommandBody<SetPanelShortcutArguments> set_panel_shortcut;
    CommandBody<RefreshProviderArguments> refresh_provider;
    CommandBody<ReadUsageHistoryArguments> read_usage_history;
    CommandBody<ValidateProfileArguments> validate_profile;
    CommandBody<DiscoverLocalProvidersArguments> discover_local_providers;
    CommandBody<SaveUsageExportArguments> save_usage_export;
    CommandBody<SaveSupportExportArguments> save_support_export;
    CommandBody<NoArguments> open_preferences_import;
    CommandBody<ConnectAccountTokenArguments> connect_account_token;
    CommandBody<ForgetAccountTokenArguments> forget_account_token;
    CommandBody<UnlockSavedConnectionArguments> unlock_saved_connection;
    CommandBody<SavedConnectionMatchesArguments> saved_connection_matches;
    CommandBody<NoArguments> notification_permission;
    CommandBody<NoArguments> request_notification_permission;
    CommandBody<NoArguments> open_notification_settings;
    CommandBody<QueueUsageNotificationArguments> queue_usage_notification;
    CommandBody<RefreshAdditionalProviderArguments> refresh_additional_provider;
    CommandBody<ConnectAdditionalProviderArguments> connect_additional_provider;
    CommandBody<ForgetAdditionalProviderArguments> forget_additional_provider;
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
