#include "support/process_detail.h"
#include "support/supervisor_protocol.h"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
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

int await_exec(ExecReport& report, pid_t pid) {
    int child_error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report.read.get(), &child_error, sizeof child_error);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        return 0;
    }
    int ignored = 0;
    while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
    }
    return got == sizeof child_error ? child_error : EIO;
}

void report_and_exit(int report) {
    int error = errno;
    (void)!::write(report, &error, sizeof error);
    ::_exit(127);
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
    static const int image = make_supervisor_image();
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
    strings_.reserve(args.size() + 2);
    strings_.emplace_back("tessaline-child-supervisor");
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
    sigset_t blocked;
    sigemptyset(&blocked);
    if (supervised()) {
        sigaddset(&blocked, SIGCHLD);
        sigaddset(&blocked, kEndSignal);
    }
    (void)::sigprocmask(SIG_SETMASK, &blocked, nullptr);

    if (supervised()) {
        // The report goes to the supervisor without close-on-exec; the tool's start ends it.
        if (report != kReportFd && ::dup2(report, kReportFd) < 0) {
            report_and_exit(report);
        }
        if (report == kReportFd && ::fcntl(kReportFd, F_SETFD, 0) != 0) {
            report_and_exit(report);
        }
        (void)::close_range(kReportFd + 1, static_cast<unsigned>(supervisor_) - 1, 0);
        (void)::close_range(static_cast<unsigned>(supervisor_) + 1, ~0U, 0);
        ::execveat(supervisor_, "", argv_.data(), envp_.data(), AT_EMPTY_PATH);
        report_and_exit(kReportFd);
    }
    // A library may have opened something without close-on-exec; the tool must not hold it.
    if (report > 3) {
        (void)::close_range(3, static_cast<unsigned>(report) - 1, 0);
    }
    (void)::close_range(static_cast<unsigned>(report) + 1, ~0U, 0);
    ::execve(argv_[1], argv_.data() + 1, envp_.data());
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
