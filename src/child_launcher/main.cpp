// The child launcher: starts Tessaline's children from a process that holds nothing but what each
// start hands it (see support/launcher_protocol.h). Tessaline may hold a file of a file system
// that stopped answering; a child started from Tessaline itself would close its copy of that file
// in its exec and wait there for ever, and with it everyone who reads its /proc entry. A child
// started here holds only its own streams, so its exec closes nothing that can wait.
//
// Single-threaded, libc only. It waits for nothing but the next request: each child is started
// with clone(CLONE_PARENT), so it is Tessaline's child, which Tessaline waits for and reaps; what
// the child waits on as it starts (a working folder or program file on a file system that stopped
// answering) holds only the child. It ends when Tessaline's end of the connection closes.

#include "support/launcher_protocol.h"
#include "support/supervisor_protocol.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

namespace lp = tessaline::launcher_protocol;
namespace sp = tessaline::supervisor_protocol;

pid_t served = 0;

// The request being handled, and what it handed us.
alignas(lp::RequestHeader) char request[lp::kMaxRequest];
int handed[lp::kMaxFds];
std::size_t handed_count = 0;

// A copy of this process whose parent is our parent (Tessaline): 0 in the copy, as fork.
pid_t clone_as_sibling() {
    return static_cast<pid_t>(::syscall(SYS_clone, CLONE_PARENT | SIGCHLD, 0, 0, 0, 0));
}

void reply(lp::Reply answer, int fd = -1) {
    iovec part{&answer, sizeof answer};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    }
    while (::sendmsg(lp::kSocketFd, &message, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

// In a started child: reports the errno of the step that failed and ends.
[[noreturn]] void report_and_exit(int report) {
    const int error = errno;
    (void)!::write(report, &error, sizeof error);
    ::_exit(127);
}

// A request's strings, read from `at` on; null when the request ends too early.
const char* next_string(std::size_t& at, std::size_t size) {
    if (at >= size) {
        return nullptr;
    }
    const char* text = request + at;
    const void* end = std::memchr(text, '\0', size - at);
    if (end == nullptr) {
        return nullptr;
    }
    at = static_cast<std::size_t>(static_cast<const char*>(end) - request) + 1;
    return text;
}

struct Start {
    std::uint32_t flags = 0;
    const char* program = nullptr;
    char** argv = nullptr; // the supervisor's: its name, the served pid, the program, its args
    char** envp = nullptr;
    const char* cwd = nullptr;
    int report = -1;
    int streams[3] = {-1, -1, -1}; // -1: /dev/null
};

char served_text[24];

// Reads a start request; false when it is malformed. Its lists come from malloc and go with the
// child (the launcher frees them).
bool read_start(const lp::RequestHeader& header, std::size_t size, Start& start) {
    if (handed_count == 0 || header.argc > size || header.envc > size) {
        return false;
    }
    start.flags = header.flags;
    start.report = handed[0];
    for (int i = 0; i < 3; ++i) {
        const std::int32_t index = header.streams[i];
        if (index == lp::kNullStream) {
            continue;
        }
        if (index < 1 || static_cast<std::size_t>(index) >= handed_count) {
            return false;
        }
        start.streams[i] = handed[index];
    }
    std::size_t at = sizeof header;
    start.program = next_string(at, size);
    start.argv = static_cast<char**>(std::calloc(header.argc + 4, sizeof(char*)));
    start.envp = static_cast<char**>(std::calloc(header.envc + 1, sizeof(char*)));
    if (start.program == nullptr || start.argv == nullptr || start.envp == nullptr) {
        return false;
    }
    start.argv[0] = const_cast<char*>("tessaline-child-supervisor");
    start.argv[sp::kServedArg] = served_text;
    start.argv[sp::kToolArg] = const_cast<char*>(start.program);
    for (std::uint32_t i = 0; i < header.argc; ++i) {
        const char* arg = next_string(at, size);
        if (arg == nullptr) {
            return false;
        }
        start.argv[sp::kToolArg + 1 + i] = const_cast<char*>(arg);
    }
    for (std::uint32_t i = 0; i < header.envc; ++i) {
        const char* entry = next_string(at, size);
        if (entry == nullptr) {
            return false;
        }
        start.envp[i] = const_cast<char*>(entry);
    }
    if (header.has_cwd != 0) {
        start.cwd = next_string(at, size);
        if (start.cwd == nullptr) {
            return false;
        }
    }
    return true;
}

void set_default_signals() {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        (void)::sigaction(signal, &default_action, nullptr);
    }
}

[[noreturn]] void exec_program(const Start& start, int report) {
    sigset_t none;
    sigemptyset(&none);
    (void)::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(start.program, start.argv + sp::kToolArg, start.envp);
    report_and_exit(report);
}

// In the started child: its death signal, group or session, streams and folder, then the
// supervisor or the program. Everything we hold is close-on-exec: the exec closes it.
[[noreturn]] void run_child(const Start& start) {
    const bool supervised = (start.flags & lp::kSupervised) != 0;
    // Our parent is Tessaline's thread that started the launcher: the request is void when the
    // program ended before it was made.
    if ((start.flags & lp::kDieWithParent) != 0 &&
        (::prctl(PR_SET_PDEATHSIG, supervised ? sp::kEndSignal : SIGKILL) != 0 ||
         ::getppid() != served)) {
        ::_exit(127);
    }
    if ((start.flags & lp::kTerminal) != 0) {
        const int terminal = start.streams[0];
        if (::setsid() < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0) {
            report_and_exit(start.report);
        }
    } else if ((start.flags & lp::kNewProcessGroup) != 0 && ::setpgid(0, 0) != 0) {
        report_and_exit(start.report);
    }
    // Our standard streams are /dev/null and every handed descriptor lies above them, so no
    // placement lands on a source still to be placed. dup3 clears close-on-exec on the copy.
    for (int target = 0; target <= 2; ++target) {
        const int from_terminal = (start.flags & lp::kTerminal) != 0 ? start.streams[0] : -1;
        const int source = from_terminal >= 0 ? from_terminal : start.streams[target];
        if (source >= 0 && ::dup3(source, target, 0) < 0) {
            report_and_exit(start.report);
        }
    }
    if (start.cwd != nullptr && ::chdir(start.cwd) != 0) {
        report_and_exit(start.report);
    }
    set_default_signals();
    if (!supervised) {
        exec_program(start, start.report);
    }
    // The supervisor takes every signal itself: they stay blocked until it waits for them.
    sigset_t all;
    sigfillset(&all);
    (void)::sigprocmask(SIG_SETMASK, &all, nullptr);
    // The report goes to the supervisor without close-on-exec; the tool's start ends it.
    if (::dup3(start.report, sp::kReportFd, 0) < 0) {
        report_and_exit(start.report);
    }
    ::syscall(SYS_execveat, lp::kSupervisorImageFd, "", start.argv, start.envp, AT_EMPTY_PATH);
    // The system will not run the supervisor: the program runs alone and dies with us.
    const int refused[2] = {lp::kSupervisorRefused, errno};
    if (::write(sp::kReportFd, refused, sizeof refused) != static_cast<ssize_t>(sizeof refused) ||
        ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
        report_and_exit(sp::kReportFd);
    }
    if (::getppid() != served) {
        ::_exit(127);
    }
    (void)::fcntl(sp::kReportFd, F_SETFD, FD_CLOEXEC);
    exec_program(start, sp::kReportFd);
}

void handle_start(const lp::RequestHeader& header, std::size_t size) {
    Start start;
    if (!read_start(header, size, start)) {
        std::free(start.argv);
        std::free(start.envp);
        reply({EINVAL, -1});
        return;
    }
    const pid_t child = clone_as_sibling();
    if (child == 0) {
        run_child(start);
    }
    const int error = child < 0 ? errno : 0;
    std::free(start.argv);
    std::free(start.envp);
    reply({error, child});
}

// Another launcher, a copy of this one on a connection of its own, ready for when this one stops
// answering: Tessaline then needs to start none itself (its exec could wait on a file Tessaline
// holds).
void handle_spare() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        reply({errno, -1});
        return;
    }
    const pid_t spare = clone_as_sibling();
    if (spare == 0) {
        if (::dup3(ends[1], lp::kSocketFd, O_CLOEXEC) < 0) {
            ::_exit(127);
        }
        ::close(ends[0]);
        ::close(ends[1]);
        return; // serves its own connection from now on
    }
    const int error = spare < 0 ? errno : 0;
    ::close(ends[1]);
    reply({error, spare}, spare > 0 ? ends[0] : -1);
    ::close(ends[0]);
}

