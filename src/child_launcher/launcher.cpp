// The child launcher: starts Tessaline's children from a process that holds nothing but what each
// start hands it (see support/launcher_protocol.h). Tessaline may hold a file of a file system
// that stopped answering; a child started from Tessaline itself would close its copy of that file
// in its exec and wait there for ever, and with it everyone who reads its /proc entry. A child
// started here holds only its own streams, so its exec closes nothing that can wait.
//
// Single-threaded, libc only. It waits for nothing but the next request: each child is started
// with clone(CLONE_PARENT), so it is Tessaline's child, which Tessaline waits for and reaps; what
// the child waits on as it starts (a working folder or program file on a file system that stopped
// answering) holds only the child. The child runs in our memory until its exec
// (support/shared_memory_start.h), on a stack and a copy of its request that stay ours until that
// exec. It ends when Tessaline's end of the connection closes.
//
// Built into its own program (main.cpp) and into Tessaline, whose copy runs it where the system
// will not run that program from memory (see launcher_protocol.h).

#include "support/launcher_protocol.h"
#include "support/shared_memory_start.h"
#include "support/supervisor_protocol.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

namespace lp = tessaline::launcher_protocol;
namespace sp = tessaline::supervisor_protocol;
namespace sms = tessaline::shared_memory_start;

pid_t served = 0;

// The request being handled, and what it handed us.
alignas(lp::RequestHeader) char request[lp::kMaxRequest];
int handed[lp::kMaxFds];
std::size_t handed_count = 0;

// Where the kernel writes each child's pid as the child comes to be: the page Tessaline shares
// (see kStartedPidFd), or one of our own where it gave none.
pid_t own_started_pid = 0;
pid_t* started_pid = &own_started_pid;

// A copy of this process whose parent is our parent (Tessaline), its pid written to `tid` when
// given: 0 in the copy, as fork.
pid_t clone_as_sibling(pid_t* tid = nullptr) {
    const long flags = CLONE_PARENT | SIGCHLD | (tid != nullptr ? CLONE_PARENT_SETTID : 0);
    return static_cast<pid_t>(::syscall(SYS_clone, flags, 0, tid, 0, 0));
}

