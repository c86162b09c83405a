// Our side of the child launcher (support/launcher_protocol.h): one connection, starts handed over
// one at a time, a spare launcher kept ready, and the programs both run from.

#include "support/launcher_protocol.h"
#include "support/process_detail.h"
#include "support/supervisor_protocol.h"

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <optional>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tessaline {

// The child supervisor's and the child launcher's programs, compiled in at build time.
extern const std::string_view embedded_child_supervisor;
extern const std::string_view embedded_child_launcher;

} // namespace tessaline

namespace tessaline::process_detail {

namespace lp = launcher_protocol;

namespace {

// Asks for an executable in-memory file outright, where the system's default may be otherwise;
// older kernels know no such flag (MFD_EXEC, missing from older headers).
constexpr unsigned kMemfdExec = 0x0010U;

// The descriptors a new launcher gets are placed at 3, 4 and 5: what is placed there must come
// from above them.
constexpr int kAboveLauncherFds = lp::kStartedPidFd + 1;

// `program` in a sealed, close-on-exec in-memory file above the descriptors a new launcher gets;
// -1 with errno when the system refuses.
int make_image(const char* name, std::string_view program) {
    int fd = ::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING | kMemfdExec);
    if (fd < 0 && errno == EINVAL) {
        fd = ::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
    }
    UniqueFd image(fd);
    if (!image || !write_all(image.get(), program) ||
        ::fcntl(image.get(), F_ADD_SEALS,
                F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        return -1;
    }
    auto above = fd_above_stdio(std::move(image), kAboveLauncherFds);
    return above ? above->release() : -1;
}

std::once_flag no_image_logged;

// Made once and kept open for the life of the process.
int supervisor_image() {
    static const int image = [] {
        const int made = make_image("tessaline-child-supervisor", embedded_child_supervisor);
        if (made < 0) {
            log_unsupervised(no_image_logged, "its program could not be made ready", errno);
        }
        return made;
    }();
    return image;
}

int launcher_image() {
    static const int image = make_image("tessaline-child-launcher", embedded_child_launcher);
    return image;
}

// The text of a launcher that could not be started or that ended, logged once.
constexpr std::string_view kLauncherFailed = "the child launcher could not be started";
std::once_flag launcher_failure_logged;

void log_launcher_failure(int error) {
    std::call_once(launcher_failure_logged, [&] {
        const std::string line = fmt::format("Child processes cannot be started: {} ({})\n",
                                             kLauncherFailed, errno_text(error));
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    });
}

// In a new launcher's process, between fork and exec: only system calls. Its standard streams are
// /dev/null, its connection is at kSocketFd, the supervisor's program at kSupervisorImageFd and
// the page of started pids (when given) at kStartedPidFd.
[[noreturn]] void exec_launcher(int socket, int image, int started_pid, char* const* argv) {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        (void)::sigaction(signal, &default_action, nullptr);
    }
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) {
        ::_exit(127);
    }
    for (int target = 0; target <= 2; ++target) {
        // The /dev/null just opened may itself sit on a closed standard stream: it stays there,
        // without close-on-exec. dup3 clears close-on-exec on a copy.
        const int placed = null == target ? ::fcntl(target, F_SETFD, 0) : ::dup3(null, target, 0);
        if (placed < 0) {
            ::_exit(127);
        }
    }
    if (::dup3(socket, lp::kSocketFd, 0) < 0) {
        ::_exit(127);
    }
    // Without a supervisor's program nothing may be at its place.
    const int supervisor = supervisor_image();
    const int placed = supervisor >= 0 ? ::dup3(supervisor, lp::kSupervisorImageFd, 0)
                                       : ::fcntl(lp::kSupervisorImageFd, F_SETFD, FD_CLOEXEC);
    if (placed < 0 && (supervisor >= 0 || errno != EBADF)) {
        ::_exit(127);
    }
    if (started_pid >= 0 && ::dup3(started_pid, lp::kStartedPidFd, 0) < 0) {
        ::_exit(127);
    }
    mark_close_on_exec_from(kAboveLauncherFds);
    sigset_t none;
    sigemptyset(&none);
    (void)::sigprocmask(SIG_SETMASK, &none, nullptr);
    char* const no_environment[] = {nullptr};
    ::syscall(SYS_execveat, image, "", argv, no_environment, AT_EMPTY_PATH);
    // A system that refuses to run a program from a descriptor may still run it by its path.
    std::array<char, 32> path{};
    std::snprintf(path.data(), path.size(), "/proc/self/fd/%d", image);
    ::execve(path.data(), argv, no_environment);
    ::_exit(127);
}

