#pragma once

// The desktop's store of secrets, as our account-token store uses it: items of one service,
// each named by an account text and holding opaque bytes. On Linux desktops it is the Secret
// Service (GNOME Keyring, KeePassXC, KWallet's bridge) through libsecret; tests use the stand-ins
// below. Every call may block on D-Bus, and a call that allows a prompt may wait for the user for
// as long as the desktop's prompt stays open: never call from the main thread.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline::platform {

enum class SecretStatus {
    ok,
    not_found,    // no item of that account
    locked,       // the item or the collection it would be in is locked and stayed locked
    unavailable,  // the store could not be asked (no Secret Service on the bus, D-Bus failure)
    write_failed, // the item was found but changing or deleting it failed
};

// Whether a call may have the desktop ask the user to unlock the store.
enum class SecretPrompt {
    never,   // background reads: a locked store answers `locked`, nothing is shown
    allowed, // the user asked for it (the unlock command), or a save or removal
};

struct SecretRead {
    SecretStatus status = SecretStatus::unavailable;
    std::string secret; // the item's bytes when status is ok
};

class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The item's bytes. A locked collection never reads as `not_found`: a store that cannot see
    // into it answers `locked`.
    virtual SecretRead read(std::string_view account, SecretPrompt prompt) = 0;
    // Adds the item, or replaces the bytes of the one that exists. May prompt.
    virtual SecretStatus save(std::string_view account, std::string_view secret) = 0;
    // Deletes the item; `not_found` when there is none. May prompt.
    virtual SecretStatus remove(std::string_view account) = 0;
};

// A store in memory, for tests. `locked` stands for a locked collection: reads without a prompt
// answer `locked`; a prompt "unlocks" it when `unlock_on_prompt` is set (the user allowed
// access), and writes behave as the desktop would after the user allowed them. Thread-safe.
class MemorySecretStore final : public SecretStore {
public:
    SecretRead read(std::string_view account, SecretPrompt prompt) override;
    SecretStatus save(std::string_view account, std::string_view secret) override;
    SecretStatus remove(std::string_view account) override;

    // Test controls.
    void set_locked(bool locked);
    void set_unlock_on_prompt(bool unlock);
    // Every later call answers `status` (none: back to normal).
    void set_failure(std::optional<SecretStatus> status);
    void put(std::string_view account, std::string_view secret);
    std::optional<std::string> get(std::string_view account) const;
    // How many calls allowed a prompt while the store was locked, that is, showed one.
    int prompts_shown() const;

private:
    // Whether the call may go on; shows the "prompt" when it must and may.
    std::optional<SecretStatus> gate(SecretPrompt prompt);

    mutable std::mutex mutex_;
    std::map<std::string, std::string, std::less<>> items_;
    bool locked_ = false;
    bool unlock_on_prompt_ = true;
    std::optional<SecretStatus> failure_;
    int prompts_shown_ = 0;
};

// A JSON file standing in for the Secret Service in test builds, so that a whole program can be
// run against a store that a test prepares and inspects:
//   {"locked": false, "items": {"<account>": "<secret>", ...}}
// A missing file is an empty, unlocked store; an unreadable one answers `unavailable`. A prompt
// unlocks a locked file (the user allowed access). The file holds secrets in clear: it exists
// only in test builds.
class FileSecretStore final : public SecretStore {
public:
    explicit FileSecretStore(std::filesystem::path path) : path_(std::move(path)) {}

    SecretRead read(std::string_view account, SecretPrompt prompt) override;
    SecretStatus save(std::string_view account, std::string_view secret) override;
    SecretStatus remove(std::string_view account) override;

private:
    std::mutex mutex_;
    std::filesystem::path path_;
};

// Test builds: the store that TESSALINE_SECRET_STORE names ("memory", or "file:PATH"); none
// when the variable is unset, and always none in other builds, which use the desktop's Secret
// Service. A value we do not know gives a store that answers `unavailable` to every call, so a
// mistyped setting never reaches the user's own keyring.
std::shared_ptr<SecretStore> secret_store_from_test_hook();

} // namespace tessaline::platform
