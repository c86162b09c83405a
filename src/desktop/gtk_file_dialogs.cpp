#include "desktop/gtk_file_dialogs.h"

#include <future>
#include <memory>

namespace tessaline::platform::linux_desktop {
namespace {

struct PendingDialog {
    std::promise<std::optional<ChosenEntry>> answer;
    GtkWindow* parent = nullptr;
};

std::optional<ChosenEntry> chosen_entry(GtkFileChooser* chooser) {
    GFile* file = gtk_file_chooser_get_file(chooser);
    if (file == nullptr) {
        return std::nullopt;
    }
    ChosenEntry entry;
    // Null for an entry that is no local file (a network location).
    if (char* path = g_file_get_path(file); path != nullptr) {
        entry.local_path = std::filesystem::path(path);
        g_free(path);
    }
    g_object_unref(file);
    return entry;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
    std::optional<ChosenEntry> entry;
    if (response == GTK_RESPONSE_ACCEPT) {
        entry = chosen_entry(GTK_FILE_CHOOSER(dialog));
    }
    gtk_native_dialog_destroy(dialog);
    g_object_unref(dialog);
    // The window that asked is given the focus again when it is still on screen.
    if (pending->parent != nullptr && gtk_widget_get_visible(GTK_WIDGET(pending->parent))) {
        gtk_window_present(pending->parent);
    }
    pending->answer.set_value(std::move(entry));
}

} // namespace

GtkFileDialogs::GtkFileDialogs(MainThread& main_thread,
                               std::function<GtkWindow*(std::string_view)> window_of)
    : main_thread_(main_thread), window_of_(std::move(window_of)) {}

std::optional<ChosenEntry> GtkFileDialogs::choose_save_target(const SaveDialogRequest& request) {
    return run(Dialog{GTK_FILE_CHOOSER_ACTION_SAVE, request.parent_window, request.title,
                      request.default_name, request.filter});
}

std::optional<ChosenEntry> GtkFileDialogs::choose_file_to_open(const OpenDialogRequest& request) {
    return run(Dialog{
        GTK_FILE_CHOOSER_ACTION_OPEN, request.parent_window, request.title, {}, request.filter});
}

std::optional<ChosenEntry> GtkFileDialogs::run(Dialog dialog) {
    auto* pending = new PendingDialog;
    auto answer = pending->answer.get_future();
    main_thread_.post([this, dialog = std::move(dialog), pending] {
        pending->parent = window_of_ ? window_of_(dialog.parent_window) : nullptr;
        GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
            dialog.title.c_str(), pending->parent, dialog.action, nullptr, nullptr);
        auto* file_chooser = GTK_FILE_CHOOSER(chooser);
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, dialog.filter.name.c_str());
        for (const auto& extension : dialog.filter.extensions) {
            gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
        }
        gtk_file_chooser_add_filter(file_chooser, filter); // takes the filter
        gtk_file_chooser_set_local_only(file_chooser, FALSE);
        if (dialog.action == GTK_FILE_CHOOSER_ACTION_SAVE) {
            gtk_file_chooser_set_do_overwrite_confirmation(file_chooser, TRUE);
            gtk_file_chooser_set_current_name(file_chooser, dialog.default_name.c_str());
        }
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), pending->parent != nullptr);
        g_signal_connect_data(chooser, "response", G_CALLBACK(on_response), pending, nullptr,
                              G_CONNECT_DEFAULT);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    });
    return answer.get();
}

} // namespace tessaline::platform::linux_desktop
