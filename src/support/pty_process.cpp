#include "support/pty_process.h"

#include "support/process_detail.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fmt/core.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace tessaline {

using namespace process_detail;

namespace {

std::expected<UniqueFd, int> open_terminal_peer(int master) {
    // TIOCGPTPEER opens exactly the peer of our master, without a path someone could swap.
    int peer = ::ioctl(master, TIOCGPTPEER, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (peer >= 0) {
        return UniqueFd(peer);
    }
    std::array<char, 128> name{};
    if (::ptsname_r(master, name.data(), name.size()) != 0) {
        return std::unexpected(errno);
    }
    peer = ::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (peer < 0) {
        return std::unexpected(errno);
    }
    return UniqueFd(peer);
}

} // namespace

PtyProcess::PtyProcess(pid_t pid, UniqueFd pidfd, UniqueFd terminal, bool supervised) noexcept
    : pid_(pid), pidfd_(std::move(pidfd)), terminal_(std::move(terminal)), supervised_(supervised) {
}

PtyProcess::PtyProcess(PtyProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), pidfd_(std::move(other.pidfd_)),
      terminal_(std::move(other.terminal_)), supervised_(other.supervised_),
      terminal_hung_up_(std::exchange(other.terminal_hung_up_, false)),
      status_(std::exchange(other.status_, std::nullopt)),
      lost_(std::exchange(other.lost_, false)) {}

PtyProcess& PtyProcess::operator=(PtyProcess&& other) noexcept {
    if (this != &other) {
        end();
        pid_ = std::exchange(other.pid_, -1);
        pidfd_ = std::move(other.pidfd_);
        terminal_ = std::move(other.terminal_);
        supervised_ = other.supervised_;
        terminal_hung_up_ = std::exchange(other.terminal_hung_up_, false);
        status_ = std::exchange(other.status_, std::nullopt);
        lost_ = std::exchange(other.lost_, false);
    }
    return *this;
}

PtyProcess::~PtyProcess() {
    end();
}

void PtyProcess::end() noexcept {
    // One grace for all of it: the supervisor's, then whatever reaping the kill leaves to do. A
    // session leader cannot leave its process group, so the group signal reaches the child.
    const SteadyInstant give_up = std::chrono::steady_clock::now() + kChildEndGrace;
    if (!collected()) {
        const RunningChild self = running();
        end_children({&self, 1}, give_up);
    }
    terminal_.reset();
    if (!collected()) {
        auto exited = check_exit(pid_, pidfd_.get(), give_up);
        if (exited && exited->status) {
            (void)collect();
        } else if (exited) {
            reap_later(pid_, std::move(pidfd_));
            lost_ = true;
        } else {
            lost_ = true; // not ours to wait for
        }
    }
    pidfd_.reset();
}

bool PtyProcess::write_terminal(std::string_view bytes) {
    while (!bytes.empty()) {
        if (!terminal_) {
            return false;
        }
        ssize_t written = ::write(terminal_.get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void PtyProcess::discard_terminal_output() {
    std::array<char, 4096> sink{};
    for (;;) {
        ssize_t got = ::read(terminal_.get(), sink.data(), sink.size());
        if (got > 0) {
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && errno == EAGAIN) {
            return;
        }
        // End of file, or EIO once no process holds the child's end any more.
        terminal_hung_up_ = true;
        return;
    }
}

std::expected<bool, std::string> PtyProcess::wait_exit_until(SteadyInstant deadline) {
    if (status_) {
        return true;
    }
    if (pid_ <= 0 || lost_) {
        return std::unexpected(std::string("There is no child process to wait for."));
    }
    for (;;) {
        const bool watch_terminal = terminal_ && !terminal_hung_up_;
        auto exited =
            check_exit(pid_, pidfd_.get(), deadline, watch_terminal ? terminal_.get() : -1);
        if (!exited) {
            return failed("Waiting for", exited.error());
        }
        if (!exited->also_ready) {
            return exited->status.has_value();
        }
        discard_terminal_output();
    }
}

std::expected<int, std::string> PtyProcess::collect() {
    if (status_) {
        return *status_;
    }
    if (pid_ <= 0 || lost_) {
        return std::unexpected(std::string("There is no child process to collect."));
    }
    for (;;) {
        int status = 0;
        pid_t reaped = ::waitpid(pid_, &status, 0);
        if (reaped == pid_) {
            status_ = status;
            pidfd_.reset();
            return status;
        }
        if (errno == EINTR) {
            continue;
        }
        return failed("Collecting", errno);
    }
}

std::unexpected<std::string> PtyProcess::failed(std::string_view doing, int error) {
    // ECHILD: someone else collected it, so there is nothing of ours left to signal.
    lost_ = lost_ || error == ECHILD;
    return std::unexpected(
        fmt::format("{} child process {} failed: {}", doing, pid_, errno_text(error)));
}

void PtyProcess::kill_group() {
    // While the leader is uncollected its pid, and so the group id, cannot be reused.
    if (collected()) {
        return;
    }
    const RunningChild self = running();
    end_children({&self, 1}, std::chrono::steady_clock::now() + kChildEndGrace);
}

std::expected<PtyProcess, std::string> spawn_pty_process(const PtySpawnOptions& options) {
    const std::string program = options.program.string();
    auto failure = [&](int error) {
        return std::unexpected(start_failure_text(program, errno_text(error)));
    };
    if (!options.program.is_absolute()) {
        return std::unexpected(start_failure_text(program, "the path is not absolute"));
    }

    // forkpty()'s steps, with every descriptor close-on-exec from its creation.
    UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master) {
        return failure(errno);
    }
    if (::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) {
        return failure(errno);
    }
    auto peer = open_terminal_peer(master.get());
    if (!peer) {
        return failure(peer.error());
    }
    // The tool's run belongs to the program: it dies with it, and with it everything the tool
    // started.
    ChildStart start =
        child_start(options.program, options.args, options.env, options.cwd, options.start_limit);
    start.die_with_parent = true;
    start.terminal = true;
    start.streams = {peer->get(), -1, -1};
    auto started = start_child(start);
    if (!started) {
        return std::unexpected(started.error());
    }
    // The child holds its own copy now; ours would keep the terminal from ever hanging up.
    peer->reset();
    ::fcntl(master.get(), F_SETFL, ::fcntl(master.get(), F_GETFL) | O_NONBLOCK);
    return PtyProcess(started->pid, std::move(started->pidfd), std::move(master),
                      started->supervised);
}

} // namespace tessaline
