#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaline::platform {

// The one reading that a tray host's square icon slot shows, drawn large: a strip of several
// readings side by side would be squeezed there until nothing of it can be read.
struct TrayBadge {
    // "42" (whole percent left, without its sign) or a short value text; empty for the
    // application icon.
    std::string text;
    // The share of the allowance left, 0 to 1, drawn as a bar under a percentage.
    std::optional<double> remaining;
    // 0.45 for a cached reading, else 1.0.
    double alpha = 1.0;

    bool operator==(const TrayBadge&) const = default;
};

// The status item as the menu-bar summary redraws it: hosts lay items out as square icons, so
// it shows one reading as its icon, and the readings as plain text in the label beside the
// icon where a host shows one. Every call is made on the main thread. A setter that fails
// answers false and leaves what the item showed.
class StatusItem {
public:
    virtual ~StatusItem() = default;

    // Whether the application icon is available to draw.
    virtual bool has_app_icon() const = 0;

    // The icon and the label: `label` holds the readings as text ("42% (cached)", or a strip's
    // texts side by side); an empty badge shows the application icon.
    virtual bool set_reading(const TrayBadge& badge, std::string_view label) = 0;
    virtual bool set_tooltip(std::string_view tooltip) = 0;
};

} // namespace tessaline::platform
