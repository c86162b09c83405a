#pragma once

// Output of the fake command-line tools: straight to the descriptor, no buffering, so a kill
// loses nothing already written.

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

namespace fake_io {

// Writes all of `data`; a write that fails ends the tool with code 70.
inline void write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            std::_Exit(70);
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace fake_io
