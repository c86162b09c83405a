#include "support/process_detail.h"
#include "support/process_tree_walk.h"
#include "support/supervisor_protocol.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sched.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tessaline {

// The child supervisor's program (src/child_supervisor/), compiled in at build time.
extern const std::string_view embedded_child_supervisor;

} // namespace tessaline

namespace tessaline::process_detail {

std::string start_failure_text(const std::string& program, std::string_view why) {
    return fmt::format("The program {} could not be started: {}", program, why);
}

std::string errno_text(int error) {
    return std::error_code(error, std::generic_category()).message();
}

int poll_timeout(SteadyInstant deadline) {
    if (deadline == SteadyInstant::max()) {
        return -1;
    }
    auto now = std::chrono::steady_clock::now();
    if (deadline <= now) {
        return 0;
    }
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

int open_pidfd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

void signal_child(int pidfd, pid_t pid, int signal) {
    if (pidfd < 0 || ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) != 0) {
        ::kill(pid, signal);
    }
}

int end_signal(bool supervised) {
    return supervised ? supervisor_protocol::kEndSignal : SIGKILL;
}

std::expected<ExecReport, int> make_exec_report() {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        return std::unexpected(errno);
    }
    ExecReport report{UniqueFd(ends[0]), UniqueFd(ends[1])};
    auto write = fd_above_stdio(std::move(report.write));
    if (!write) {
        return std::unexpected(write.error());
    }
    report.write = std::move(*write);
    return report;
}

namespace {

// close_range's flag that marks the range close-on-exec instead of closing it (Linux 5.11), missing
// from older headers.
constexpr unsigned kCloseRangeCloexec = 1U << 2;

// What a child writes to its report before it runs the program alone because the supervisor
// could not run; the errno of that refusal follows. No errno is negative.
constexpr int kSupervisorRefused = -1;

// One line on standard error, once per reason and run: the fallbacks are the system's settings,
// the same for every start.
void log_unsupervised(std::once_flag& once, std::string_view why, int error) {
    std::call_once(once, [&] {
        const std::string line = fmt::format(
            "Child processes run without their supervisor, so helpers they leave behind may "
            "outlive Tessaline: {} ({})\n",
            why, errno_text(error));
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    });
}

std::once_flag no_image_logged;
std::once_flag refused_logged;

} // namespace

std::string start_timed_out_text(const std::string& program, std::chrono::milliseconds limit) {
    return start_failure_text(program, fmt::format("it did not start within {:g} s",
                                                   std::chrono::duration<double>(limit).count()));
}

namespace {

// The wait status a waitid() report stands for.
int wait_status_of(const siginfo_t& info) {
    switch (info.si_code) {
    case CLD_EXITED:
        return W_EXITCODE(info.si_status, 0);
    case CLD_DUMPED:
        return W_EXITCODE(0, info.si_status) | WCOREFLAG;
    default:
        return W_EXITCODE(0, info.si_status);
    }
}

// Reaps a child that has exited; it is a zombie, so this does not wait.
int reap_exited(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

std::expected<ExitCheck, int> check_exit(pid_t pid, int pidfd, SteadyInstant deadline, int also) {
    for (;;) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(errno);
        }
        if (info.si_pid == pid) {
            return ExitCheck{wait_status_of(info), false};
        }
        int timeout = poll_timeout(deadline);
        if (timeout == 0) {
            return ExitCheck{};
        }
        std::array<pollfd, 2> events{};
        nfds_t count = 0;
        if (pidfd >= 0) {
            events[count++] = pollfd{pidfd, POLLIN, 0};
        } else {
            // No pidfd (a kernel or sandbox that refuses pidfd_open): look again shortly.
            timeout = timeout < 0 ? 10 : std::min(timeout, 10);
        }
        if (also >= 0) {
            events[count++] = pollfd{also, POLLIN, 0};
        }
        if (count == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(timeout));
            continue;
        }
        const int ready = ::poll(events.data(), count, timeout);
        if (ready < 0 && errno != EINTR) {
            return std::unexpected(errno);
        }
        if (ready > 0 && also >= 0 && events[count - 1].revents != 0) {
            return ExitCheck{std::nullopt, true};
        }
    }
}

