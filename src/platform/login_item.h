#pragma once

// Start at login through the desktop's autostart folder: an entry
// "${XDG_CONFIG_HOME:-~/.config}/autostart/app.tessaline.desktop.desktop" that the session starts
// when the user logs in.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline::platform {

enum class LoginItemFault {
    no_folder, // there is no home or configuration folder to keep the entry in
    failed,    // the entry could not be read, written or removed, or is not ours to read
};

class LoginItem {
public:
    virtual ~LoginItem() = default;
    // Whether the session starts the application at login.
    virtual std::expected<bool, LoginItemFault> is_enabled() = 0;
    // Makes the session start `program` (a canonical executable path), with no arguments.
    virtual std::expected<void, LoginItemFault> enable(const std::filesystem::path& program) = 0;
    // Makes the session no longer start the application; nothing to remove is a success.
    virtual std::expected<void, LoginItemFault> disable() = 0;
    // The program the entry starts, none when there is no entry or the entry is switched off;
    // an entry without a program is `failed`.
    virtual std::expected<std::optional<std::string>, LoginItemFault> registered_program() = 0;
};

// The entry's file name: the application id, then ".desktop".
inline constexpr std::string_view kAutostartEntryName = "app.tessaline.desktop.desktop";

// The XDG autostart entry. An entry the user switched off in the desktop's settings
// ("Hidden=true" or "X-GNOME-Autostart-enabled=false") counts as off.
class XdgAutostartLoginItem final : public LoginItem {
public:
    // In the autostart folder of the XDG configuration folder (none without a home folder).
    XdgAutostartLoginItem();
    explicit XdgAutostartLoginItem(std::optional<std::filesystem::path> entry);

    std::expected<bool, LoginItemFault> is_enabled() override;
    std::expected<void, LoginItemFault> enable(const std::filesystem::path& program) override;
    std::expected<void, LoginItemFault> disable() override;
    std::expected<std::optional<std::string>, LoginItemFault> registered_program() override;

private:
    std::optional<std::filesystem::path> entry_;
};

// The entry's "Exec" value for `program`: the path in double quotes with '"', '`', '$' and '\'
// escaped, "%" doubled, and then the escapes of a desktop-entry string value applied.
std::string autostart_exec_value(std::string_view program);
// The program (the first argument) of an "Exec" value as written in the file; none when the
// value holds no program or is malformed (an unclosed quote).
std::optional<std::string> autostart_exec_program(std::string_view value);

} // namespace tessaline::platform