// One launcher, as we hold it.
struct Launcher {
    pid_t pid = -1;
    UniqueFd pidfd;
    UniqueFd socket;
};

// Starts a launcher from this process, with `started_pid` (see lp::kStartedPidFd; -1: none). Only
// the first one should come from here: our exec closes what we hold, which could wait on a file
// system that stopped answering; replacements are spares the launcher made. Does not wait for
// the launcher's exec.
std::expected<Launcher, int> start_launcher_here(int started_pid) {
    const int image = launcher_image();
    if (image < 0) {
        return std::unexpected(errno);
    }
    std::array<int, 2> ends{};
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends.data()) != 0) {
        return std::unexpected(errno);
    }
    UniqueFd ours(ends[0]);
    auto theirs = fd_above_stdio(UniqueFd(ends[1]), kAboveLauncherFds);
    if (!theirs) {
        return std::unexpected(theirs.error());
    }
    // Above every place the launcher's descriptors go, so that placing one overwrites no other.
    UniqueFd page;
    if (started_pid >= 0) {
        page.reset(::fcntl(started_pid, F_DUPFD_CLOEXEC, kAboveLauncherFds));
        if (!page) {
            return std::unexpected(errno);
        }
    }
    (void)supervisor_image(); // made before the fork: the copy only places it
    std::string served = std::to_string(::getpid());
    std::array<char*, 3> argv{const_cast<char*>("tessaline-child-launcher"), served.data(),
                              nullptr};
    // No handler of ours may run in the copy before its exec.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    (void)::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::fork();
    if (pid == 0) {
        exec_launcher(theirs->get(), image, page ? page.get() : -1, argv.data());
    }
    const int error = errno;
    (void)::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0) {
        return std::unexpected(error);
    }
    return Launcher{pid, UniqueFd(open_pidfd(pid)), std::move(ours)};
}

// A child that is to die with us dies when the thread that started the launcher ends (its
// death signal follows the parent thread, and the launcher's children take the launcher's parent
// as theirs). So launchers are started on the main thread, which lasts as long as the program;
// from any other thread, on one thread kept for that until the process ends.
class LastingThread {
public:
    std::expected<Launcher, int> start_launcher(int started_pid) {
        if (::gettid() == ::getpid()) {
            return start_launcher_here(started_pid);
        }
        std::unique_lock lock(mutex_);
        if (owner_ != ::getpid()) {
            // None yet, or the one of the process this one is a copy of, which did not come along.
            try {
                std::thread([this] { serve(); }).detach();
            } catch (const std::system_error& error) {
                return std::unexpected(error.code().value());
            }
            owner_ = ::getpid();
        }
        wanted_ = true;
        started_pid_ = started_pid;
        result_.reset();
        changed_.notify_all();
        changed_.wait(lock, [this] { return result_.has_value(); });
        auto result = std::move(*result_);
        result_.reset();
        return result;
    }

private:
    [[noreturn]] void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return wanted_; });
            wanted_ = false;
            result_ = start_launcher_here(started_pid_);
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    pid_t owner_ = 0;
    bool wanted_ = false;
    int started_pid_ = -1;
    std::optional<std::expected<Launcher, int>> result_;
};

