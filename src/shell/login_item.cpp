/*
 * Decides when the start-at-login entry is written, and reports its state. At start,
 * initialize_start_at_login resolves the running program, stops quietly for a copy in an unstable
 * location, repairs an entry that points at a stale program and hands over to
 * apply_startup_default, which switches the entry on once and records that with a marker file. The
 * settings path reads the entry, or switches it and reads it back. What is known of the entry
 * comes from the LoginItem passed in; the marker is the memory kept here between runs.
 */
#include "shell/login_item.h"

#include "support/paths.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaline::shell {
namespace {

namespace fs = std::filesystem;
using platform::LoginItemFault;

std::unexpected<std::string> fail(std::string_view text) {
    return std::unexpected(std::string(text));
}

// The path the location rules read: in test builds, relative to a folder that stands for the
// file system's root, so that a test's installed copy need not live outside its temporary
// folder.
std::string judged_location(const fs::path& path) {
#ifdef TESSALINE_TEST_HOOKS
    // With the root "/work/root", the path "/work/root/tmp/app" is judged as "/tmp/app".
    if (const char* root = std::getenv("TESSALINE_TEST_FILESYSTEM_ROOT");
        root != nullptr && *root == '/' && path_is_within(path, root, false)) {
        return "/" + path.lexically_relative(root).string();
    }
#endif
    return path.string();
}

// "build-release" counts, while "builder" and "rebuild" do not.
bool is_build_component(std::string_view component) {
    return component == "target" || component == "build" || component.starts_with("build-");
}

} // namespace

bool is_unstable_location(const fs::path& path) {
    // The closing slash keeps "/tmpfiles/app" from matching "/tmp/".
    static constexpr std::array<std::string_view, 7> kPrefixes = {
        "/tmp/", "/var/tmp/", "/dev/shm/", "/run/user/", "/media/", "/run/media/", "/mnt/"};
    const std::string text = judged_location(path);
    for (const auto prefix : kPrefixes) {
        if (text.starts_with(prefix)) {
            return true;
        }
    }
    std::string_view rest = text;
    // "/home/me/build/app" is taken apart as "", "home", "me" and "build", where the search stops
    // with true. The last component, the program's own name, is judged too.
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        if (is_build_component(rest.substr(0, slash))) {
            return true;
        }
        // Without the test for npos, adding 1 would wrap to 0 and the same last piece would be
        // examined forever.
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    }
    return false;
}

bool launch_agent_needs_repair(const fs::path& registered, const fs::path& current) {
    if (same_path_components(registered, current) || is_unstable_location(current)) {
        return false;
    }
    if (is_unstable_location(registered)) {
        return true;
    }
    // Any failure of stat counts as gone. A registered copy that is still a regular file keeps its
    // entry, even though another installed copy is running.
    struct stat status {};
    return ::stat(registered.c_str(), &status) != 0 || !S_ISREG(status.st_mode);
}

std::expected<fs::path, std::string> reported_executable_path() {
#ifdef TESSALINE_TEST_HOOKS
    if (const char* executable = std::getenv("TESSALINE_TEST_EXECUTABLE");
        executable != nullptr && *executable != '\0') {
        return fs::path(executable);
    }
#endif
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    // The kernel marks a program whose file was replaced or removed; that path starts nothing.
    if (error || path.empty() || path.string().ends_with(" (deleted)")) {
        return fail(kAppLocationUnreadableText);
    }
    return path;
}

std::expected<void, std::string> apply_startup_default(platform::LoginItem& login_item,
                                                       const fs::path& marker,
                                                       const fs::path& program) {
    std::error_code error;
    // A missing marker gives false with no error; an error means that its presence is unknown, and
    // then nothing is switched.
    const bool marked = fs::exists(marker, error);
    if (error) {
        return fail(kLoginDefaultUnreadableText);
    }
    if (marked) {
        return {};
    }
    const auto enabled = login_item.is_enabled();
    if (!enabled) {
        return fail(kLoginSettingUnreadableText);
    }
    if (!*enabled && !login_item.enable(program)) {
        return fail(kStartAtLoginNotEnabledText);
    }
    // The entry is read again before the marker is written, so a failure up to here leaves no
    // marker and the next start tries again.
    const auto confirmed = login_item.is_enabled();
    if (!confirmed) {
        return fail(kLoginSettingUnverifiedText);
    }
    if (!*confirmed) {
        return fail(kStartAtLoginUnconfirmedText);
    }
    std::ofstream out(marker, std::ios::binary | std::ios::trunc);
    out << kStartupDefaultMarkerContent;
    // Closing flushes the buffer, so a write that fails only then still shows in the check below.
    out.close();
    if (!out) {
        return fail(kLoginDefaultNotSavedText);
    }
    return {};
}

std::expected<void, std::string> initialize_start_at_login(platform::LoginItem& login_item) {
    const auto reported = reported_executable_path();
    if (!reported) {
        return std::unexpected(reported.error());
    }
    const auto program = canonical_path(*reported);
    if (!program) {
        return fail(kAppLocationUnreadableText);
    }
    // No marker is written here, so the default still applies at the first start from an installed
    // location.
    if (is_unstable_location(*program)) {
        return {};
    }
    const auto registered = login_item.registered_program();
    if (!registered) {
        return fail(registered.error() == LoginItemFault::no_folder ? kLoginFolderUnavailableText
                                                                    : kLoginSettingUnreadableText);
    }
    // Without a registered program there is nothing to repair, and the first-launch default below
    // decides.
    if (*registered && launch_agent_needs_repair(**registered, *program) &&
        !login_item.enable(*program)) {
        return fail(kStartAtLoginNotEnabledText);
    }
    const auto data = app_data_dir();
    if (!data) {
        return fail(kLoginFolderUnavailableText);
    }
    // The stream that writes the marker does not create folders, so the folder has to exist first.
    if (!create_private_folders(*data)) {
        return fail(kLoginFolderNotCreatedText);
    }
    return apply_startup_default(login_item, *data / kStartupDefaultMarkerName, *program);
}

std::expected<bool, std::string> read_startup_state(platform::LoginItem& login_item) {
    const auto enabled = login_item.is_enabled();
    if (!enabled) {
        return fail(kLoginSettingUnreadableText);
    }
    return *enabled;
}

std::expected<bool, std::string> change_startup_state(platform::LoginItem& login_item,
                                                      bool enabled) {
    // Only switching on needs the program's path; switching off works from any location.
    if (enabled) {
        const auto reported = reported_executable_path();
        if (!reported) {
            return std::unexpected(reported.error());
        }
        if (is_unstable_location(*reported)) {
            return fail(kOpenInstalledAppText);
        }
        const auto program = canonical_path(*reported);
        if (!program) {
            return fail(kAppLocationUnreadableText);
        }
        if (!login_item.enable(*program)) {
            return fail(kLoginSettingNotChangedText);
        }
    } else if (!login_item.disable()) {
        return fail(kLoginSettingNotChangedText);
    }
    const auto now = login_item.is_enabled();
    if (!now) {
        return fail(kChangedLoginSettingUnverifiedText);
    }
    // This is the state as read back, which can differ from the one asked for.
    return *now;
}

} // namespace tessaline::shell
