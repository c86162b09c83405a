#pragma once

#include "platform/notifier.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace tessaline::platform::linux_desktop {

// The notification server on the session bus, called with GDBus: each call is asynchronous on a
// main context of the calling thread's own, with the server's wait as its time-out, so a server
// that never answers holds the caller for that long and no longer (and never the main loop).
// Posting again with an id replaces the server's notification of that id.
class DbusNotifier final : public Notifier {
public:
    std::expected<NotificationServer, NotifierFault> server() override;
    std::expected<void, NotifierFault> notify(std::string_view id, std::string_view title,
                                              std::string_view body) override;
    // The settings of the desktop named by XDG_CURRENT_DESKTOP: GNOME, KDE or Xfce.
    bool open_settings() override;

private:
    std::mutex mutex_;
    // Our notice ids and the server's numbers for the notifications it showed for them.
    std::map<std::string, std::uint32_t, std::less<>> server_ids_;
};

} // namespace tessaline::platform::linux_desktop
