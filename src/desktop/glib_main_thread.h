#pragma once

#include "platform/main_thread.h"

namespace tessaline::platform::linux_desktop {

// Posts work onto GLib's default main context, which the GTK main loop runs.
class GlibMainThread final : public MainThread {
public:
    void post(std::function<void()> work) override;
};

} // namespace tessaline::platform::linux_desktop
