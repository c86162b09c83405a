#pragma once

#include "desktop/tray_renderer.h"

#include <algorithm>
#include <cmath>

namespace tessaline::platform::linux_desktop::testing {

// A 32 x 32 stand-in for the application icon: an orange disc with a soft edge.
inline RgbaImage test_app_icon() {
    RgbaImage icon{32, 32, std::vector<std::uint8_t>(32 * 32 * 4)};
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const double distance = std::hypot(x + 0.5 - 16.0, y + 0.5 - 16.0);
            const double coverage = std::clamp(14.5 - distance, 0.0, 1.0);
            auto* p = &icon.rgba[static_cast<std::size_t>(y * 32 + x) * 4];
            p[0] = 0xF2;
            p[1] = 0x8C;
            p[2] = 0x28;
            p[3] = static_cast<std::uint8_t>(std::lround(coverage * 255));
        }
    }
    return icon;
}

} // namespace tessaline::platform::linux_desktop::testing
