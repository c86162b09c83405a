#pragma once

#include "platform/file_dialogs.h"
#include "platform/main_thread.h"

#include <functional>
#include <string_view>

#include <gtk/gtk.h>

namespace tessaline::platform::linux_desktop {

// GTK's native file choosers (the desktop portal's where there is one). Each dialog is built and
// shown on the main thread; the asking worker waits for its answer.
class GtkFileDialogs final : public FileDialogs {
public:
    // `window_of` finds the window of a label on the main thread (null when there is none).
    GtkFileDialogs(MainThread& main_thread, std::function<GtkWindow*(std::string_view)> window_of);

    std::optional<ChosenEntry> choose_save_target(const SaveDialogRequest& request) override;
    std::optional<ChosenEntry> choose_file_to_open(const OpenDialogRequest& request) override;

private:
    struct Dialog {
        GtkFileChooserAction action;
        std::string parent_window;
        std::string title;
        std::string default_name; // save dialogs only
        FileFilter filter;
    };
    std::optional<ChosenEntry> run(Dialog dialog);

    MainThread& main_thread_;
    std::function<GtkWindow*(std::string_view)> window_of_;
};

} // namespace tessaline::platform::linux_desktop