void end_children(std::span<const RunningChild> children, SteadyInstant give_up) {
    std::vector<UniqueFd> pidfds;
    pidfds.reserve(children.size());
    for (const RunningChild& child : children) {
        pidfds.emplace_back(open_pidfd(child.pid));
        if (child.supervised) {
            // A stopped supervisor takes its end signal once it runs again: whoever stopped it,
            // what the program started must not outlive the run.
            signal_child(pidfds.back().get(), child.pid, supervisor_protocol::kEndSignal);
            signal_child(pidfds.back().get(), child.pid, SIGCONT);
        }
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (children[i].supervised) {
            const auto exited = check_exit(children[i].pid, pidfds[i].get(), give_up);
            if (exited && !exited->status) {
                // Still running (held stopped, say, by what it runs): what it would have ended
                // is ended from here, while it is still below it.
                (void)process_tree_walk::kill_all_below(children[i].pid);
            }
        }
    }
    // Whatever a supervisor could not end, and what the program left in its group when it ended
    // on its own at the same moment, ends here.
    for (std::size_t i = 0; i < children.size(); ++i) {
        signal_child(pidfds[i].get(), children[i].pid, SIGKILL);
        if (children[i].own_group) {
            ::kill(-children[i].pid, SIGKILL);
        }
    }
}

void reap_later(pid_t pid, std::shared_ptr<void> keep) {
    auto reap = [pid, keep] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    };
    try {
        std::thread(std::move(reap)).detach();
    } catch (const std::system_error&) {
        // No thread to wait with: it stays a zombie until we end, rather than hold our caller,
        // and so does what it may still use of our memory.
        new std::shared_ptr<void>(std::move(keep));
    }
}

ExecOutcome await_exec(ExecReport& report, StartedChild& child, SteadyInstant deadline) {
    // At most three ints: the refusal and its errno, then the errno of the step that failed.
    std::array<int, 3> words{};
    std::size_t got = 0;
    // Whether the words read so far are the whole report: an error, or a refusal and an error.
    auto complete = [&] {
        const bool refused = got >= sizeof(int) && words[0] == kSupervisorRefused;
        return got == sizeof words || (!refused && got >= sizeof(int));
    };
    bool ended = false; // the report reached its end: every copy of its write end is closed
    while (!complete()) {
        pollfd ready{report.read.get(), POLLIN, 0};
        const int polled = ::poll(&ready, 1, poll_timeout(deadline));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled == 0) {
            break;
        }
        const ssize_t read = ::read(report.read.get(), reinterpret_cast<char*>(words.data()) + got,
                                    sizeof words - got);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read <= 0) {
            ended = true;
            break;
        }
        got += static_cast<std::size_t>(read);
    }
    ExecOutcome outcome;
    std::size_t word = 0;
    if (got >= 2 * sizeof(int) && words[0] == kSupervisorRefused) {
        outcome.supervised = false;
        log_unsupervised(refused_logged, "the system refused to run the supervisor", words[1]);
        word = 2;
        got -= 2 * sizeof(int);
    }
    if (got == 0 && !ended) {
        outcome.timed_out = true;
        return outcome;
    }
    if (got == 0) {
        // The child runs its program (or ended), in memory of its own.
        child.memory.reset();
        return outcome;
    }
    outcome.error = got >= sizeof(int) ? words[word] : EIO;
    // It ends right after its report; the kernel may hold it in its exit (closing a file of a
    // file system that stopped answering), and then it is not waited for.
    auto exited =
        check_exit(child.pid, child.pidfd.get(), std::chrono::steady_clock::now() + kChildEndGrace);
    if (exited && exited->status) {
        (void)reap_exited(child.pid);
        child.memory.reset();
    } else if (exited) {
        signal_child(child.pidfd.get(), child.pid, SIGKILL);
        reap_later(child.pid, std::move(child.memory));
    }
    child.pidfd.reset();
    return outcome;
}

