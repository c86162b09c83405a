/*
 * Shows modal GTK message boxes for a calling thread and blocks it until the user answers. The
 * dialog is built in work posted to the main thread, while the caller waits on a future that the
 * response handler fulfils. The caller must not be the main thread, whose loop has to deliver the
 * response.
 */
#include "desktop/gtk_message_dialogs.h"

#include <future>
#include <memory>
#include <optional>

#include <gtk/gtk.h>

namespace tessaline::platform::linux_desktop {
namespace {

void on_response(GtkDialog* dialog, gint response, gpointer data) {
    // Takes ownership of the promise allocated in run_dialog and frees it on return.
    std::unique_ptr<std::promise<bool>> answer(static_cast<std::promise<bool>*>(data));
    gtk_widget_destroy(GTK_WIDGET(dialog));
    // Closing the window gives GTK_RESPONSE_DELETE_EVENT, which counts as false, like Cancel.
    answer->set_value(response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_OK);
}

// Shows one dialog; with labels, a confirming and a cancelling button, else one OK button.
bool run_dialog(MainThread& main_thread, MessageKind kind, const std::string& title,
                const std::string& message,
                std::optional<std::pair<std::string, std::string>> labels) {
    auto* answer = new std::promise<bool>;
    // Taken before posting: once posted, the dialog may be answered and the promise freed at any
    // time.
    auto result = answer->get_future();
    main_thread.post([=] {
        // Passing the text through "%s" keeps a percent sign in it, as in "50% done", from being
        // read as a format.
        GtkWidget* dialog = gtk_message_dialog_new(
            nullptr, GTK_DIALOG_MODAL,
            kind == MessageKind::Error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO,
            labels ? GTK_BUTTONS_NONE : GTK_BUTTONS_OK, "%s", message.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
        gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
        // No parent to sit over: in the middle of the screen, also where no window manager
        // places it.
        gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
        if (labels) {
            // The pair holds the confirming label first, the cancelling one second.
            gtk_dialog_add_button(GTK_DIALOG(dialog), labels->second.c_str(), GTK_RESPONSE_CANCEL);
            gtk_dialog_add_button(GTK_DIALOG(dialog), labels->first.c_str(), GTK_RESPONSE_ACCEPT);
            gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
        }
        g_signal_connect_data(dialog, "response", G_CALLBACK(on_response), answer, nullptr,
                              G_CONNECT_DEFAULT);
        gtk_widget_show_all(dialog);
    });
    return result.get();
}

} // namespace

void GtkMessageDialogs::show_message(MessageKind kind, const std::string& title,
                                     const std::string& message) {
    (void)run_dialog(main_thread_, kind, title, message, std::nullopt);
}

bool GtkMessageDialogs::ask(MessageKind kind, const std::string& title, const std::string& message,
                            const std::string& confirm_label, const std::string& cancel_label) {
    return run_dialog(main_thread_, kind, title, message,
                      std::make_pair(confirm_label, cancel_label));
}

} // namespace tessaline::platform::linux_desktop
