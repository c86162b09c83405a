#pragma once

namespace tessaline {

// Process-wide set-up that must happen before any thread starts: SIGPIPE ignored (a write to
// a child that went away must not kill us) and libcurl initialised once.
void prepare_process();

} // namespace tessaline
