#pragma once

#include <functional>

#include <gio/gio.h>

namespace tessaline::platform::linux_desktop {

// Tells when the system has woken from sleep: logind's PrepareForSleep(false) on the system
// bus. Without a system bus (containers, some minimal systems) there are simply no wake
// events. Connecting never blocks the caller; `woke` runs on the main thread.
class LogindSleepWatch {
public:
    explicit LogindSleepWatch(std::function<void()> woke);
    ~LogindSleepWatch();
    LogindSleepWatch(const LogindSleepWatch&) = delete;
    LogindSleepWatch& operator=(const LogindSleepWatch&) = delete;

private:
    static void connected(GObject* source, GAsyncResult* result, gpointer data);

    std::function<void()> woke_;
    GCancellable* cancellable_;
    GDBusConnection* connection_ = nullptr;
    guint subscription_ = 0;
};

} // namespace tessaline::platform::linux_desktop
