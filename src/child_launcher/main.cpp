// The child launcher's program: checks what it was started with and serves (launcher.cpp).

#include "support/launcher_protocol.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        return 127;
    }
    char* end = nullptr;
    const long served = std::strtol(argv[1], &end, 10);
    // Handed descriptors must land above the standard streams, so that a child's placement of
    // one stream never overwrites the source of another: without them we do not run.
    if (served <= 0 || *end != '\0' || ::getppid() != served || ::fcntl(0, F_GETFD) != 0 ||
        ::fcntl(1, F_GETFD) != 0 || ::fcntl(2, F_GETFD) != 0) {
        return 127;
    }
    tessaline::launcher_protocol::serve(static_cast<int>(served));
}
