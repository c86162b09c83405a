/*
 * Turns a provider and its profile folder, or its account-token connection, into the text key
 * under which that connection's state is kept, and hands out the lock held under such a key.
 */
#include "providers/keys.h"

#include "support/hash.h"
#include "support/paths.h"
#include "support/text.h"

#include <fmt/core.h>

namespace tessaline {

std::string path_text_lossy(const std::filesystem::path& path) {
    // Each maximal ill-formed subsequence becomes one U+FFFD; the keys of earlier runs were made
    // the same way.
    return to_valid_utf8(path.native());
}

std::string build_provider_key(CoreProvider provider, const std::filesystem::path& folder) {
    const auto canonical = canonical_path(folder);
    const auto text = path_text_lossy(canonical ? *canonical : folder);
    return fmt::format("{}:{}", core_provider_id(provider), sha256_hex(text));
}

std::optional<std::string_view> token_provider_key(CoreProvider provider) {
    // Leaving out a default case lets the compiler warn when a provider is added without a choice
    // here.
    switch (provider) {
    case CoreProvider::Codex:
        return kCodexTokenKey;
    case CoreProvider::Cursor:
        return kCursorTokenKey;
    case CoreProvider::Claude:
        break;
    }
    return std::nullopt;
}

std::shared_ptr<KeyLock> get_key_lock(KeyLocks& locks, std::string_view key) {
    return locks.handle(key);
}

} // namespace tessaline
