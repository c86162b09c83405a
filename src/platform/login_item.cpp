/*
 * Turns start at login on and off by writing, reading and deleting a single desktop entry. Nothing
 * is cached: each query parses the file again, so a change made in the desktop's settings shows at
 * the next call. The writing side (entry_text, autostart_exec_value) and the reading side
 * (read_entry_keys, autostart_exec_program) are mirror images, so a change to the escaping of one
 * needs the same change in the other. Without an entry path, every operation answers no_folder.
 */
#include "platform/login_item.h"

#include "support/atomic_file.h"
#include "support/bounded_read.h"
#include "support/paths.h"
#include "support/text.h"
#include "support/unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tessaline::platform {
namespace {

namespace fs = std::filesystem;

// An entry is a few lines; anything larger is not ours.
constexpr std::size_t kEntryLimit = 65'536;

// The escapes of a desktop-entry string value: a backslash and the line-breaking characters.
std::string escape_string_value(std::string_view text) {
    std::string value;
    for (const char c : text) {
        switch (c) {
        case '\\':
            value += "\\\\";
            break;
        case '\n':
            value += "\\n";
            break;
        case '\t':
            value += "\\t";
            break;
        case '\r':
            value += "\\r";
            break;
        default:
            value.push_back(c);
        }
    }
    return value;
}

// "TryExec" names the program itself: once it is gone (the package removed or purged), the
// session passes over the entry instead of failing to start it at every login.
std::string entry_text(std::string_view program) {
    // "TryExec" is a plain string, so the path gets only the string escapes. "Exec" is a command
    // line; autostart_exec_value adds quoting and doubled percent signs and has already applied
    // the string escapes, so they must not be applied again here.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tessaline\n"
           "Comment=All your AI usage, one glance.\n"
           "TryExec=" +
           escape_string_value(program) +
           "\n"
           "Exec=" +
           autostart_exec_value(program) +
           "\n"
           "Icon=app.tessaline.desktop\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

// The keys of the entry's "[Desktop Entry]" group that we read.
struct EntryKeys {
    // Still escaped as in the file; autostart_exec_program decodes it.
    std::optional<std::string> exec;
    // Either key can set this and nothing clears it, so a later "Hidden=false" does not undo an
    // earlier "Hidden=true".
    bool switched_off = false;
};

EntryKeys read_entry_keys(std::string_view text) {
    EntryKeys keys;
    bool in_group = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = trim_ascii_white_space(text.substr(0, end));
        // A last line without a line feed is still read; the remaining text then becomes empty,
        // which ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            // Another group header ends the reading, so the "Exec" of a "[Desktop Action ...]"
            // group is not mistaken for the entry's own.
            in_group = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!in_group || equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = trim_ascii_white_space(line.substr(0, equals));
        const std::string_view value = trim_ascii_white_space(line.substr(equals + 1));
        if (key == "Exec") {
            // If the key is repeated, the last one counts.
            keys.exec = std::string(value);
        } else if ((key == "Hidden" && value == "true") ||
                   (key == "X-GNOME-Autostart-enabled" && value == "false")) {
            keys.switched_off = true;
        }
    }
    return keys;
}

// The entry's text; none when there is no entry.
std::expected<std::optional<std::string>, LoginItemFault> read_entry(const fs::path& path) {
    // O_NONBLOCK keeps the open from hanging when the path is a FIFO with no writer; the check for
    // a regular file then turns it away.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        return std::unexpected(LoginItemFault::failed);
    }
    struct stat status {};
    // Asks about the open descriptor, not the path, so the file checked is the file read even if
    // the path is replaced meanwhile.
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::unexpected(LoginItemFault::failed);
    }
    // The extra byte tells a full file from an oversized one: 65,536 bytes pass, while a 65,537th
    // makes the read fail instead of cutting the text short.
    auto text = read_to_end_limited(fd.get(), kEntryLimit + 1);
    if (!text || text->size() > kEntryLimit) {
        return std::unexpected(LoginItemFault::failed);
    }
    return std::move(*text);
}

// Undoes the escapes of a desktop-entry string value.
std::string unescape_string_value(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A lone backslash at the end stands for itself. An unknown escape below keeps both
        // characters, so the quoting escapes are left for autostart_exec_program.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out.push_back(value[i]);
            continue;
        }
        switch (value[++i]) {
        case 's':
            out.push_back(' ');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case '\\':
            out.push_back('\\');
            break;
        default:
            out.push_back('\\');
            out.push_back(value[i]);
        }
    }
    return out;
}

// Shared by the writer and the reader, so both agree on which characters take a backslash inside
// quotes.
bool quoted_needs_escape(char c) {
    return c == '"' || c == '`' || c == '$' || c == '\\';
}

} // namespace

