// Compiled with the desktop layer's include folders only: the application's start-up sits above
// the Linux implementations and must stay out of reach.
#include "app/application.h"
