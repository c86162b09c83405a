#include "support/process_detail.h"
#include "support/launcher_protocol.h"
#include "support/platform_texts.h"
#include "support/process_tree_walk.h"
#include "support/supervisor_protocol.h"
#include "support/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <map>
#include <mutex>
#include <poll.h>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tessaline {} // namespace tessaline

namespace tessaline::process_detail {

std::string start_failure_text(const std::string& program, std::string_view why) {
    return fmt::format("The program {} could not be started: {}", program, why);
}

std::string errno_text(int error) {
    return std::error_code(error, std::generic_category()).message();
}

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

namespace {

// close_range's flag that marks the range close-on-exec instead of closing it (Linux 5.11), missing
// from older headers.
constexpr unsigned kCloseRangeCloexec = 1U << 2;

using launcher_protocol::kSupervisorRefused;

std::once_flag refused_logged;

} // namespace

std::string start_timed_out_text(const std::string& program, std::chrono::milliseconds held_for) {
    // Whole tenths, never rounded up: a limit reads as it is set, a held time as it has passed.
    const double seconds = std::floor(std::chrono::duration<double>(held_for).count() * 10) / 10;
    return fmt::format(fmt::runtime(platform_text::program_not_started),
                       fmt::arg("program", to_valid_utf8(program)), fmt::arg("seconds", seconds));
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

namespace {

// One thread reaps every child nobody waits for any more: a child the kernel held past its
// owner's grace, an ended launcher. It sleeps in poll on their pidfds (and on `wake`, raised for
// each new one), so it costs nothing while none ends.
class Reaper {
public:
    void add(pid_t pid, UniqueFd pidfd, std::function<void()> on_reaped) {
        if (!pidfd) {
            pidfd.reset(open_pidfd(pid));
        }
        std::lock_guard lock(mutex_);
        incoming_.push_back(Entry{pid, std::move(pidfd), std::move(on_reaped)});
        if (!started_) {
            wake_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
            try {
                std::thread([this] { run(); }).detach();
                started_ = wake_.valid();
            } catch (const std::system_error&) {
                // No thread to wait with: they stay zombies until we end, rather than hold our
                // caller; the next one tries again.
            }
            return;
        }
        const std::uint64_t one = 1;
        (void)!::write(wake_.get(), &one, sizeof one);
    }

private:
    struct Entry {
        pid_t pid;
        UniqueFd pidfd;
        std::function<void()> on_reaped;
    };

    [[noreturn]] void run() {
        std::vector<Entry> waiting;
        std::vector<pollfd> events;
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                std::move(incoming_.begin(), incoming_.end(), std::back_inserter(waiting));
                incoming_.clear();
            }
            std::erase_if(waiting, [](Entry& entry) {
                siginfo_t info{};
                const int waited =
                    ::waitid(P_PID, static_cast<id_t>(entry.pid), &info, WEXITED | WNOHANG);
                if (waited == 0 && info.si_pid != entry.pid) {
                    return false; // still running
                }
                if (waited != 0 && errno == EINTR) {
                    return false;
                }
                if (entry.on_reaped) {
                    entry.on_reaped();
                }
                return true; // reaped, or not ours to wait for
            });
            events.assign(1, pollfd{wake_.get(), POLLIN, 0});
            bool without_pidfd = false;
            for (const Entry& entry : waiting) {
                events.push_back(pollfd{entry.pidfd.get(), POLLIN, 0});
                without_pidfd = without_pidfd || !entry.pidfd;
            }
            // Without a pidfd (a kernel or sandbox that refuses pidfd_open): look again shortly.
            (void)::poll(events.data(), events.size(), without_pidfd ? 100 : -1);
            std::uint64_t count = 0;
            (void)!::read(wake_.get(), &count, sizeof count);
        }
    }

    std::mutex mutex_;
    std::vector<Entry> incoming_;
    UniqueFd wake_;
    bool started_ = false;
};

Reaper& reaper() {
    static auto* const one = new Reaper; // used by its thread until the process ends
    return *one;
}

} // namespace

void reap_later(pid_t pid, UniqueFd pidfd, std::function<void()> on_reaped) {
    reaper().add(pid, std::move(pidfd), std::move(on_reaped));
}

