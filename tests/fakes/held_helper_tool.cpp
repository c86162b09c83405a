// A provider's tool that leaves a helper the kernel holds: it starts a helper, without our
// streams, that reads the file FAKE_HELD_FILE names (a file whose reads never answer holds it in
// uninterruptible sleep once it is killed), waits until the helper waits in that read,
// then runs usage_cli, beside this program, with our arguments, which does what its scenario says.
//
// Exit codes: 64 without FAKE_HELD_FILE, 71 when a step fails.

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Whether process `pid` waits in a read (a FUSE read waits interruptibly until a signal comes,
// and only then in state D, so the state alone does not tell).
bool waits_in_read(pid_t pid) {
    std::ifstream calls("/proc/" + std::to_string(pid) + "/syscall");
    std::string call;
    calls >> call;
    return call == std::to_string(SYS_read);
}

} // namespace

int main(int, char** argv) {
    const char* held = std::getenv("FAKE_HELD_FILE");
    if (held == nullptr) {
        return 64;
    }
    const pid_t helper = ::fork();
    if (helper < 0) {
        return 71;
    }
    if (helper == 0) {
        const int nothing = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2; ++fd) {
            (void)::dup2(nothing, fd);
        }
        const int fd = ::open(held, O_RDONLY | O_CLOEXEC);
        char byte = 0;
        (void)!::read(fd, &byte, 1);
        std::_Exit(0);
    }
    // A minute at most: far more than reaching the read takes on a loaded machine.
    for (int tries = 0; !waits_in_read(helper); ++tries) {
        if (tries == 60'000) {
            return 71;
        }
        const timespec pace{0, 1'000'000};
        ::nanosleep(&pace, nullptr);
    }
    char self[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return 71;
    }
    std::string tool(self, static_cast<std::size_t>(length));
    tool = tool.substr(0, tool.rfind('/') + 1) + "usage_cli";
    ::execv(tool.c_str(), argv);
    return 71;
}
