// Compiled with the shell layer's include folders only: must not find the application's headers.
#include "app/application.h"