namespace {

// A close-on-exec pipe through which a starting child reports why it could not run its program.
struct ExecReport {
    UniqueFd read;
    UniqueFd write;
};

std::expected<ExecReport, int> make_exec_report() {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        return std::unexpected(errno);
    }
    return ExecReport{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// How a start went, as the child reported it.
struct ExecOutcome {
    int error = 0;          // the errno of the step that failed; 0 once the program runs
    bool timed_out = false; // no report by the deadline: neither ran nor failed
    bool supervised = true; // false when the supervisor could not run and the program ran alone
};

// Reaps `child` once it has exited, when that is by `give_up`; past it, the child (held by the
// kernel: closing a file of a file system that stopped answering, say) is left to the reaper,
// killed first when `kill_when_late`. `on_reaped` runs once it has been reaped.
void reap_by(StartedChild& child, SteadyInstant give_up, bool kill_when_late,
             std::function<void()> on_reaped) {
    auto exited = check_exit(child.pid, child.pidfd.get(), give_up);
    if (exited && exited->status) {
        (void)reap_exited(child.pid);
        if (on_reaped) {
            on_reaped();
        }
    } else if (exited) {
        if (kill_when_late) {
            signal_child(child.pidfd.get(), child.pid, SIGKILL);
        }
        reap_later(child.pid, std::move(child.pidfd), std::move(on_reaped));
    }
    child.pidfd.reset();
}

// After the start, with our copy of the write end closed: waits until the child runs its program
// (the pipe reaches its end at exec), reports why it could not, or `deadline` passes. A child that
// failed is ended and reaped (later, when the kernel holds it); one that timed out is left to the
// caller.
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
        return outcome; // the child runs its program (or ended)
    }
    outcome.error = got >= sizeof(int) ? words[word] : EIO;
    // It ends right after its report (a supervisor once it has reaped the tool that failed); the
    // kernel may hold it in its exit, and then it is not waited for.
    reap_by(child, std::chrono::steady_clock::now() + kChildEndGrace, true, {});
    return outcome;
}

// Programs whose start timed out and whose child the kernel still holds: their file system (or
// their folder's) has stopped answering, so a new start of them fails at once instead of leaving
// one more child held there.
class HeldStarts {
public:
    bool holds(const std::string& program) {
        std::lock_guard lock(mutex_);
        return held_.contains(program);
    }
    void hold(const std::string& program) {
        std::lock_guard lock(mutex_);
        ++held_[program];
    }
    void settle(const std::string& program) {
        std::lock_guard lock(mutex_);
        if (auto found = held_.find(program); found != held_.end() && --found->second == 0) {
            held_.erase(found);
        }
    }

private:
    std::mutex mutex_;
    std::map<std::string, int> held_; // program, held children
};

HeldStarts& held_starts() {
    static auto* const one = new HeldStarts; // used by the reaper until the process ends
    return *one;
}

// When the start each held program is held in began, for the text of the starts refused
// meanwhile: how long the program has not started, not the limit of the start refused. An entry
// is dropped by the program's next start that finds it no longer held.
class HeldSince {
public:
    void note(const std::string& program, SteadyInstant began) {
        std::lock_guard lock(mutex_);
        since_.try_emplace(program, began);
    }
    void forget(const std::string& program) {
        std::lock_guard lock(mutex_);
        since_.erase(program);
    }
    std::chrono::milliseconds held_for(const std::string& program) {
        std::lock_guard lock(mutex_);
        const auto found = since_.find(program);
        if (found == since_.end()) {
            return {};
        }
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - found->second);
    }

private:
    std::mutex mutex_;
    std::map<std::string, SteadyInstant> since_;
};

HeldSince& held_since() {
    static auto* const one = new HeldSince; // beside held_starts(), as long-lived
    return *one;
}

// A supervisor whose start timed out runs, and below it its tool, held in its exec (its program
// file is on a file system that stopped answering): that tool is the held one, not the supervisor.
// The tool is killed where it waits and the supervisor is left to end as it does when its tool
// ends: it stays our child until then, so the held tool stays below it rather than going to init,
// and the program stays held until the tool has gone. Ending the supervisor instead would leave
// the tool to whoever adopts it and free the program for one more held start. False, leaving the
// child to the caller, when nothing runs below it (it is held itself, before its exec).
bool leave_held_tool_to_its_supervisor(StartedChild& child, std::function<void()> on_reaped) {
    process_tree_walk::ProcessesBelow below;
    if (!below.read(child.pid) || below.size() == 0) {
        return false;
    }
    (void)process_tree_walk::kill_all_below(child.pid);
    reap_later(child.pid, std::move(child.pidfd), std::move(on_reaped));
    return true;
}

} // namespace

