// Compiled with the provider layer's include folders only: must not find a shell header.
#include "shell/usage_wake.h"
