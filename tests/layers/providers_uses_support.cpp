// Compiled with the provider layer's include folders: downward includes are found.
#include "platform/secret_store.h"
#include "providers/snapshot.h"
#include "support/json.h"
