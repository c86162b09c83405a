#pragma once

// Opening an address in the user's own program for it (the browser for a web page, the
// desktop's settings for a settings address).

#include <string_view>

namespace tessaline::platform {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Hands `address` to the opener and waits until the opener has handed it on, or for a few
    // seconds when the opener stays (a browser may run in the foreground, and is then left to
    // run): never call from the main thread. True when the opener could not be started or
    // ended without success within that time.
    virtual bool open_url(std::string_view address) = 0;
};

// The desktop's opener, "/usr/bin/xdg-open", with the address as its only argument, the
// standard streams on the null device and this process's environment as it was at start.
class XdgUrlOpener final : public UrlOpener {
public:
    bool open_url(std::string_view address) override;
};

} // namespace tessaline::platform
