#pragma once

// The desktop's message dialogs, as the update checks use them. On Linux desktops they are GTK
// message dialogs on the main thread (desktop/).

#include <string>

namespace tessaline::platform {

enum class MessageKind { Information, Error };

class MessageDialogs {
public:
    virtual ~MessageDialogs() = default;
    // Each shows its dialog and waits until the user answers: call them from a worker thread,
    // never from the main thread.
    // One default OK button.
    virtual void show_message(MessageKind kind, const std::string& title,
                              const std::string& message) = 0;
    // A confirming and a cancelling button; true when the confirming one was chosen.
    virtual bool ask(MessageKind kind, const std::string& title, const std::string& message,
                     const std::string& confirm_label, const std::string& cancel_label) = 0;
};

} // namespace tessaline::platform
