// Compiled with the provider layer's include folders only: must not find a history header.
#include "history/service.h"