// Works in two layers. For the path /opt/a$b% the quoting gives "/opt/a\$b%%", and the string
// escapes then double the backslash: "/opt/a\\$b%%". A backslash in the path itself ends up as
// four.
std::string autostart_exec_value(std::string_view program) {
    std::string quoted = "\"";
    for (const char c : program) {
        if (quoted_needs_escape(c)) {
            quoted.push_back('\\');
        }
        quoted.push_back(c);
        // A single percent sign would start a field code such as %f.
        if (c == '%') {
            quoted.push_back('%');
        }
    }
    quoted.push_back('"');
    return escape_string_value(quoted);
}

std::optional<std::string> autostart_exec_program(std::string_view value) {
    // Undoes the layers in the reverse order of writing: string escapes first, then quotes, then
    // percent signs.
    const std::string exec = unescape_string_value(value);
    std::size_t i = exec.find_first_not_of(" \t");
    if (i == std::string::npos) {
        return std::nullopt;
    }
    std::string argument;
    if (exec[i] == '"') {
        for (++i;; ++i) {
            if (i == exec.size()) {
                return std::nullopt; // no closing quote
            }
            if (exec[i] == '"') {
                break;
            }
            // A backslash before any other character is kept as an ordinary one. Skipping it here
            // also keeps an escaped quote from ending the argument.
            if (exec[i] == '\\' && i + 1 < exec.size() && quoted_needs_escape(exec[i + 1])) {
                ++i;
            }
            argument.push_back(exec[i]);
        }
    } else {
        // An unquoted program ends at the first blank; arguments after it are ignored, as they are
        // after a closing quote.
        const auto end = exec.find_first_of(" \t", i);
        argument = exec.substr(i, end == std::string::npos ? std::string::npos : end - i);
    }
    std::string program;
    // Turns each "%%" pair back into one sign, so "50%%" gives "50%"; a single percent sign stays
    // as it is.
    for (std::size_t j = 0; j < argument.size(); ++j) {
        program.push_back(argument[j]);
        if (argument[j] == '%' && j + 1 < argument.size() && argument[j + 1] == '%') {
            ++j;
        }
    }
    // Reached for an empty pair of quotes, which names no program.
    if (program.empty()) {
        return std::nullopt;
    }
    return program;
}

XdgAutostartLoginItem::XdgAutostartLoginItem() {
    if (auto config = xdg_config_home()) {
        entry_ = *config / "autostart" / kAutostartEntryName;
    }
}

XdgAutostartLoginItem::XdgAutostartLoginItem(std::optional<fs::path> entry)
    : entry_(std::move(entry)) {}

std::expected<bool, LoginItemFault> XdgAutostartLoginItem::is_enabled() {
    if (!entry_) {
        return std::unexpected(LoginItemFault::no_folder);
    }
    auto text = read_entry(*entry_);
    if (!text) {
        return std::unexpected(text.error());
    }
    // A missing entry is a plain "off", not a fault. "Exec" is not looked at here;
    // registered_program() does that.
    return text->has_value() && !read_entry_keys(**text).switched_off;
}

std::expected<void, LoginItemFault> XdgAutostartLoginItem::enable(const fs::path& program) {
    if (!entry_) {
        return std::unexpected(LoginItemFault::no_folder);
    }
    // The autostart folder may not exist yet, and the entry cannot be written without it.
    if (!create_private_folders(entry_->parent_path())) {
        return std::unexpected(LoginItemFault::failed);
    }
    // Replaces the whole file, so enabling also clears a switch-off made in the desktop's
    // settings.
    if (!write_file_atomically(*entry_, entry_text(program.string()),
                               AtomicWriteOptions{.sync = true})) {
        return std::unexpected(LoginItemFault::failed);
    }
    return {};
}

std::expected<void, LoginItemFault> XdgAutostartLoginItem::disable() {
    if (!entry_) {
        return std::unexpected(LoginItemFault::no_folder);
    }
    // An entry that is already gone is the wanted result, so disabling twice succeeds.
    if (::unlink(entry_->c_str()) != 0 && errno != ENOENT) {
        return std::unexpected(LoginItemFault::failed);
    }
    return {};
}

std::expected<std::optional<std::string>, LoginItemFault>
XdgAutostartLoginItem::registered_program() {
    if (!entry_) {
        return std::unexpected(LoginItemFault::no_folder);
    }
    auto text = read_entry(*entry_);
    if (!text) {
        return std::unexpected(text.error());
    }
    if (!text->has_value()) {
        return std::nullopt;
    }
    const auto keys = read_entry_keys(**text);
    if (keys.switched_off) {
        // The session does not start it: nothing to repair, and rewriting it would switch it on.
        return std::nullopt;
    }
    // A missing "Exec" and one that cannot be decoded both end as a fault; an empty answer is kept
    // for "no entry" and "switched off".
    auto program = keys.exec ? autostart_exec_program(*keys.exec) : std::nullopt;
    if (!program) {
        return std::unexpected(LoginItemFault::failed);
    }
    return program;
}

} // namespace tessaline::platform
