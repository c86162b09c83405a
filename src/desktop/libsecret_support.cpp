/*
 * Connects to the Secret Service and works out the state of its default collection, with blocking
 * calls that belong on a worker thread. The connection step turns away the main loop's thread; the
 * collection check has no such guard and relies on the caller having connected first. Failures
 * come back as null or `unknown`, without their cause.
 */
#include "desktop/libsecret_support.h"

namespace tessaline::platform::linux_desktop::libsecret {

bool on_main_loop_thread() {
    // Ownership lasts while a thread runs the context, so before the loop starts even the main
    // thread is not recognised here.
    return g_main_context_is_owner(g_main_context_default()) != FALSE;
}

GObjectPtr<SecretService> connect_service(GCancellable* cancellable) {
    if (on_main_loop_thread()) {
        return nullptr;
    }
    Error error;
    SecretService* service =
        secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, error.out());
    return GObjectPtr<SecretService>(service);
}

Attributes single_attribute(const char* name, const char* value) {
    // The table frees its keys and values with g_free, so both must be duplicates, never the
    // caller's own pointers.
    Attributes attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    g_hash_table_insert(attributes.get(), g_strdup(name), g_strdup(value));
    return attributes;
}

CollectionState default_collection_state(SecretService* service, bool offer_unlock,
                                         GCancellable* cancellable) {
    Error error;
    GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, error.out()));
    if (error.set()) {
        return CollectionState::unknown;
    }
    // Null without an error means no collection carries the default alias; hence the error is
    // tested first.
    if (!collection) {
        return CollectionState::absent;
    }
    if (!secret_collection_get_locked(collection.get())) {
        return CollectionState::unlocked;
    }
    if (!offer_unlock) {
        return CollectionState::locked;
    }
    // A one-node list on the stack: the collection stays owned by `collection`, and the list must
    // not be freed.
    GList objects{collection.get(), nullptr, nullptr};
    Error unlock_error;
    secret_service_unlock_sync(service, &objects, cancellable, nullptr, unlock_error.out());
    if (unlock_error.set()) {
        return CollectionState::unknown;
    }
    // The user can dismiss the prompt, so a call without an error does not prove an unlock; the
    // lock is read again.
    return secret_collection_get_locked(collection.get()) ? CollectionState::locked
                                                          : CollectionState::unlocked;
}

} // namespace tessaline::platform::linux_desktop::libsecret
