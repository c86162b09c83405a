// Compiled with the provider layer's include folders only: must not find a shell header.
#include "platform/page_connection.h"
