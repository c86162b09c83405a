#pragma once

// What the next start of Tessaline needs from this one as it ends, and what a start learns of an
// earlier instance that holds it up.
//
// A thread the kernel holds in uninterruptible sleep (a read of a file on a network or FUSE file
// system that stopped answering) keeps the process, and with it every open descriptor, after the
// main thread has exited. So the process gives back, before it ends, what a next start would
// otherwise wait on: the instance lock, the session-bus connection (which holds the
// application's bus name) and its children, WebKit's web and network processes among them.

#include <chrono>
#include <optional>
#include <sys/types.h>

#include <gio/gio.h>

namespace tessaline::app {

// How long WebKit's processes are given to end on their own once their connection to us has
// ended, before they are killed.
inline constexpr std::chrono::milliseconds kPageProcessesEndGrace{2000};
// How long the messages still queued on the session bus are given to leave.
inline constexpr std::chrono::milliseconds kSessionBusFlushLimit{1000};

// Sends the messages still queued on `connection`, waiting for them at most `limit`.
void flush_session_bus(GDBusConnection* connection,
                       std::chrono::milliseconds limit = kSessionBusFlushLimit);

// Shuts down every socket of the process but the standard streams: each peer (the session bus,
// which drops our bus names with the connection, the display, WebKit's processes) sees our end at
// once, even while a held thread keeps the descriptors open. Nothing is closed, so no descriptor
// number is reused under a thread still running.
void shut_down_sockets();

// Waits, within `grace`, for WebKit's processes among our children to end (they do once their
// connection to us has ended, after saving the page's storage), and kills those still running
// then.
void end_page_processes(std::chrono::milliseconds grace = kPageProcessesEndGrace);

// The process that holds the flock lock of the open file `fd`, as /proc/locks shows it; none
// when no other process holds it or it cannot be told.
std::optional<pid_t> flock_holder(int fd);

// Whether process `pid` is ending: its main thread has exited (a zombie leader) while another
// thread of it has not.
bool process_is_ending(pid_t pid);

} // namespace tessaline::app