void end_timed_out_start(StartedChild child, const RunningChild& running) {
    const SteadyInstant give_up = std::chrono::steady_clock::now() + kChildEndGrace;
    end_children({&running, 1}, give_up);
    // Killed: unless the kernel holds it, it ends at once.
    auto exited = check_exit(child.pid, child.pidfd.get(), give_up);
    if (exited && exited->status) {
        (void)reap_exited(child.pid);
    } else if (exited) {
        reap_later(child.pid, std::move(child.memory));
    }
}

namespace {

using supervisor_protocol::kEndSignal;
using supervisor_protocol::kReportFd;

// Asks for an executable in-memory file outright, where the system's default may be otherwise;
// older kernels know no such flag (MFD_EXEC, missing from older headers).
constexpr unsigned kMemfdExec = 0x0010U;

// The supervisor's program in a sealed, close-on-exec in-memory file above kReportFd, so that the
// child's dup2 onto the report descriptor never lands on it; -1 when the system refuses.
int make_supervisor_image() {
    int fd =
        ::memfd_create("tessaline-child-supervisor", MFD_CLOEXEC | MFD_ALLOW_SEALING | kMemfdExec);
    if (fd < 0 && errno == EINVAL) {
        fd = ::memfd_create("tessaline-child-supervisor", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    }
    UniqueFd image(fd);
    if (!image || !write_all(image.get(), embedded_child_supervisor) ||
        ::fcntl(image.get(), F_ADD_SEALS,
                F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        return -1;
    }
    if (image.get() <= kReportFd) {
        image.reset(::fcntl(image.get(), F_DUPFD_CLOEXEC, kReportFd + 1));
    }
    return image.release();
}

// Made once and kept open for the life of the process.
int supervisor_image() {
    static const int image = [] {
        const int made = make_supervisor_image();
        if (made < 0) {
            log_unsupervised(no_image_logged, "its program could not be made ready", errno);
        }
        return made;
    }();
    return image;
}

// argv/envp for exec: pointers into `strings`, which must outlive the result, then a null.
std::vector<char*> c_string_list(std::vector<std::string>& strings) {
    std::vector<char*> list;
    list.reserve(strings.size() + 1);
    for (auto& text : strings) {
        list.push_back(text.data());
    }
    list.push_back(nullptr);
    return list;
}

} // namespace

ChildCommand::ChildCommand(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& env, bool die_with_parent)
    : env_(env), supervisor_(die_with_parent ? supervisor_image() : -1),
      parent_(die_with_parent ? ::getpid() : 0) {
    strings_.reserve(args.size() + supervisor_protocol::kToolArg + 1);
    strings_.emplace_back("tessaline-child-supervisor");
    strings_.push_back(std::to_string(::getpid()));
    strings_.push_back(program);
    strings_.insert(strings_.end(), args.begin(), args.end());
    argv_ = c_string_list(strings_);
    envp_ = c_string_list(env_);
}

void ChildCommand::die_with_parent() const {
    // The request is void when the parent ended before it was made: then we are an orphan
    // already, whose new parent is someone else.
    if (parent_ != 0 &&
        (child_call(SYS_prctl, PR_SET_PDEATHSIG, supervised() ? kEndSignal : SIGKILL) != 0 ||
         child_call(SYS_getppid) != parent_)) {
        child_call(SYS_exit_group, 127);
    }
}

namespace {

// The kernel's own signal set, as its signal calls take it.
using KernelSigset = unsigned long;

struct KernelSigaction {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    KernelSigset mask;
};

// The kernel's highest signal number (glibc's NSIG counts one more).
constexpr int kKernelSignals = 64;

} // namespace

void ChildCommand::exec_or_report(int report) const {
    const KernelSigaction default_action{};
    for (int signal = 1; signal <= kKernelSignals; ++signal) {
        // SIGKILL and SIGSTOP refuse: fine.
        (void)child_call(SYS_rt_sigaction, signal, reinterpret_cast<long>(&default_action), 0,
                         sizeof(KernelSigset));
    }
    if (!supervised()) {
        exec_program(report);
    }
    // The supervisor takes every signal itself; they arrive blocked (start_child blocks them
    // all), so none ends it before it waits for them. A library may have opened something
    // without close-on-exec; neither it nor the tool must hold that.
    mark_close_on_exec_from(kReportFd);
    // The report goes to the supervisor without close-on-exec; the tool's start ends it.
    const long moved = report == kReportFd ? child_call(SYS_fcntl, kReportFd, F_SETFD, 0)
                                           : child_call(SYS_dup3, report, kReportFd, 0);
    if (moved < 0) {
        report_and_exit(report, moved);
    }
    const long refusal = child_call(SYS_execveat, supervisor_, reinterpret_cast<long>(""),
                                    reinterpret_cast<long>(argv_.data()),
                                    reinterpret_cast<long>(envp_.data()), AT_EMPTY_PATH);
    // The system will not run the supervisor: the program runs alone and dies with us, as where
    // the supervisor could not be made.
    const std::array<int, 2> refused{kSupervisorRefused, static_cast<int>(-refusal)};
    long step = child_call(SYS_fcntl, kReportFd, F_SETFD, FD_CLOEXEC);
    if (step == 0) {
        step = child_call(SYS_write, kReportFd, reinterpret_cast<long>(refused.data()),
                          sizeof refused) == static_cast<long>(sizeof refused)
                   ? 0
                   : -EIO;
    }
    if (step == 0) {
        step = child_call(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL);
    }
    if (step != 0) {
        report_and_exit(kReportFd, step);
    }
    if (child_call(SYS_getppid) != parent_) {
        child_call(SYS_exit_group, 127);
    }
    exec_program(kReportFd);
}

void ChildCommand::exec_program(int report) const {
    const KernelSigset none = 0;
    (void)child_call(SYS_rt_sigprocmask, SIG_SETMASK, reinterpret_cast<long>(&none), 0,
                     sizeof none);
    // A library may have opened something without close-on-exec; the tool must not hold it.
    // The report is close-on-exec already: the exec closes it, and its end tells we ran.
    mark_close_on_exec_from(3);
    char* const* argv = argv_.data() + supervisor_protocol::kToolArg;
    report_and_exit(report,
                    child_call(SYS_execve, reinterpret_cast<long>(argv[0]),
                               reinterpret_cast<long>(argv), reinterpret_cast<long>(envp_.data())));
}

namespace {

// The child's stack: it never grows, and the child's calls are few and shallow.
constexpr std::size_t kChildStackSize = 64 * 1024;

// What a child started in our memory uses of it: its stack and what its entry reads. The stack
// goes only once the child runs its program or has ended, so that it never writes where another
// thread's data now lives.
struct ChildMemory {
    void* stack = MAP_FAILED;
    std::shared_ptr<void> arg;
    ChildMemory() = default;
    ChildMemory(const ChildMemory&) = delete;
    ChildMemory& operator=(const ChildMemory&) = delete;
    ~ChildMemory() {
        if (stack != MAP_FAILED) {
            ::munmap(stack, kChildStackSize);
        }
    }
};

// Whether the child may run in our memory: where a system call can be made without libc (which
// would write this thread's errno while the thread runs on), and where no sanitizer keeps books
// that a child in our memory would upset. Elsewhere the child is a copy (fork).
#if (defined(__x86_64__) || defined(__aarch64__)) && !defined(__SANITIZE_ADDRESS__)
constexpr bool kChildInOurMemory = true;
#else
constexpr bool kChildInOurMemory = false;
#endif

} // namespace

std::expected<StartedChild, int> start_child(int (*run)(void*), std::shared_ptr<void> arg) {
    auto memory = std::make_shared<ChildMemory>();
    memory->arg = arg;
    // A handler of ours run in the child would run on our memory: signals stay blocked until
    // the child has set every disposition back to the default.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pid_t pid = -1;
    if constexpr (kChildInOurMemory) {
        memory->stack = ::mmap(nullptr, kChildStackSize, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (memory->stack == MAP_FAILED) {
            return std::unexpected(errno);
        }
        (void)::pthread_sigmask(SIG_SETMASK, &all, &previous);
        pid = ::clone(run, static_cast<char*>(memory->stack) + kChildStackSize, CLONE_VM | SIGCHLD,
                      arg.get());
    } else {
        (void)::pthread_sigmask(SIG_SETMASK, &all, &previous);
        pid = ::fork();
        if (pid == 0) {
            const int code = run(arg.get());
            for (;;) {
                child_call(SYS_exit_group, code);
            }
        }
    }
    const int error = errno;
    (void)::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0) {
        return std::unexpected(error);
    }
    return StartedChild{pid, UniqueFd(open_pidfd(pid)), std::move(memory)};
}

std::expected<UniqueFd, int> fd_above_stdio(UniqueFd fd) {
    if (fd.get() > 2) {
        return fd;
    }
    int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3);
    if (moved < 0) {
        return std::unexpected(errno);
    }
    return UniqueFd(moved);
}

long child_call(long number, long a, long b, long c, long d, long e) {
#if defined(__x86_64__)
    register long r10 asm("r10") = d;
    register long r8 asm("r8") = e;
    long result = 0;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8)
                 : "rcx", "r11", "memory");
    return result;
