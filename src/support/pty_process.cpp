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

struct PtyChildSetup {
    const ChildCommand* command;
    const char* cwd; // null: the parent's
    int terminal;
    int report;
};

// Runs in the started child, so only async-signal-safe calls: it becomes a session leader with
// the terminal as controlling terminal and standard streams, then executes the program. When
// any step fails it reports errno through `report` and ends.
int run_child(void* arg) {
    const PtyChildSetup& setup = *static_cast<const PtyChildSetup*>(arg);
    setup.command->die_with_parent();
    auto fail = [&setup] { report_and_exit(setup.report); };
    if (::setsid() < 0 || ::ioctl(setup.terminal, TIOCSCTTY, 0) < 0) {
        fail();
    }
    for (int stream = 0; stream <= 2; ++stream) {
        if (::dup2(setup.terminal, stream) < 0) {
            fail();
        }
    }
    if (setup.cwd != nullptr && ::chdir(setup.cwd) != 0) {
        fail();
    }
    setup.command->exec_or_report(setup.report);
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
    // A session leader cannot leave its process group, so the group signal reaches the child.
    kill_group();
    terminal_.reset();
    if (!collected()) {
        if (exited_by(pid_, pidfd_.get(), std::chrono::steady_clock::now() + kChildEndGrace)) {
            (void)collect();
        } else {
            reap_later(pid_);
            lost_ = true;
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
        bool exited = false;
        if (pidfd_) {
            pollfd exit_event{pidfd_.get(), POLLIN, 0};
            exited = ::poll(&exit_event, 1, 0) > 0;
        } else {
            // No pidfd (a kernel or sandbox that refuses pidfd_open): ask without collecting.
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
                if (errno == EINTR) {
                    continue;
                }
                return failed("Waiting for", errno);
            }
            exited = info.si_pid != 0;
        }
        if (exited) {
            return true;
        }
        int timeout = poll_timeout(deadline);
        if (timeout == 0) {
            return false;
        }
        std::array<pollfd, 2> events{};
        nfds_t count = 0;
        if (pidfd_) {
            events[count++] = pollfd{pidfd_.get(), POLLIN, 0};
        } else {
            timeout = timeout < 0 ? 10 : std::min(timeout, 10);
        }
        const bool watch_terminal = terminal_ && !terminal_hung_up_;
        if (watch_terminal) {
            events[count++] = pollfd{terminal_.get(), POLLIN, 0};
        }
        int ready = count == 0 ? 0 : ::poll(events.data(), count, timeout);
        if (count == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(timeout));
        }
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return failed("Waiting for", errno);
        }
        if (watch_terminal && events[count - 1].revents != 0) {
            discard_terminal_output();
        }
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
    auto terminal = fd_above_stdio(std::move(*peer));
    if (!terminal) {
        return failure(terminal.error());
    }
    auto report = make_exec_report();
    if (!report) {
        return failure(report.error());
    }

    // The tool's run belongs to the calling thread: it dies with it, and with it everything the
    // tool started.
    const ChildCommand command(program, options.args, options.env, true);
    const std::string cwd = options.cwd ? options.cwd->string() : std::string();
    PtyChildSetup setup{
        .command = &command,
        .cwd = options.cwd ? cwd.c_str() : nullptr,
        .terminal = terminal->get(),
        .report = report->write.get(),
    };
    pid_t pid = start_child(run_child, &setup);
    if (pid < 0) {
        return failure(errno);
    }

    // The child holds its own copies now; ours would keep the terminal from ever hanging up and
    // the report pipe from ever reaching its end.
    terminal->reset();
    report->write.reset();
    const ExecOutcome started =
        await_exec(*report, pid, std::chrono::steady_clock::now() + options.start_limit);
    if (started.error != 0) {
        return failure(started.error);
    }

    ::fcntl(master.get(), F_SETFL, ::fcntl(master.get(), F_GETFL) | O_NONBLOCK);
    PtyProcess child(pid, UniqueFd(open_pidfd(pid)), std::move(master),
                     command.supervised() && started.supervised);
    if (started.timed_out) {
        return std::unexpected(start_timed_out_text(program, options.start_limit));
    }
    return child;
}

} // namespace tessaline