// Waits for the next request; false once Tessaline's end has closed.
bool receive(std::size_t& size) {
    for (;;) {
        iovec part{request, sizeof request};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof handed)];
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(lp::kSocketFd, &message, MSG_CMSG_CLOEXEC);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        handed_count = 0;
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
             header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) {
                continue;
            }
            const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < count && handed_count < lp::kMaxFds; ++i) {
                std::memcpy(&handed[handed_count++], CMSG_DATA(header) + i * sizeof(int),
                            sizeof(int));
            }
        }
        size = static_cast<std::size_t>(got);
        if ((message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 ||
            size < sizeof(lp::RequestHeader)) {
            size = 0; // refused below
        }
        return true;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return 127;
    }
    char* end = nullptr;
    served = static_cast<pid_t>(std::strtol(argv[1], &end, 10));
    // Handed descriptors must land above the standard streams, so that a child's placement of
    // one stream never overwrites the source of another: without them we do not run.
    if (served <= 0 || *end != '\0' || ::getppid() != served || ::fcntl(0, F_GETFD) != 0 ||
        ::fcntl(1, F_GETFD) != 0 || ::fcntl(2, F_GETFD) != 0) {
        return 127;
    }
    // What we were given stays ours: no child gets it.
    (void)::fcntl(lp::kSocketFd, F_SETFD, FD_CLOEXEC);
    (void)::fcntl(lp::kSupervisorImageFd, F_SETFD, FD_CLOEXEC);
    std::snprintf(served_text, sizeof served_text, "%d", static_cast<int>(served));
    (void)::prctl(PR_SET_NAME, lp::kProcessName);
    set_default_signals();
    sigset_t none;
    sigemptyset(&none);
    (void)::sigprocmask(SIG_SETMASK, &none, nullptr);

    std::size_t size = 0;
    while (receive(size)) {
        lp::RequestHeader header{};
        if (size >= sizeof header) {
            std::memcpy(&header, request, sizeof header);
        }
        if (size == 0) {
            reply({EMSGSIZE, -1});
        } else if (header.kind == static_cast<std::uint32_t>(lp::RequestKind::start)) {
            handle_start(header, size);
        } else if (header.kind == static_cast<std::uint32_t>(lp::RequestKind::spare)) {
            handle_spare();
        } else {
            reply({EINVAL, -1});
        }
        for (std::size_t i = 0; i < handed_count; ++i) {
            ::close(handed[i]);
        }
        handed_count = 0;
    }
    return 0;
}
