#include "support/process_detail.h"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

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

std::vector<char*> c_string_list(std::vector<std::string>& strings) {
    std::vector<char*> list;
    list.reserve(strings.size() + 1);
    for (auto& text : strings) {
        list.push_back(text.data());
    }
    list.push_back(nullptr);
    return list;
}

int open_pidfd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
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

void die_with_parent(pid_t parent) {
    // The request is void when the parent ended before it was made: then we are an orphan
    // already, whose new parent is someone else.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) {
        ::_exit(127);
    }
}

void reset_signals() {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        (void)::sigaction(signal, &default_action, nullptr); // SIGKILL/SIGSTOP refuse: fine
    }
    sigset_t empty;
    sigemptyset(&empty);
    (void)::sigprocmask(SIG_SETMASK, &empty, nullptr);
}

void report_and_exit(int report) {
    int error = errno;
    (void)!::write(report, &error, sizeof error);
    ::_exit(127);
}

void exec_or_report(int report, const char* program, char* const argv[], char* const envp[]) {
    // A library may have opened something without close-on-exec; the tool must not hold it.
    if (report > 3) {
        (void)::close_range(3, static_cast<unsigned>(report) - 1, 0);
    }
    (void)::close_range(static_cast<unsigned>(report) + 1, ~0U, 0);
    ::execve(program, argv, envp);
    report_and_exit(report);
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