// The request of a start: the header, then the program, its arguments, its environment and its
// folder, each NUL-terminated.
std::string start_request(const ChildStart& start, bool supervised) {
    lp::RequestHeader header;
    header.kind = static_cast<std::uint32_t>(lp::RequestKind::start);
    header.flags = (start.new_process_group ? lp::kNewProcessGroup : 0) |
                   (start.die_with_parent ? lp::kDieWithParent : 0) |
                   (supervised ? lp::kSupervised : 0) | (start.terminal ? lp::kTerminal : 0);
    header.argc = static_cast<std::uint32_t>(start.args->size());
    header.envc = static_cast<std::uint32_t>(start.env->size());
    header.has_cwd = start.cwd ? 1 : 0;
    std::int32_t next = 1; // the report comes first
    for (std::size_t i = 0; i < 3; ++i) {
        if (start.streams[i] >= 0) {
            header.streams[i] = next++;
        }
    }
    std::string request(reinterpret_cast<const char*>(&header), sizeof header);
    auto add = [&request](const std::string& text) {
        request.append(text.c_str(), text.size() + 1);
    };
    add(start.program);
    for (const auto& arg : *start.args) {
        add(arg);
    }
    for (const auto& entry : *start.env) {
        add(entry);
    }
    if (start.cwd) {
        add(*start.cwd);
    }
    return request;
}

// What became of one request.
struct Answer {
    lp::Reply reply;
    UniqueFd handed; // the spare's connection, for a spare request
};
enum class Unanswered {
    not_sent,  // the launcher had gone before it could take the request
    no_answer, // it took it and did not answer by the deadline, or ended first
};
struct RequestFailure {
    Unanswered what;
    int error;
};

