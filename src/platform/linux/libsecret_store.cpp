/*
 * Keeps account secrets in the desktop's Secret Service through libsecret. Each operation refuses
 * names with an embedded NUL, connects to the service, works on the items that match the schema
 * and the account attribute, and turns the outcome into a SecretStatus. An empty search result is
 * ambiguous, so reading and removing look at the default collection's state before they answer
 * not_found. The calls block on D-Bus and possibly on a password prompt, so they belong on a
 * worker thread.
 */
#include "platform/linux/libsecret_store.h"

#include <libsecret/secret.h>

#include <utility>

namespace tessaline::platform::linux_desktop {

namespace {

constexpr char kAccountAttribute[] = "account";

// unique_ptr skips its deleter for a null pointer, so g_object_unref, which does not accept null,
// is not reached with one.
struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectRelease>;

// Drops the reference on each item as well as freeing the list, so an item must not be used after
// its list is gone.
struct ItemListRelease {
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ItemListRelease>;

struct HashTableRelease {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableRelease>;

// Owns a GError and frees it; nothing of it is ever shown or logged (a D-Bus error text may
// name the item).
class Error {
public:
    ~Error() { g_clear_error(&error_); }
    GError** out() { return &error_; }
    bool set() const { return error_ != nullptr; }

private:
    GError* error_ = nullptr;
};

// The thread that runs the main loop must never wait here: a save may wait on a password
// prompt for as long as the user leaves it open, and the windows would freeze meanwhile. A
// call from it is a programming error; it fails instead of blocking.
bool on_main_loop_thread() {
    // The thread counts as owner only while it holds the default context, as it does throughout
    // g_main_loop_run; before the loop runs, this check does not recognise it.
    return g_main_context_is_owner(g_main_context_default()) != FALSE;
}

GObjectPtr<SecretService> connect_service() {
    if (on_main_loop_thread()) {
        return nullptr;
    }
    Error error;
    // Opening the session now sets up the channel that secrets are transferred over. On failure
    // the result is null, and callers report it as unavailable.
    SecretService* service =
        secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error.out());
    return GObjectPtr<SecretService>(service);
}

Attributes account_attributes(const std::string& account) {
    // The table frees its keys and values with g_free, so both must be heap copies; in return the
    // account string need not outlive it.
    Attributes attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    g_hash_table_insert(attributes.get(), g_strdup(kAccountAttribute), g_strdup(account.c_str()));
    return attributes;
}

SecretSearchFlags search_flags(SecretPrompt prompt, bool all) {
    // Without the unlock flag, locked items are still found but come without their secret. Without
    // the all flag, the search returns at most one item.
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
    // A failed search and an empty one both give a null list; only the error tells them apart.
    if (error.set()) {
        g_list_free_full(items, g_object_unref);
        return std::nullopt;
    }
    // A null list inside the optional means that nothing matched, so callers test the optional
    // first and then the pointer.
    return ItemList(items);
}

enum class CollectionState { unlocked, locked, absent, unknown };

// The state of the default collection, where our items live. With a prompt, a locked one is
// offered to the user for unlocking first.
CollectionState default_collection_state(SecretService* service, SecretPrompt prompt) {
    Error error;
    GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, error.out()));
    if (error.set()) {
        return CollectionState::unknown;
    }
    // Null without an error means that no collection holds the default alias, which is a normal
    // state before the first save.
    if (!collection) {
        return CollectionState::absent;
    }
    if (!secret_collection_get_locked(collection.get())) {
        return CollectionState::unlocked;
    }
    if (prompt == SecretPrompt::never) {
        return CollectionState::locked;
    }
    // A one-element list on the stack that only borrows the collection, so it must not be passed
    // to g_list_free.
    GList objects{collection.get(), nullptr, nullptr};
    Error unlock_error;
    secret_service_unlock_sync(service, &objects, nullptr, nullptr, unlock_error.out());
    if (unlock_error.set()) {
        return CollectionState::unknown;
    }
    // The lock is read again instead of taking the call's success as proof: a prompt that the user
    // dismissed leaves the collection locked.
    return secret_collection_get_locked(collection.get()) ? CollectionState::locked
                                                          : CollectionState::unlocked;
}

// What a search that found nothing means.
SecretStatus status_of_miss(SecretService* service, SecretPrompt prompt) {
    // A locked collection may be hiding the item, so a miss is certain only when the collection is
    // unlocked or does not exist.
    switch (default_collection_state(service, prompt)) {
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
    // Must come before the secret is fetched: a locked item has none to give, and would otherwise
    // be reported as unavailable instead of locked.
    if (secret_item_get_locked(item)) {
        return {SecretStatus::locked, {}};
    }
    SecretValue* value = secret_item_get_secret(item);
    // The search already asked for secrets to be loaded; an item that still has none gets one
    // explicit load before the read gives up.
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
    const gchar* bytes = secret_value_get(value, &length);
    // Copies by length, so NUL bytes inside the secret survive, and copies before the unref below,
    // which may free the bytes.
    SecretRead result{SecretStatus::ok, std::string(bytes, length)};
    secret_value_unref(value);
    return result;
}

} // namespace

struct LibsecretStore::Schema {
    // Zero-filled, so the attribute slots after the one the constructor sets have null names,
    // which is how libsecret finds the end of the list.
    SecretSchema schema{};
};

LibsecretStore::LibsecretStore(std::string service)
    : service_(std::move(service)), schema_(std::make_unique<Schema>()) {
    // The schema borrows this string's buffer, so service_ must not change while the store lives.
    schema_->schema.name = service_.c_str();
    // With no flags set, the schema name takes part in matching, which keeps items of other
    // services with the same account out of the results.
    schema_->schema.flags = SECRET_SCHEMA_NONE;
    schema_->schema.attributes[0] = {kAccountAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
}

LibsecretStore::~LibsecretStore() = default;

SecretRead LibsecretStore::read(std::string_view account, SecretPrompt prompt) {
    const std::string name(account);
    // The C strings below end at the first NUL, so such a name would match the account named by
    // its first part. save() refuses these names, so none can be stored.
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
        // When prompting is not allowed nothing can have been unlocked, so a second search would
        // only repeat the first.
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
    // Cut at the NUL, this name would overwrite the item of another account.
    if (name.find('\0') != std::string::npos) {
        return SecretStatus::write_failed;
    }
    auto service = connect_service();
    if (!service) {
        return SecretStatus::unavailable;
    }
    const Attributes attributes = account_attributes(name);
    const std::string label = "Tessaline account token (" + name + ")";
    // The length is passed explicitly because a string_view need not end in a NUL.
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
        // Any unlocking has happened by now, so this second look does not prompt again.
        found = search(service.get(), &schema_->schema, name, SecretPrompt::never, true);
        if (!found) {
            return SecretStatus::unavailable;
        }
        if (*found == nullptr) {
            return SecretStatus::not_found;
        }
    }
    // Stops at the first item it cannot delete, and those before it stay deleted: with three
    // matches and the second locked, the first is gone and the answer is locked. Calling again
    // carries on with the rest.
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
    // The test hook wins over the real store, so a test run with it set does not touch the user's
    // keyring.
    if (auto stand_in = secret_store_from_test_hook()) {
        return stand_in;
    }
    return std::make_shared<LibsecretStore>(std::string(service));
}

} // namespace tessaline::platform::linux_desktop