// Sends the reply to a request of `kind` (`error` and `pid` of `answer`), with `fd` when given.
void reply(std::uint32_t kind, lp::Reply answer, int fd = -1) {
    answer.kind = kind;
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

// A request's strings, read from `at` on in the request copy at `base`; null when the request
// ends too early.
const char* next_string(const char* base, std::size_t& at, std::size_t size) {
    if (at >= size) {
        return nullptr;
    }
    const char* text = base + at;
    const void* end = std::memchr(text, '\0', size - at);
    if (end == nullptr) {
        return nullptr;
    }
    at = static_cast<std::size_t>(static_cast<const char*>(end) - base) + 1;
    return text;
}

struct Start {
    std::uint32_t flags = 0;
    const char* program = nullptr;
    const char* name = nullptr; // the program's, for `ps` until its exec
    char** argv = nullptr;      // the supervisor's: its name, the served pid, the program, its args
    char** envp = nullptr;
    const char* cwd = nullptr;
    int report = -1;
    int streams[3] = {-1, -1, -1}; // -1: /dev/null
};

char served_text[24];

// `served` in decimal, for the supervisor's argv, without stdio: see serve.
void format_served() {
    char digits[24];
    std::size_t count = 0;
    for (auto left = static_cast<unsigned long>(served); count == 0 || left != 0; left /= 10) {
        digits[count++] = static_cast<char>('0' + left % 10);
    }
    for (std::size_t i = 0; i < count; ++i) {
        served_text[i] = digits[count - 1 - i];
    }
    served_text[count] = '\0';
}

// The memory of one start, apart from `request` (which the next request overwrites): a guard
// page, the child's stack, its Start, the argument and environment lists, and a copy of the
// request they point into. Untouched by us while the child may run in our memory; used again for
// a later start once its exec has come (fresh pages would each fault on first touch).
struct Region {
    char* base = nullptr;
    std::size_t length = 0;
    Start* start = nullptr;
};

constexpr std::size_t kStackSize = 64 * 1024;

std::size_t page_size() {
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

char* stack_top(const Region& region) {
    return region.base + page_size() + kStackSize;
}

void release(Region& region) {
    if (region.base != nullptr) {
        ::munmap(region.base, region.length);
    }
    region = {};
}

// Makes `region` hold at least `needed` bytes past the stack: 0, or ENOMEM.
int reserve(Region& region, std::size_t needed) {
    const std::size_t page = page_size();
    const std::size_t length = (page + kStackSize + needed + page - 1) / page * page;
    if (region.length >= length) {
        return 0;
    }
    release(region);
    void* mapped =
        ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return ENOMEM;
    }
    region.base = static_cast<char*>(mapped);
    region.length = length;
    (void)::mprotect(region.base, page, PROT_NONE); // a stack that overflows faults here
    return 0;
}

// Reads a start request into `region`: 0, or the errno of why not.
int read_start(const lp::RequestHeader& header, std::size_t size, Region& region) {
    if (handed_count == 0 || header.argc > size || header.envc > size) {
        return EINVAL;
    }
    const std::size_t lists = (header.argc + 4 + header.envc + 1) * sizeof(char*);
    if (const int error = reserve(region, sizeof(Start) + lists + size); error != 0) {
        return error;
    }
    region.start = new (stack_top(region)) Start;
    Start& start = *region.start;
    start.argv = reinterpret_cast<char**>(stack_top(region) + sizeof(Start));
    start.envp = start.argv + header.argc + 4;
    char* copy = stack_top(region) + sizeof(Start) + lists;
    std::memcpy(copy, request, size);
    start.flags = header.flags;
    start.report = handed[0];
    for (int i = 0; i < 3; ++i) {
        const std::int32_t index = header.streams[i];
        if (index == lp::kNullStream) {
            continue;
        }
        if (index < 1 || static_cast<std::size_t>(index) >= handed_count) {
            return EINVAL;
        }
        start.streams[i] = handed[index];
    }
    std::size_t at = sizeof header;
    start.program = next_string(copy, at, size);
    if (start.program == nullptr) {
        return EINVAL;
    }
    start.name = sms::program_name(start.program);
    start.argv[0] = const_cast<char*>("tessaline-child-supervisor");
    start.argv[sp::kServedArg] = served_text;
    start.argv[sp::kToolArg] = const_cast<char*>(start.program);
    for (std::uint32_t i = 0; i < header.argc; ++i) {
        const char* arg = next_string(copy, at, size);
        if (arg == nullptr) {
            return EINVAL;
        }
        start.argv[sp::kToolArg + 1 + i] = const_cast<char*>(arg);
    }
    start.argv[sp::kToolArg + 1 + header.argc] = nullptr;
    for (std::uint32_t i = 0; i < header.envc; ++i) {
        const char* entry = next_string(copy, at, size);
        if (entry == nullptr) {
            return EINVAL;
        }
        start.envp[i] = const_cast<char*>(entry);
    }
    start.envp[header.envc] = nullptr;
    if (header.has_cwd != 0) {
        start.cwd = next_string(copy, at, size);
        if (start.cwd == nullptr) {
            return EINVAL;
        }
    }
    return 0;
}

[[noreturn]] void exec_program(const Start& start, int report) {
    sms::set_blocked(0);
    const long error = sms::call(SYS_execve, start.program, start.argv + sp::kToolArg, start.envp);
    sms::report_and_exit(report, error);
}

// In the started child, in our memory until its exec: its death signal, group or session,
// streams and folder, then the supervisor or the program. It calls the kernel directly (see
// shared_memory_start.h). Everything we hold is close-on-exec: the exec closes it.
[[noreturn]] void run_child(const Start& start) {
    using sms::call;
    sms::name_this_process(start.name); // not the launcher's name while its folder holds it
    const bool supervised = (start.flags & lp::kSupervised) != 0;
    // Our parent is Tessaline's thread that started the launcher: the request is void when the
    // program ended before it was made.
    if ((start.flags & lp::kDieWithParent) != 0 &&
        (call(SYS_prctl, PR_SET_PDEATHSIG, supervised ? sp::kEndSignal : SIGKILL) != 0 ||
         call(SYS_getppid) != served)) {
        sms::exit_now(127);
    }
    long result = 0;
    if ((start.flags & lp::kTerminal) != 0) {
        const int terminal = start.streams[0];
        if ((result = call(SYS_setsid)) < 0 ||
            (result = call(SYS_ioctl, terminal, TIOCSCTTY, 0)) != 0) {
            sms::report_and_exit(start.report, result);
        }
    } else if ((start.flags & lp::kNewProcessGroup) != 0 &&
               (result = call(SYS_setpgid, 0, 0)) != 0) {
        sms::report_and_exit(start.report, result);
    }
    // Our standard streams are /dev/null and every handed descriptor lies above them, so no
    // placement lands on a source still to be placed. dup3 clears close-on-exec on the copy.
    for (int target = 0; target <= 2; ++target) {
        const int from_terminal = (start.flags & lp::kTerminal) != 0 ? start.streams[0] : -1;
        const int source = from_terminal >= 0 ? from_terminal : start.streams[target];
        if (source >= 0 && (result = call(SYS_dup3, source, target, 0)) < 0) {
            sms::report_and_exit(start.report, result);
        }
    }
    if (start.cwd != nullptr && (result = call(SYS_chdir, start.cwd)) != 0) {
        sms::report_and_exit(start.report, result);
    }
    // Every signal's action is the default already: ours are (see main), and the child has a
    // copy of them.
    if (!supervised) {
        exec_program(start, start.report);
    }
    // The supervisor takes every signal itself: they stay blocked until it waits for them.
    sms::set_blocked(sms::kEverySignal);
    // The report goes to the supervisor without close-on-exec; the tool's start ends it.
    if ((result = call(SYS_dup3, start.report, sp::kReportFd, 0)) < 0) {
        sms::report_and_exit(start.report, result);
    }
    const long refusal =
        call(SYS_execveat, lp::kSupervisorImageFd, "", start.argv, start.envp, AT_EMPTY_PATH);
    // The system will not run the supervisor: the program runs alone and dies with us.
    const int refused[2] = {lp::kSupervisorRefused, static_cast<int>(-refusal)};
    if (call(SYS_write, sp::kReportFd, refused, sizeof refused) !=
        static_cast<long>(sizeof refused)) {
        sms::exit_now(127);
    }
    if ((result = call(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL)) != 0) {
        sms::report_and_exit(sp::kReportFd, result);
    }
    if (call(SYS_getppid) != served) {
        sms::exit_now(127);
    }
    (void)call(SYS_fcntl, sp::kReportFd, F_SETFD, FD_CLOEXEC);
    exec_program(start, sp::kReportFd);
}

int run_child_from(void* start) {
    // The scheduler may run a new child before its parent: we would answer only once the child's
    // exec gives way. The child lets us answer first.
    (void)sms::call(SYS_sched_yield);
    run_child(*static_cast<const Start*>(start));
}

// The regions of children started in our memory, each with the read end of a pipe whose write
// end only that child holds (close-on-exec): its end, at the child's exec or exit, frees the slot
// (and its region for the next start).
struct Slot {
    int exec_seen = -1; // -1: free
    Region region;
};
constexpr std::size_t kSlots = lp::kStartsInMemory;
Slot slots[kSlots];

Slot* free_slot() {
    for (Slot& slot : slots) {
        if (slot.exec_seen < 0) {
            return &slot;
        }
    }
    return nullptr;
}

// Starts the child of the slot's region in our memory, the region staying the child's until its
// exec: its pid, or -errno.
pid_t start_in_slot(Slot& slot) {
    int exec_seen[2] = {-1, -1};
    if (::pipe2(exec_seen, O_CLOEXEC) != 0) {
        return -errno;
    }
    const pid_t child = sms::start(run_child_from, slot.region.start, stack_top(slot.region),
                                   CLONE_PARENT | CLONE_PARENT_SETTID, started_pid);
    const int error = errno;
    ::close(exec_seen[1]);
    if (child < 0) {
        ::close(exec_seen[0]);
        return -error;
    }
    slot.exec_seen = exec_seen[0];
    return child;
}

// Starts the child of `region` as a copy of this process (fork's way): its pid, or -errno.
pid_t start_as_copy(const Region& region) {
    const pid_t child = clone_as_sibling(started_pid);
    if (child == 0) {
        run_child(*region.start);
    }
    return child < 0 ? -errno : child;
}

void handle_start(const lp::RequestHeader& header, std::size_t size) {
    // In our memory where we can; a copy of us where we cannot, or while every slot is held
    // by a child whose exec has not come (a program on a file system that stopped answering).
    Slot* slot = sms::kSharedMemoryStart ? free_slot() : nullptr;
    Region copied;
    Region& region = slot != nullptr ? slot->region : copied;
    int error = read_start(header, size, region);
    pid_t child = -1;
    if (error == 0) {
        child = slot != nullptr ? start_in_slot(*slot) : start_as_copy(region);
        error = child < 0 ? static_cast<int>(-child) : 0;
    }
    release(copied);
#ifdef TESSALINE_TEST_HOOKS
    if (error == 0 && (header.flags & lp::kTestEndBeforeReply) != 0) {
        ::_exit(1);
    }
#endif
    reply(header.kind, error != 0 ? lp::Reply{0, error, -1} : lp::Reply{0, 0, child});
}

// Another launcher, a copy of this one on a connection of its own, ready for when this one stops
// answering: Tessaline then needs to start none itself (its exec could wait on a file Tessaline
// holds).
constexpr auto kSpareKind = static_cast<std::uint32_t>(lp::RequestKind::spare);

void handle_spare() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        reply(kSpareKind, {0, errno, -1});
        return;
    }
    const pid_t spare = clone_as_sibling();
    if (spare == 0) {
        if (::dup3(ends[1], lp::kSocketFd, O_CLOEXEC) < 0) {
            ::_exit(127);
        }
        ::close(ends[0]);
        ::close(ends[1]);
        // The children of the launcher we copy run in its memory, not in this copy of it.
        for (Slot& slot : slots) {
            if (slot.exec_seen >= 0) {
                ::close(slot.exec_seen);
                slot.exec_seen = -1;
            }
        }
        return; // serves its own connection from now on
    }
    const int error = spare < 0 ? errno : 0;
    ::close(ends[1]);
    reply(kSpareKind, {0, error, spare}, spare > 0 ? ends[0] : -1);
    ::close(ends[0]);
}