std::expected<Answer, RequestFailure> ask(Launcher& launcher, const std::string& request,
                                          std::span<const int> fds, SteadyInstant deadline) {
    iovec part{const_cast<char*>(request.data()), request.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int) * lp::kMaxFds)> control{};
    if (!fds.empty()) {
        message.msg_control = control.data();
        message.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        if (header == nullptr) {
            return std::unexpected(RequestFailure{Unanswered::not_sent, EINVAL});
        }
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
        std::memcpy(CMSG_DATA(header), fds.data(), sizeof(int) * fds.size());
    }
    // Nothing else is under way on the connection, so its buffer is empty: a send never waits.
    while (::sendmsg(launcher.socket.get(), &message, MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
        if (errno != EINTR) {
            return std::unexpected(RequestFailure{Unanswered::not_sent, errno});
        }
    }
    for (;;) {
        // A child held in its start holds a copy of the launcher's end: the launcher's death shows
        // on its pidfd, not as the connection's end.
        std::array<pollfd, 2> events{pollfd{launcher.socket.get(), POLLIN, 0},
                                     pollfd{launcher.pidfd.get(), POLLIN, 0}};
        const int ready = ::poll(events.data(), launcher.pidfd ? 2 : 1, poll_timeout(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            return std::unexpected(RequestFailure{Unanswered::no_answer, ETIMEDOUT});
        }
        if (ready < 0 || events[0].revents == 0) {
            return std::unexpected(
                RequestFailure{Unanswered::no_answer, ready < 0 ? errno : ESRCH});
        }
        Answer answer;
        iovec into{&answer.reply, sizeof answer.reply};
        msghdr reply{};
        reply.msg_iov = &into;
        reply.msg_iovlen = 1;
        alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> handed{};
        reply.msg_control = handed.data();
        reply.msg_controllen = handed.size();
        const ssize_t got =
            ::recvmsg(launcher.socket.get(), &reply, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (cmsghdr* header = CMSG_FIRSTHDR(&reply);
            header != nullptr && header->cmsg_type == SCM_RIGHTS) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
            answer.handed.reset(fd);
        }
        if (got != static_cast<ssize_t>(sizeof answer.reply)) {
            return std::unexpected(RequestFailure{Unanswered::no_answer, got < 0 ? errno : EPROTO});
        }
        return answer;
    }
}

// The launchers of this process: the one in use and its spare.
class Launchers {
public:
    std::expected<pid_t, LaunchFailure> launch(const ChildStart& start, bool supervised, int report,
                                               SteadyInstant deadline) {
        std::unique_lock lock(mutex_, deadline);
        if (!lock) {
            return std::unexpected(LaunchFailure{true, {}});
        }
        forget_a_parents();
        std::string request = start_request(start, supervised);
#ifdef TESSALINE_TEST_HOOKS
        if (end_after_next_start_.exchange(false)) {
            lp::RequestHeader header;
            std::memcpy(&header, request.data(), sizeof header);
            header.flags |= lp::kTestEndBeforeReply;
            std::memcpy(request.data(), &header, sizeof header);
        }
#endif
        std::array<int, lp::kMaxFds> fds{report};
        std::size_t count = 1;
        for (int stream : start.streams) {
            if (stream >= 0) {
                fds[count++] = stream;
            }
        }
        // A launcher that had gone before it took the request is replaced and asked again; one
        // that took it and did not answer is ended, and this start fails. One started from here
        // that has gone as well ends the tries.
        int gone = 0; // why the last launcher could not take the request
        for (bool started_here = false;;) {
            if (!active_ && !spare_) {
                if (started_here) {
                    log_launcher_failure(gone);
                    return std::unexpected(LaunchFailure{false, std::string(kLauncherFailed)});
                }
                started_here = true;
            }
            if (auto ready = ensure_active(); !ready) {
                log_launcher_failure(ready.error());
                return std::unexpected(LaunchFailure{false, std::string(kLauncherFailed)});
            }
            if (started_pid_ != nullptr) {
                started_pid_->store(0);
            }
            auto answer = ask(*active_, request, {fds.data(), count}, deadline);
            if (!answer && answer.error().error == EMSGSIZE) {
                return std::unexpected(LaunchFailure{
                    false, "its arguments and environment are too long to hand over"});
            }
            if (!answer) {
                const bool sent = answer.error().what == Unanswered::no_answer;
                retire_active();
                end_lost_start(start);
                if (!sent) {
                    gone = answer.error().error;
                    continue;
                }
                const bool timed_out = answer.error().error == ETIMEDOUT;
                if (!timed_out) {
                    log_launcher_failure(answer.error().error);
                }
                return std::unexpected(LaunchFailure{timed_out, std::string(kLauncherFailed)});
            }
            ensure_spare(deadline);
            if (answer->reply.error != 0 || answer->reply.pid <= 0) {
                const int error = answer->reply.error != 0 ? answer->reply.error : EPROTO;
                return std::unexpected(LaunchFailure{false, errno_text(error)});
            }
            return static_cast<pid_t>(answer->reply.pid);
        }
    }

    // Starts the first launcher of this process, when it has none.
    void start_first() {
        std::lock_guard lock(mutex_);
        forget_a_parents();
        if (!active_) {
            (void)ensure_active();
        }
    }

#ifdef TESSALINE_TEST_HOOKS
    void end_after_next_start() {
        end_after_next_start_ = true;
    }
#endif

    std::vector<pid_t> pids() {
        std::lock_guard lock(mutex_);
        std::vector<pid_t> pids;
        for (const auto* launcher : {&active_, &spare_}) {
            if (*launcher && owner_ == ::getpid()) {
                pids.push_back((*launcher)->pid);
            }
        }
        return pids;
    }

private:
    // A copy of a process (fork) holds its parent's launchers, whose children are the parent's:
    // it lets them be and starts its own.
    void forget_a_parents() {
        if (owner_ == ::getpid()) {
            return;
        }
        active_.reset();
        spare_.reset();
        // The page is shared with the process we are a copy of: ours is another.
        if (started_pid_ != nullptr) {
            ::munmap(started_pid_, sizeof *started_pid_);
            started_pid_ = nullptr;
        }
        started_page_.reset();
        owner_ = ::getpid();
    }

    // The page where launchers started from here write each child's pid (lp::kStartedPidFd);
    // -1 when none can be made, and the launchers then write it in their own memory.
    int started_pid_page() {
        if (!started_page_) {
            UniqueFd page(::memfd_create("tessaline-started-pid", MFD_CLOEXEC));
            if (!page || ::ftruncate(page.get(), sizeof(pid_t)) != 0) {
                return -1;
            }
            void* mapped = ::mmap(nullptr, sizeof(std::atomic<pid_t>), PROT_READ | PROT_WRITE,
                                  MAP_SHARED, page.get(), 0);
            if (mapped == MAP_FAILED) {
                return -1;
            }
            started_pid_ = new (mapped) std::atomic<pid_t>(0);
            started_page_ = std::move(page);
        }
        return started_page_.get();
    }

    // A start whose reply never came may have started its child all the same (the launcher ended
    // or stopped answering after the child's start): the kernel wrote that child's pid to the
    // page. The child is ours and nobody else knows it: it is killed, with its group, and reaped
    // by the reaper of lost children.
    void end_lost_start(const ChildStart& start) {
        const pid_t lost = started_pid_ != nullptr ? started_pid_->exchange(0) : 0;
        if (lost <= 0) {
            return;
        }
        UniqueFd pidfd(open_pidfd(lost));
        signal_child(pidfd.get(), lost, SIGKILL);
        if (start.new_process_group || start.terminal) {
            (void)::kill(-lost, SIGKILL);
        }
        reap_later(lost, std::move(pidfd));
    }

    std::expected<void, int> ensure_active() {
        if (active_) {
            return {};
        }
        if (spare_) {
            active_ = std::move(spare_);
            spare_.reset();
            return {};
        }
        auto started = lasting_thread_.start_launcher(started_pid_page());
        if (!started) {
            return std::unexpected(started.error());
        }
        active_ = std::move(*started);
        return {};
    }

    // Asks the launcher in use for a spare, so that none need come from us.
    void ensure_spare(SteadyInstant deadline) {
        if (spare_ || !active_) {
            return;
        }
        lp::RequestHeader header;
        header.kind = static_cast<std::uint32_t>(lp::RequestKind::spare);
        const std::string request(reinterpret_cast<const char*>(&header), sizeof header);
        auto answer = ask(*active_, request, {}, deadline);
        if (!answer) {
            retire_active();
            return;
        }
        if (answer->reply.error == 0 && answer->reply.pid > 0 && answer->handed) {
            const auto pid = static_cast<pid_t>(answer->reply.pid);
            spare_ = Launcher{pid, UniqueFd(open_pidfd(pid)), std::move(answer->handed)};
        }
    }

    // Ends the launcher in use (it stopped answering, or has gone); the reaper reaps it.
    void retire_active() {
        signal_child(active_->pidfd.get(), active_->pid, SIGKILL);
        reap_later(active_->pid, std::move(active_->pidfd));
        active_.reset();
    }

    std::timed_mutex mutex_;
    LastingThread lasting_thread_;
    pid_t owner_ = 0; // the process whose launchers these are
    std::optional<Launcher> active_;
    std::optional<Launcher> spare_;
    UniqueFd started_page_;
    std::atomic<pid_t>* started_pid_ = nullptr; // the page, mapped
#ifdef TESSALINE_TEST_HOOKS
    std::atomic<bool> end_after_next_start_ = false;
#endif
};

Launchers& launchers() {
    static auto* const one = new Launchers; // children may start until the process ends
    return *one;
}

} // namespace

bool supervisor_available() {
    return supervisor_image() >= 0;
}

std::expected<pid_t, LaunchFailure> launch_child(const ChildStart& start, bool supervised,
                                                 int report, SteadyInstant deadline) {
    return launchers().launch(start, supervised, report, deadline);
}

void start_child_launcher() {
    launchers().start_first();
}

#ifdef TESSALINE_TEST_HOOKS
void end_launcher_after_next_start_for_testing() {
    launchers().end_after_next_start();
}
#endif

std::vector<pid_t> child_launcher_pids() {
    return launchers().pids();
}

} // namespace tessaline::process_detail
