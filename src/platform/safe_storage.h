#pragma once

// The password an Electron application keeps in the desktop's store of secrets to seal its own
// saved data (Chromium's "safe storage"). Electron picks the store by desktop: KWallet on KDE, the
// Secret Service (GNOME Keyring, KeePassXC, ...) everywhere else. We only ever read that
// password, never unlock a store for it and never show a prompt for it: a locked store answers
// `locked`. Every read may block on D-Bus or a child process for up to its time limit, so never
// call from the main thread.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace tessaline::platform {

enum class SafeStorageStatus {
    found,       // `bytes` holds the password
    not_found,   // the store holds no password of that application
    locked,      // the store, or the part of it that would hold the password, is locked
    unavailable, // the store could not be asked (none on the bus, no tool, a D-Bus failure)
    timed_out,   // the store did not answer within the time limit
};

struct SafeStorageRead {
    SafeStorageStatus status = SafeStorageStatus::unavailable;
    // When found: the password's bytes as stored, cut after `output_limit` + 1 bytes so that the
    // caller can tell a password that is too long from one that just fits.
    std::string bytes;
};

struct SafeStorageLimits {
    std::chrono::milliseconds time_limit;
    std::size_t output_limit;
};

class SafeStoragePasswords {
public:
    virtual ~SafeStoragePasswords() = default;

    // The safe-storage password of the application Electron knows as `application` ("Cursor").
    virtual SafeStorageRead read(std::string_view application, const SafeStorageLimits& limits) = 0;
};

} // namespace tessaline::platform
