#pragma once

namespace tessaline {

// Process-wide set-up that must happen before any thread starts: SIGPIPE ignored (a write to
// a child that went away must not kill us), libcurl initialised once, the environment copied
// for building children's environments, the allocator's top pad for threads' heaps, and the child
// launcher every child is started from, before any other file is opened. The application and each
// tool call it first thing in main, on the main thread.
void prepare_process();

// Ends the child launchers prepare_process started and those they keep ready, for a program that
// ends: a launcher ends by itself once our end of its connection closes, which a thread held by
// the kernel keeps open, and one we never heard of would wait there. Children start no more.
void end_child_launchers();

} // namespace tessaline
