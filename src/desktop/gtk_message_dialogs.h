#pragma once

#include "platform/main_thread.h"
#include "platform/message_dialogs.h"

namespace tessaline::platform::linux_desktop {

// GTK message dialogs, built and shown on the main thread while the asking thread waits.
class GtkMessageDialogs final : public MessageDialogs {
public:
    explicit GtkMessageDialogs(MainThread& main_thread) : main_thread_(main_thread) {}

    void show_message(MessageKind kind, const std::string& title,
                      const std::string& message) override;
    bool ask(MessageKind kind, const std::string& title, const std::string& message,
             const std::string& confirm_label, const std::string& cancel_label) override;

private:
    MainThread& main_thread_;
};

} // namespace tessaline::platform::linux_desktop
