#include "app/application.h"

#include "support/process_setup.h"

#include <cstdio>

namespace tessaline::app {

int run(int /*argc*/, char** /*argv*/) {
    prepare_process();
    std::fputs("Tessaline: the desktop shell is not part of this build yet.\n", stderr);
    return 1;
}

} // namespace tessaline::app