// Waits until a request has come, freeing the regions of the children whose exec came meanwhile.
void await_request() {
    for (;;) {
        // The connection first, then each slot in use beside its pipe.
        pollfd polled[kSlots + 1];
        Slot* polled_slots[kSlots + 1] = {};
        std::size_t count = 0;
        polled[count++] = {lp::kSocketFd, POLLIN, 0};
        for (Slot& slot : slots) {
            if (slot.exec_seen >= 0) {
                polled_slots[count] = &slot;
                polled[count++] = {slot.exec_seen, POLLIN, 0};
            }
        }
        if (::poll(polled, count, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return; // the receive below waits, and tells
        }
        // A slot whose child's exec (or end) has come is free again.
        for (std::size_t i = 1; i < count; ++i) {
            if (polled[i].revents != 0) {
                ::close(polled_slots[i]->exec_seen);
                polled_slots[i]->exec_seen = -1;
            }
        }
        if (polled[0].revents != 0) {
            return;
        }
    }
}

// Waits for the next request; false once Tessaline's end has closed.
bool receive(std::size_t& size) {
    for (;;) {
        await_request();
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

namespace tessaline::launcher_protocol {

void serve(int served_pid, int refused) {
    served = static_cast<pid_t>(served_pid);
    // What we were given stays ours: no child gets it.
    (void)::fcntl(lp::kSocketFd, F_SETFD, FD_CLOEXEC);
    (void)::fcntl(lp::kSupervisorImageFd, F_SETFD, FD_CLOEXEC);
    if (::fcntl(lp::kStartedPidFd, F_GETFD) >= 0) {
        void* page = ::mmap(nullptr, sizeof(pid_t), PROT_READ | PROT_WRITE, MAP_SHARED,
                            lp::kStartedPidFd, 0);
        if (page != MAP_FAILED) {
            started_pid = static_cast<pid_t*>(page);
        }
        ::close(lp::kStartedPidFd);
    }
    format_served();
    sms::name_this_process(lp::kProcessName);
    sms::default_signals();
    sms::set_blocked(0);
    if (refused != 0) {
        reply(lp::kRunsInPlace, {0, refused, 0});
    }

    std::size_t size = 0;
    while (receive(size)) {
        lp::RequestHeader header{};
        if (size >= sizeof header) {
            std::memcpy(&header, request, sizeof header);
        }
        if (size == 0) {
            reply(0, {0, EMSGSIZE, -1});
        } else if (header.kind == static_cast<std::uint32_t>(lp::RequestKind::start)) {
            handle_start(header, size);
        } else if (header.kind == static_cast<std::uint32_t>(lp::RequestKind::spare)) {
            handle_spare();
        } else {
            reply(header.kind, {0, EINVAL, -1});
        }
        for (std::size_t i = 0; i < handed_count; ++i) {
            ::close(handed[i]);
        }
        handed_count = 0;
    }
    sms::exit_now(0);
}

} // namespace tessaline::launcher_protocol