ChildStart child_start(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& env,
                       const std::optional<std::filesystem::path>& cwd,
                       std::chrono::milliseconds start_limit) {
    ChildStart start;
    start.program = program.string();
    start.args = &args;
    start.env = &env;
    if (cwd) {
        start.cwd = cwd->string();
    }
    start.start_limit = start_limit;
    return start;
}

std::expected<StartedChild, std::string> start_child(const ChildStart& start) {
    const std::string& program = start.program;
    auto failure = [&](int error) {
        return std::unexpected(start_failure_text(program, errno_text(error)));
    };
    if (held_starts().holds(program)) {
        return std::unexpected(start_timed_out_text(program, held_since().held_for(program)));
    }
    held_since().forget(program);
    const SteadyInstant began = std::chrono::steady_clock::now();
    const SteadyInstant deadline = began + start.start_limit;
    auto report = make_exec_report();
    if (!report) {
        return failure(report.error());
    }
    const bool supervised = start.die_with_parent && supervisor_available();
    auto launched = launch_child(start, supervised, report->write.get(), deadline);
    if (!launched) {
        if (launched.error().timed_out) {
            return std::unexpected(start_timed_out_text(program, start.start_limit));
        }
        return std::unexpected(start_failure_text(program, launched.error().why));
    }
    // The child holds its own copy now; ours would hide the report's end.
    report->write.reset();
    StartedChild child{*launched, UniqueFd(open_pidfd(*launched)), supervised};
    const ExecOutcome outcome = await_exec(*report, child, deadline);
    if (outcome.error != 0) {
        return failure(outcome.error);
    }
    child.supervised = supervised && outcome.supervised;
    if (outcome.timed_out) {
        // Until what the kernel holds of this start has gone, a new start of the program fails at
        // once.
        held_since().note(program, began);
        held_starts().hold(program);
        auto settle = [program] { held_starts().settle(program); };
        if (child.supervised && leave_held_tool_to_its_supervisor(child, settle)) {
            return std::unexpected(start_timed_out_text(program, start.start_limit));
        }
        // Ended as a run ends, within one grace, and reaped then or, when the kernel holds it, by
        // the reaper.
        const RunningChild running{child.pid, child.supervised,
                                   start.new_process_group || start.terminal};
        const SteadyInstant give_up = std::chrono::steady_clock::now() + kChildEndGrace;
        end_children({&running, 1}, give_up);
        reap_by(child, give_up, false, settle);
        return std::unexpected(start_timed_out_text(program, start.start_limit));
    }
    return child;
}

std::expected<UniqueFd, int> fd_above_stdio(UniqueFd fd, int lowest) {
    if (fd.get() >= lowest) {
        return fd;
    }
    int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, lowest);
    if (moved < 0) {
        return std::unexpected(errno);
    }
    return UniqueFd(moved);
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
    if (::syscall(SYS_close_range, first, ~0U, kCloseRangeCloexec) == 0) {
        return;
    }
    // A kernel before 5.11 knows no such flag: each open descriptor, as /proc lists them. Without
    // /proc there is nothing to go by; ours are close-on-exec anyway.
    const int folder = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return;
    }
    alignas(KernelDirent) std::array<char, 2048> entries{};
    for (;;) {
        const long got = ::syscall(SYS_getdents64, folder, entries.data(), entries.size());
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
                (void)::fcntl(fd, F_SETFD, FD_CLOEXEC);
            }
            at += entry->length;
        }
    }
    (void)::close(folder);
}

} // namespace tessaline::process_detail

namespace tessaline {

bool start_is_held(const std::filesystem::path& program) {
    return process_detail::held_starts().holds(program.string());
}

std::string failed_start_text(const StartAttempt& start, std::string error, std::string_view own) {
    const bool took_its_limit = std::chrono::steady_clock::now() - start.began >= start.limit;
    return took_its_limit || start_is_held(start.program) ? std::move(error) : std::string(own);
}

} // namespace tessaline
