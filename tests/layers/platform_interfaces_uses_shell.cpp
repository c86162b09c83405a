// Compiled with the platform interfaces' include folders only: must not find a shell header.
#include "shell/dispatcher.h"
