#pragma once

// When Tessaline touches its start-at-login entry: the repair and first-launch default at start,
// and the settings page's reading and switching. Neither registers a copy that runs from a place
// it will not stay in (a removable disk, a temporary folder, a build output).

#include "platform/login_item.h"
#include "support/page_text.h"
#include "support/platform_texts.h"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tessaline::shell {

inline constexpr std::string_view kAppLocationUnreadableText =
    page_text("The app location could not be read.");
inline constexpr std::string_view kOpenInstalledAppText =
    page_text("Open the installed app before enabling Start at login.");
inline constexpr std::string_view kLoginFolderUnavailableText =
    page_text("The login settings folder is unavailable.");
inline constexpr std::string_view kLoginFolderNotCreatedText =
    page_text("The login settings folder could not be created.");
inline constexpr std::string_view kLoginSettingUnreadableText =
    page_text("The system login setting could not be read.");
inline constexpr std::string_view kLoginDefaultUnreadableText =
    page_text("The saved login default could not be read.");
inline constexpr std::string_view kStartAtLoginNotEnabledText =
    platform_text::start_at_login_not_enabled;
inline constexpr std::string_view kLoginSettingUnverifiedText =
    page_text("The system login setting could not be verified.");
inline constexpr std::string_view kStartAtLoginUnconfirmedText =
    platform_text::start_at_login_unconfirmed;
inline constexpr std::string_view kLoginDefaultNotSavedText =
    page_text("The login default could not be saved.");
inline constexpr std::string_view kLoginSettingNotChangedText =
    page_text("The system login setting could not be changed. Check your system permissions.");
inline constexpr std::string_view kChangedLoginSettingUnverifiedText =
    page_text("The changed login setting could not be verified.");
inline constexpr std::string_view kLoginSettingChangeFailedText =
    page_text("The system login setting could not be changed.");
inline constexpr std::string_view kLoginSettingCheckFailedText =
    page_text("The system login setting could not be checked.");
// What the set-up writes to standard error before the text of a failed initialisation.
inline constexpr std::string_view kStartAtLoginInitFailedPrefix =
    "Could not initialize Start at login: ";

// The marker of the first-launch default, in the application's data folder.
inline constexpr std::string_view kStartupDefaultMarkerName = "startup-default-v1";
inline constexpr std::string_view kStartupDefaultMarkerContent = "initialized\n";

// True when `path` is not an installed location: under a temporary or memory folder
// ("/tmp/", "/var/tmp/", "/dev/shm/", "/run/user/"), on a removable or mounted disk ("/media/",
// "/run/media/", "/mnt/"), or in a build output (a component "target" or "build", or one that
// begins with "build-"). Byte-exact and case-sensitive. Test builds read the path relative to
// TESSALINE_TEST_FILESYSTEM_ROOT when it lies inside that folder.
bool is_unstable_location(const std::filesystem::path& path);

// Whether an entry that starts `registered` must be rewritten for the running `current`
// executable: not when they are the same path or the current copy is not installed; yes when
// the registered program sits in an unstable location, is gone or is not a regular file.
bool launch_agent_needs_repair(const std::filesystem::path& registered,
                               const std::filesystem::path& current);

// The running executable as the system reports it, not resolved. A program whose file was
// replaced or removed while it runs has no path. Test builds take TESSALINE_TEST_EXECUTABLE when
// it is set.
std::expected<std::filesystem::path, std::string> reported_executable_path();

// On the first launch from an installed location (no marker yet), switches start at login on,
// confirms it and writes the marker; once the marker exists, leaves the user's choice alone.
std::expected<void, std::string> apply_startup_default(platform::LoginItem& login_item,
                                                       const std::filesystem::path& marker,
                                                       const std::filesystem::path& program);

// The set-up step: repairs an entry whose program has moved, vanished or sits in an unstable
// location, then applies the first-launch default. An installed copy only; an error is the
// text that follows kStartAtLoginInitFailedPrefix.
std::expected<void, std::string> initialize_start_at_login(platform::LoginItem& login_item);

// The blocking steps of startup_enabled and set_startup_enabled: the state, and the state read
// back after switching it.
std::expected<bool, std::string> read_startup_state(platform::LoginItem& login_item);
std::expected<bool, std::string> change_startup_state(platform::LoginItem& login_item,
                                                      bool enabled);

} // namespace tessaline::shell
