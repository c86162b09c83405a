#pragma once

#include "platform/secret_store.h"

#include <memory>
#include <string>
#include <string_view>

namespace tessaline::platform::linux_desktop {

// The Secret Service through libsecret. Items carry one schema, named after the store's service,
// with one attribute "account"; new items go into the default collection (the login keyring).
//
// A read without a prompt never unlocks anything. Secret Service implementations differ in
// whether a search sees the items of a locked collection (GNOME Keyring does, KeePassXC does
// not), so a miss counts as "not found" only when the default collection is unlocked; otherwise
// it is "locked". Reads with a prompt, saves and removals let the desktop ask the user to unlock,
// which waits for as long as the prompt stays open.
class LibsecretStore final : public SecretStore {
public:
    explicit LibsecretStore(std::string service);
    ~LibsecretStore() override;
    LibsecretStore(const LibsecretStore&) = delete;
    LibsecretStore& operator=(const LibsecretStore&) = delete;

    SecretRead read(std::string_view account, SecretPrompt prompt) override;
    SecretStatus save(std::string_view account, std::string_view secret) override;
    SecretStatus remove(std::string_view account) override;

private:
    struct Schema;
    std::string service_;
    std::unique_ptr<Schema> schema_;
};

// The store of our account tokens: the one TESSALINE_SECRET_STORE names in a test build,
// otherwise the Secret Service under `service`.
std::shared_ptr<SecretStore> make_secret_store(std::string_view service);

} // namespace tessaline::platform::linux_desktop
