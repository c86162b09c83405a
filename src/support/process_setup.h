#pragma once

namespace tessaline {

// Process-wide set-up that must happen before any thread starts: SIGPIPE ignored (a write to
// a child that went away must not kill us), libcurl initialised once, and the environment
// copied for building children's environments.
void prepare_process();

} // namespace tessaline
