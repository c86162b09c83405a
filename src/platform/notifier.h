#pragma once

// The desktop's notification server (org.freedesktop.Notifications on the session bus), as the
// usage notifications use it. Every call waits for the server's answer at most
// kNotificationServerWait: never call from the main thread.

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

namespace tessaline::platform {

inline constexpr std::chrono::seconds kNotificationServerWait{10};

enum class NotifierFault {
    no_server, // no session bus, or nobody provides the notification service on it
    timed_out, // the server did not answer in time
    refused,   // the server answered with an error
};

struct NotificationServer {
    // The server shows a notification's body as markup, so text must be escaped for it.
    bool body_markup = false;
};

class Notifier {
public:
    virtual ~Notifier() = default;
    // Asks the server what it can do; the answer says a server is there.
    virtual std::expected<NotificationServer, NotifierFault> server() = 0;
    // Shows one notification. A notification posted again with the same `id` replaces the
    // earlier one where the server still shows it.
    virtual std::expected<void, NotifierFault> notify(std::string_view id, std::string_view title,
                                                      std::string_view body) = 0;
    // Starts the desktop's notification settings and returns once they have started, not when
    // they are closed; true when there was nothing to open or it could not be started.
    virtual bool open_settings() = 0;
};

} // namespace tessaline::platform