#elif defined(__aarch64__)
    register long x8 asm("x8") = number;
    register long x0 asm("x0") = a;
    register long x1 asm("x1") = b;
    register long x2 asm("x2") = c;
    register long x3 asm("x3") = d;
    register long x4 asm("x4") = e;
    asm volatile("svc 0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3), "r"(x4) : "memory");
    return x0;
#else
    // Here the child is a copy of us (see start_child): errno is its own.
    const long result = ::syscall(number, a, b, c, d, e);
    return result < 0 ? -errno : result;
#endif
}

void report_and_exit(int report, long failed) {
    const int error = failed < 0 ? static_cast<int>(-failed) : EIO;
    (void)child_call(SYS_write, report, reinterpret_cast<long>(&error), sizeof error);
    for (;;) {
        child_call(SYS_exit_group, 127);
    }
}

int child_open(const char* path, int flags) {
    return static_cast<int>(
        child_call(SYS_openat, AT_FDCWD, reinterpret_cast<long>(path), flags | O_CLOEXEC, 0));
}

namespace {

// A directory entry as getdents64 gives it.
struct KernelDirent {
    std::uint64_t inode;
    std::int64_t next;
    unsigned short length;
    unsigned char type;
    char name[1];
};

} // namespace

void mark_close_on_exec_from(int first) {
    if (child_call(SYS_close_range, first, ~0U, kCloseRangeCloexec) == 0) {
        return;
    }
    // A kernel before 5.11 knows no such flag: each open descriptor, as the child's /proc lists
    // them. Without /proc there is nothing to go by; ours are close-on-exec anyway.
    const int folder = child_open("/proc/self/fd", O_RDONLY | O_DIRECTORY);
    if (folder < 0) {
        return;
    }
    alignas(KernelDirent) std::array<char, 2048> entries{};
    for (;;) {
        const long got = child_call(SYS_getdents64, folder, reinterpret_cast<long>(entries.data()),
                                    entries.size());
        if (got <= 0) {
            break;
        }
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const KernelDirent*>(entries.data() + at);
            int fd = 0;
            const char* digit = entry->name;
            for (; *digit >= '0' && *digit <= '9'; ++digit) {
                fd = fd * 10 + (*digit - '0');
            }
            if (digit != entry->name && *digit == '\0' && fd >= first && fd != folder) {
                (void)child_call(SYS_fcntl, fd, F_SETFD, FD_CLOEXEC);
            }
            at += entry->length;
        }
    }
    (void)child_call(SYS_close, folder);
}

} // namespace tessaline::process_detail
