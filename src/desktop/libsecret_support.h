#pragma once

// What our two readers of the Secret Service share: owners of libsecret's objects, the guard
// against waiting on the main loop's thread, and the state of the default collection.

#include <libsecret/secret.h>

#include <memory>

namespace tessaline::platform::linux_desktop::libsecret {

struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectRelease>;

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
    Error() = default;
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
    ~Error() { g_clear_error(&error_); }
    GError** out() { return &error_; }
    bool set() const { return error_ != nullptr; }

private:
    GError* error_ = nullptr;
};

// The thread that runs the main loop must never wait on the Secret Service: a save may wait on
// a password prompt for as long as the user leaves it open, and the windows would freeze
// meanwhile. A call from it is a programming error; it fails instead of blocking.
bool on_main_loop_thread();

// The Secret Service with a session open; none on the main loop's thread or when it cannot be
// reached.
GObjectPtr<SecretService> connect_service(GCancellable* cancellable = nullptr);

// An attribute table of one "name" = "value" pair.
Attributes single_attribute(const char* name, const char* value);

enum class CollectionState { unlocked, locked, absent, unknown };

// The state of the default collection, where new items go. With `offer_unlock`, a locked one is
// offered to the user for unlocking first (the desktop's prompt).
CollectionState default_collection_state(SecretService* service, bool offer_unlock,
                                         GCancellable* cancellable = nullptr);

} // namespace tessaline::platform::linux_desktop::libsecret
