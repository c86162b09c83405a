// Compiled with the support layer's include folders only: must not find a provider header.
#include "providers/snapshot.h"
