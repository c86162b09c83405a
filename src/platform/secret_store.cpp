#include "platform/secret_store.h"

#include "support/atomic_file.h"
#include "support/bounded_read.h"
#include "support/json.h"
#include "support/text.h"

#include <cstdlib>
#include <utility>

namespace tessaline::platform {

namespace {

// Whether a call may reach a store whose collection is `locked`. A call that allows a prompt
// stands for the desktop's unlock dialog: with `unlock_on_prompt` the user allowed access and
// the collection is unlocked from then on.
std::optional<SecretStatus> pass_lock(bool& locked, bool unlock_on_prompt, SecretPrompt prompt,
                                      int& prompts_shown) {
    if (!locked) {
        return std::nullopt;
    }
    if (prompt == SecretPrompt::never) {
        return SecretStatus::locked;
    }
    ++prompts_shown;
    if (!unlock_on_prompt) {
        return SecretStatus::locked;
    }
    locked = false;
    return std::nullopt;
}

// The stand-in file is written by tests, never large.
constexpr std::size_t kSecretFileMaxBytes = 4 * 1024 * 1024;

struct FileContent {
    bool locked = false;
    std::map<std::string, std::string, std::less<>> items;
};

std::optional<FileContent> load_secret_file(const std::filesystem::path& path) {
    auto bytes = read_file_limited(path, kSecretFileMaxBytes + 1);
    if (!bytes) {
        if (bytes.error() == std::errc::no_such_file_or_directory) {
            return FileContent{};
        }
        return std::nullopt;
    }
    if (bytes->size() > kSecretFileMaxBytes) {
        return std::nullopt;
    }
    auto document = parse_json(*bytes, {.refuse_duplicate_keys = true});
    if (!document || !document->is_object()) {
        return std::nullopt;
    }
    FileContent content;
    if (auto locked = document->find("locked"); locked != document->end()) {
        if (!locked->is_boolean()) {
            return std::nullopt;
        }
        content.locked = locked->get<bool>();
    }
    if (auto items = document->find("items"); items != document->end()) {
        if (!items->is_object()) {
            return std::nullopt;
        }
        for (const auto& [account, secret] : items->items()) {
            if (!secret.is_string()) {
                return std::nullopt;
            }
            content.items.emplace(account, secret.get<std::string>());
        }
    }
    return content;
}

bool store_secret_file(const std::filesystem::path& path, const FileContent& content) {
    nlohmann::json items = nlohmann::json::object();
    for (const auto& [account, secret] : content.items) {
        if (!is_valid_utf8(account) || !is_valid_utf8(secret)) {
            return false;
        }
        items[account] = secret;
    }
    const nlohmann::json document = {{"locked", content.locked}, {"items", std::move(items)}};
    return write_file_atomically(path, write_json_compact(document)).has_value();
}

} // namespace

// ---- MemorySecretStore ---------------------------------------------------------------------

std::optional<SecretStatus> MemorySecretStore::gate(SecretPrompt prompt) {
    if (failure_) {
        return failure_;
    }
    return pass_lock(locked_, unlock_on_prompt_, prompt, prompts_shown_);
}

SecretRead MemorySecretStore::read(std::string_view account, SecretPrompt prompt) {
    std::lock_guard guard(mutex_);
    if (auto refused = gate(prompt)) {
        return {*refused, {}};
    }
    auto it = items_.find(account);
    if (it == items_.end()) {
        return {SecretStatus::not_found, {}};
    }
    return {SecretStatus::ok, it->second};
}

SecretStatus MemorySecretStore::save(std::string_view account, std::string_view secret) {
    std::lock_guard guard(mutex_);
    if (auto refused = gate(SecretPrompt::allowed)) {
        return *refused;
    }
    items_.insert_or_assign(std::string(account), std::string(secret));
    return SecretStatus::ok;
}

SecretStatus MemorySecretStore::remove(std::string_view account) {
    std::lock_guard guard(mutex_);
    if (auto refused = gate(SecretPrompt::allowed)) {
        return *refused;
    }
    auto it = items_.find(account);
    if (it == items_.end()) {
        return SecretStatus::not_found;
    }
    items_.erase(it);
    return SecretStatus::ok;
}

void MemorySecretStore::set_locked(bool locked) {
    std::lock_guard guard(mutex_);
    locked_ = locked;
}

void MemorySecretStore::set_unlock_on_prompt(bool unlock) {
    std::lock_guard guard(mutex_);
    unlock_on_prompt_ = unlock;
}

void MemorySecretStore::set_failure(std::optional<SecretStatus> status) {
    std::lock_guard guard(mutex_);
    failure_ = status;
}

void MemorySecretStore::put(std::string_view account, std::string_view secret) {
    std::lock_guard guard(mutex_);
    items_.insert_or_assign(std::string(account), std::string(secret));
}

std::optional<std::string> MemorySecretStore::get(std::string_view account) const {
    std::lock_guard guard(mutex_);
    auto it = items_.find(account);
    if (it == items_.end()) {
        return std::nullopt;
    }
    return it->second;
}

int MemorySecretStore::prompts_shown() const {
    std::lock_guard guard(mutex_);
    return prompts_shown_;
}

// ---- FileSecretStore -----------------------------------------------------------------------

SecretRead FileSecretStore::read(std::string_view account, SecretPrompt prompt) {
    std::lock_guard guard(mutex_);
    auto content = load_secret_file(path_);
    if (!content) {
        return {SecretStatus::unavailable, {}};
    }
    int prompts_shown = 0;
    if (auto refused = pass_lock(content->locked, true, prompt, prompts_shown)) {
        return {*refused, {}};
    }
    if (prompts_shown > 0 && !store_secret_file(path_, *content)) {
        return {SecretStatus::unavailable, {}};
    }
    auto it = content->items.find(account);
    if (it == content->items.end()) {
        return {SecretStatus::not_found, {}};
    }
    return {SecretStatus::ok, it->second};
}

SecretStatus FileSecretStore::save(std::string_view account, std::string_view secret) {
    std::lock_guard guard(mutex_);
    auto content = load_secret_file(path_);
    if (!content) {
        return SecretStatus::unavailable;
    }
    content->locked = false;
    content->items.insert_or_assign(std::string(account), std::string(secret));
    return store_secret_file(path_, *content) ? SecretStatus::ok : SecretStatus::write_failed;
}

SecretStatus FileSecretStore::remove(std::string_view account) {
    std::lock_guard guard(mutex_);
    auto content = load_secret_file(path_);
    if (!content) {
        return SecretStatus::unavailable;
    }
    content->locked = false;
    auto it = content->items.find(account);
    if (it == content->items.end()) {
        return SecretStatus::not_found;
    }
    content->items.erase(it);
    return store_secret_file(path_, *content) ? SecretStatus::ok : SecretStatus::write_failed;
}

// ---- Test hook -----------------------------------------------------------------------------

std::shared_ptr<SecretStore> secret_store_from_test_hook() {
#ifdef TESSALINE_TEST_HOOKS
    const char* setting = std::getenv("TESSALINE_SECRET_STORE");
    if (setting == nullptr) {
        return nullptr;
    }
    const std::string_view value = setting;
    constexpr std::string_view file_prefix = "file:";
    if (value == "memory") {
        return std::make_shared<MemorySecretStore>();
    }
    if (value.starts_with(file_prefix) && value.size() > file_prefix.size()) {
        return std::make_shared<FileSecretStore>(
            std::filesystem::path(value.substr(file_prefix.size())));
    }
    auto refusing = std::make_shared<MemorySecretStore>();
    refusing->set_failure(SecretStatus::unavailable);
    return refusing;
#else
    return nullptr;
#endif
}

} // namespace tessaline::platform
