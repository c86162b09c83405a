// Compiled with the desktop layer's include folders only: the shell below it is in reach.
#include "shell/quick_panel.h"
