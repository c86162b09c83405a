// Compiled with the platform interfaces' include folders only: the Linux implementations sit
// above the shell and must stay out of reach.
#include "desktop/web_view_bridge.h"
