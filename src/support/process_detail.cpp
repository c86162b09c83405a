#include "support/process_detail.h"

#include <fmt/format.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <sys/syscall.h>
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
