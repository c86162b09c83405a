// Compiled with the history layer's include folders only: must not find a shell header.
#include "shell/usage_wake.h"
