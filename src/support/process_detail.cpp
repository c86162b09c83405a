#include "support/process_detail.h"
#include "support/supervisor_protocol.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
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

ExecOutcome await_exec(ExecReport& report, pid_t pid, SteadyInstant deadline) {
    // At most three ints: the refusal and its errno, then the errno of the step that failed.
    std::array<int, 3> words{};
    std::size_t got = 0;
    ExecOutcome outcome;
    for (;;) {
        pollfd ready{report.read.get(), POLLIN, 0};
        const int polled = ::poll(&ready, 1, poll_timeout(deadline));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled == 0) {
            outcome.timed_out = true;
            return outcome;
        }
        const ssize_t read = ::read(report.read.get(), reinterpret_cast<char*>(words.data()) + got,
                                    sizeof words - got);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read <= 0) {
            break;
        }
        got += static_cast<std::size_t>(read);
        if (got == sizeof words) {
            break;
        }
    }
    std::size_t word = 0;
    if (got >= 2 * sizeof(int) && words[0] == kSupervisorRefused) {
        outcome.supervised = false;
        log_unsupervised(refused_logged, "the system refused to run the supervisor", words[1]);
        word = 2;
        got -= 2 * sizeof(int);
    }
    if (got == 0) {
        return outcome;
    }
    outcome.error = got >= sizeof(int) ? words[word] : EIO;
    int ignored = 0;
    while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
    }
    return outcome;
}

std::string start_timed_out_text(const std::string& program, std::chrono::milliseconds limit) {
    return start_failure_text(program, fmt::format("it did not start within {:g} s",
                                                   std::chrono::duration<double>(limit).count()));
}

int child_open(const char* path, int flags) {
    return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags | O_CLOEXEC, 0));
}

void child_close(int fd) {
    (void)::syscall(SYS_close, fd);
}

bool child_write(int fd, const void* data, std::size_t size) {
    return ::syscall(SYS_write, fd, data, size) == static_cast<long>(size);
}

int child_fcntl(int fd, int command, int value) {
    return static_cast<int>(::syscall(SYS_fcntl, fd, command, value));
}

void report_and_exit(int report) {
    const int error = errno;
    (void)child_write(report, &error, sizeof error);
    ::_exit(127);
}

bool exited_by(pid_t pid, int pidfd, SteadyInstant deadline) {
    for (;;) {
        if (pidfd >= 0) {
            pollfd exited{pidfd, POLLIN, 0};
            const int ready = ::poll(&exited, 1, poll_timeout(deadline));
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            return ready != 0;
        }
        // No pidfd (a kernel or sandbox that refuses pidfd_open): ask without reaping.
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno == EINTR) {
                continue;
            }
            return true; // not ours to wait for: nothing to wait for
        }
        if (info.si_pid != 0) {
            return true;
        }
        const int timeout = poll_timeout(deadline);
        if (timeout == 0) {
            return false;
        }
        std::this_thread::sleep_for(
            std::chrono::milliseconds(timeout < 0 ? 10 : std::min(timeout, 10)));
    }
}

void end_children(std::span<const RunningChild> children, SteadyInstant give_up) {
    std::vector<UniqueFd> pidfds;
    pidfds.reserve(children.size());
    for (const RunningChild& child : children) {
        pidfds.emplace_back(open_pidfd(child.pid));
        if (child.supervised) {
            signal_child(pidfds.back().get(), child.pid, supervisor_protocol::kEndSignal);
        }
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (children[i].supervised) {
            (void)exited_by(children[i].pid, pidfds[i].get(), give_up);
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

void reap_later(pid_t pid) {
    auto reap = [pid] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    };
    try {
        std::thread(reap).detach();
    } catch (const std::system_error&) {
        // No thread to wait with: it stays a zombie until we end, rather than hold our caller.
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
    if (parent_ != 0 && (::prctl(PR_SET_PDEATHSIG, supervised() ? kEndSignal : SIGKILL) != 0 ||
                         ::getppid() != parent_)) {
        ::_exit(127);
    }
}

void ChildCommand::exec_or_report(int report) const {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        (void)::sigaction(signal, &default_action, nullptr); // SIGKILL/SIGSTOP refuse: fine
    }
    if (!supervised()) {
        exec_program(report);
    }
    // The supervisor takes every signal itself; they arrive blocked (start_child blocks them
    // all), so none ends it before it waits for them.
    // The report goes to the supervisor without close-on-exec; the tool's start ends it.
    if (report != kReportFd && ::dup2(report, kReportFd) < 0) {
        report_and_exit(report);
    }
    if (report == kReportFd && child_fcntl(kReportFd, F_SETFD, 0) != 0) {
        report_and_exit(report);
    }
    (void)::close_range(kReportFd + 1, static_cast<unsigned>(supervisor_) - 1, 0);
    (void)::close_range(static_cast<unsigned>(supervisor_) + 1, ~0U, 0);
    ::execveat(supervisor_, "", argv_.data(), envp_.data(), AT_EMPTY_PATH);
    // The system will not run the supervisor: the program runs alone and dies with us, as where
    // the supervisor could not be made.
    const std::array<int, 2> refused{kSupervisorRefused, errno};
    if (child_fcntl(kReportFd, F_SETFD, FD_CLOEXEC) != 0 ||
        !child_write(kReportFd, refused.data(), sizeof refused) ||
        ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent_) {
        report_and_exit(kReportFd);
    }
    exec_program(kReportFd);
}

void ChildCommand::exec_program(int report) const {
    sigset_t none;
    sigemptyset(&none);
    (void)::sigprocmask(SIG_SETMASK, &none, nullptr);
    // A library may have opened something without close-on-exec; the tool must not hold it.
    if (report > 3) {
        (void)::close_range(3, static_cast<unsigned>(report) - 1, 0);
    }
    (void)::close_range(static_cast<unsigned>(report) + 1, ~0U, 0);
    char* const* argv = argv_.data() + supervisor_protocol::kToolArg;
    ::execve(argv[0], argv, envp_.data());
    report_and_exit(report);
}

pid_t start_child(int (*run)(void*), void* arg) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's bookkeeping cannot follow a child that runs in our memory.
    const pid_t pid = ::fork();
    if (pid == 0) {
        sigset_t all;
        sigfillset(&all);
        (void)::sigprocmask(SIG_SETMASK, &all, nullptr);
        ::_exit(run(arg));
    }
    return pid;
#else
    constexpr std::size_t kStackSize = 64 * 1024;
    void* stack = ::mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) {
        return -1;
    }
    // A handler of ours run in the child would run on our memory: signals stay blocked until
    // the child has set every disposition back to the default.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    (void)::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid =
        ::clone(run, static_cast<char*>(stack) + kStackSize, CLONE_VM | CLONE_VFORK | SIGCHLD, arg);
    const int error = errno;
    (void)::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::munmap(stack, kStackSize);
    errno = error;
    return pid;
#endif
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

} // namespace tessaline::process_detail
