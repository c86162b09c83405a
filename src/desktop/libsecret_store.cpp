/*
 * Reads, saves and removes account tokens as Secret Service items, found by schema and account
 * name. Each operation connects anew, refuses names it cannot pass on as C strings, and turns
 * libsecret's results into a SecretStatus. A search that finds nothing is not taken at its word:
 * the state of the default collection decides whether the token is missing, locked away or
 * impossible to ask for. Where prompting is allowed, that check may itself unlock the collection,
 * so reading and removing then search a second time, without a prompt.
 */
#include "desktop/libsecret_store.h"

#include "desktop/libsecret_support.h"

#include <utility>

namespace tessaline::platform::linux_desktop {

namespace {

constexpr char kAccountAttribute[] = "account";

using libsecret::Attributes;
using libsecret::CollectionState;
using libsecret::connect_service;
using libsecret::Error;
using libsecret::GObjectPtr;
using libsecret::ItemList;

Attributes account_attributes(const std::string& account) {
    return libsecret::single_attribute(kAccountAttribute, account.c_str());
}

// Without `all`, libsecret returns at most one match, which is enough for a read; a removal needs
// every one. Unlocking is requested only when a prompt is allowed, since it can put a dialog
// before the user.
SecretSearchFlags search_flags(SecretPrompt prompt, bool all) {
    unsigned flags = SECRET_SEARCH_LOAD_SECRETS;
    if (prompt == SecretPrompt::allowed) {
        flags |= SECRET_SEARCH_UNLOCK;
    }
    if (all) {
        flags |= SECRET_SEARCH_ALL;
    }
    return static_cast<SecretSearchFlags>(flags);
}

// The matching items; none when the service could not be asked.
std::optional<ItemList> search(SecretService* service, const SecretSchema* schema,
                               const std::string& account, SecretPrompt prompt, bool all) {
    const Attributes attributes = account_attributes(account);
    Error error;
    GList* items = secret_service_search_sync(service, schema, attributes.get(),
                                              search_flags(prompt, all), nullptr, error.out());
    if (error.set()) {
        g_list_free_full(items, g_object_unref);
        return std::nullopt;
    }
    // An empty result is a null list inside a filled optional; callers must keep it apart from
    // nullopt, which means the search itself failed.
    return ItemList(items);
}

// What a search that found nothing means.
SecretStatus status_of_miss(SecretService* service, SecretPrompt prompt) {
    switch (libsecret::default_collection_state(service, prompt == SecretPrompt::allowed)) {
    case CollectionState::unlocked:
    case CollectionState::absent:
        return SecretStatus::not_found;
    case CollectionState::locked:
        return SecretStatus::locked;
    case CollectionState::unknown:
        break;
    }
    return SecretStatus::unavailable;
}

SecretRead read_item_secret(SecretItem* item) {
    // A locked item is reported before its secret is touched, so the caller can tell "needs
    // unlocking" from a failed load.
    if (secret_item_get_locked(item)) {
        return {SecretStatus::locked, {}};
    }
    SecretValue* value = secret_item_get_secret(item);
    // The search asked for secrets to be loaded, but an item may still come without one; it is
    // loaded once more before giving up.
    if (value == nullptr) {
        Error error;
        if (!secret_item_load_secret_sync(item, nullptr, error.out())) {
            return {SecretStatus::unavailable, {}};
        }
        value = secret_item_get_secret(item);
        if (value == nullptr) {
            return {SecretStatus::unavailable, {}};
        }
    }
    gsize length = 0;
    // The length comes with the bytes, so a secret holding a zero byte is copied whole. The copy
    // must be made before the value is released, which may free the bytes.
    const gchar* bytes = secret_value_get(value, &length);
    SecretRead result{SecretStatus::ok, std::string(bytes, length)};
    secret_value_unref(value);
    return result;
}

} // namespace

struct LibsecretStore::Schema {
    // The braces zero the whole struct, so the attribute list ends after the one entry the
    // constructor fills in.
    SecretSchema schema{};
};

LibsecretStore::LibsecretStore(std::string service)
    : service_(std::move(service)), schema_(std::make_unique<Schema>()) {
    // The schema borrows this pointer: `service_` must not change or move while the store lives,
    // which the deleted copy operations help to ensure.
    schema_->schema.name = service_.c_str();
    schema_->schema.flags = SECRET_SCHEMA_NONE;
    schema_->schema.attributes[0] = {kAccountAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
}

// Defined here, where Schema is complete, because the unique_ptr has to delete it.
LibsecretStore::~LibsecretStore() = default;

SecretRead LibsecretStore::read(std::string_view account, SecretPrompt prompt) {
    const std::string name(account);
    // libsecret takes the name as a C string, so "ann\0x" would silently act on the account "ann".
    // Saving refuses such names too, so none can be found.
    if (name.find('\0') != std::string::npos) {
        return {SecretStatus::not_found, {}};
    }
    auto service = connect_service();
    if (!service) {
        return {SecretStatus::unavailable, {}};
    }
    auto found = search(service.get(), &schema_->schema, name, prompt, false);
    if (!found) {
        return {SecretStatus::unavailable, {}};
    }
    if (*found == nullptr) {
        const SecretStatus miss = status_of_miss(service.get(), prompt);
        // Looking again makes sense only if a prompt could have changed something; without one,
        // the first miss is final.
        if (miss != SecretStatus::not_found || prompt == SecretPrompt::never) {
            return {miss, {}};
        }
        // The prompt may just have unlocked the collection: look once more.
        found = search(service.get(), &schema_->schema, name, SecretPrompt::never, false);
        if (!found) {
            return {SecretStatus::unavailable, {}};
        }
        if (*found == nullptr) {
            return {SecretStatus::not_found, {}};
        }
    }
    return read_item_secret(static_cast<SecretItem*>(found->get()->data));
}

SecretStatus LibsecretStore::save(std::string_view account, std::string_view secret) {
    const std::string name(account);
    if (name.find('\0') != std::string::npos) {
        return SecretStatus::write_failed;
    }
    auto service = connect_service();
    if (!service) {
        return SecretStatus::unavailable;
    }
    const Attributes attributes = account_attributes(name);
    const std::string label = "Tessaline account token (" + name + ")";
    // The explicit length keeps zero bytes in the secret and spares the string_view from needing a
    // terminator.
    SecretValue* value =
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    Error error;
    // Replaces the item with the same schema and account, so a save never leaves two.
    const gboolean stored = secret_service_store_sync(service.get(), &schema_->schema,
                                                      attributes.get(), SECRET_COLLECTION_DEFAULT,
                                                      label.c_str(), value, nullptr, error.out());
    secret_value_unref(value);
    return stored && !error.set() ? SecretStatus::ok : SecretStatus::write_failed;
}

SecretStatus LibsecretStore::remove(std::string_view account) {
    const std::string name(account);
    if (name.find('\0') != std::string::npos) {
        return SecretStatus::not_found;
    }
    auto service = connect_service();
    if (!service) {
        return SecretStatus::unavailable;
    }
    // Every match goes, unlocking as needed: a removal that skipped a locked item would report
    // a token gone that is still saved.
    auto found = search(service.get(), &schema_->schema, name, SecretPrompt::allowed, true);
    if (!found) {
        return SecretStatus::unavailable;
    }
    if (*found == nullptr) {
        const SecretStatus miss = status_of_miss(service.get(), SecretPrompt::allowed);
        if (miss != SecretStatus::not_found) {
            return miss;
        }
        // The state check may have unlocked the collection and brought hidden items into view;
        // this search needs no further prompt.
        found = search(service.get(), &schema_->schema, name, SecretPrompt::never, true);
        if (!found) {
            return SecretStatus::unavailable;
        }
        if (*found == nullptr) {
            return SecretStatus::not_found;
        }
    }
    // Removal stops at the first item that is locked or cannot be deleted, and those before it
    // stay deleted. With three matches and the second locked, the first is gone, two remain and
    // the answer is `locked`; a later call deals with the rest.
    for (GList* node = found->get(); node != nullptr; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        if (secret_item_get_locked(item)) {
            return SecretStatus::locked;
        }
        Error error;
        if (!secret_item_delete_sync(item, nullptr, error.out())) {
            return SecretStatus::write_failed;
        }
    }
    return SecretStatus::ok;
}

std::shared_ptr<SecretStore> make_secret_store(std::string_view service) {
    if (auto stand_in = secret_store_from_test_hook()) {
        return stand_in;
    }
    // Creating the store contacts nothing; an unreachable service shows only as `unavailable` from
    // the calls made on it.
    return std::make_shared<LibsecretStore>(std::string(service));
}

} // namespace tessaline::platform::linux_desktop
