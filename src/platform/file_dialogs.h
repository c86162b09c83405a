#pragma once

// The desktop's save and open dialogs, as the export and import commands use them. On Linux
// desktops they are GTK's native file choosers (desktop/); test builds can answer them
// from a file instead (file_dialogs_from_test_hook).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessaline::platform {

// One file-type filter: its name as the dialog shows it and the extensions it lets through
// (without the dot).
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

struct SaveDialogRequest {
    // The label of the window the dialog belongs to ("quick" for the panel).
    std::string parent_window;
    std::string title;
    std::string default_name;
    FileFilter filter;
};

struct OpenDialogRequest {
    std::string parent_window;
    std::string title;
    FileFilter filter;
};

// What the user chose: a local file, or an entry of another kind (a network location), which
// has no local path.
struct ChosenEntry {
    std::optional<std::filesystem::path> local_path;
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Each shows its dialog, waits until it closes and answers the chosen entry, or nothing when
    // the user cancelled. A visible parent window gets the focus back afterwards. They wait for
    // the user: call them from a worker thread, never from the main thread.
    virtual std::optional<ChosenEntry> choose_save_target(const SaveDialogRequest& request) = 0;
    virtual std::optional<ChosenEntry> choose_file_to_open(const OpenDialogRequest& request) = 0;
};

// Test builds: when TESSALINE_FILE_DIALOGS names a file, dialogs that answer from it. Each
// dialog reads the file when it "opens": "cancel" cancels, "uri:ADDRESS" chooses an entry with
// no local path, anything else is the chosen local path (one trailing line feed is dropped).
// Each dialog also appends one JSON line describing itself to the file named by adding ".log"
// ({"dialog":"save"|"open","window":...,"title":...,"name":...,"filter":...,"extensions":[...]};
// "name" only for a save dialog). Null otherwise, and always in a release build.
std::shared_ptr<FileDialogs> file_dialogs_from_test_hook();

} // namespace tessaline::platform
