#pragma once

#include "support/process.h"

#include <utility>

#include <fmt/core.h>

namespace tessaline {

// Writes the whole formatted text to the child's standard input, resuming after interrupted
// and partial writes. False when any write fails, takes nothing, or cannot go on before
// `deadline` because the child stopped reading; part of the text may have been written then.
// Provider tools that read requests from their input (the Codex app-server, the catalog CLIs)
// are written to this way.
template <typename... Args>
[[nodiscard]] bool write_formatted(ChildProcess& child, SteadyInstant deadline,
                                   fmt::format_string<Args...> format, Args&&... args) {
    return child.write_stdin(fmt::format(format, std::forward<Args>(args)...), deadline);
}

} // namespace tessaline
