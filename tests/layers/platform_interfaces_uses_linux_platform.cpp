// Compiled with the platform interfaces' include folders only: the Linux implementations sit
// above the shell and must stay out of reach.
#include "platform/linux/web_view_bridge.h"
