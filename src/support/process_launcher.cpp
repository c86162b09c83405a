// Our side of the child launcher (support/launcher_protocol.h): one connection, starts handed over
// one at a time, a spare launcher kept ready, and the programs both run from.

#include "support/launcher_protocol.h"
#include "support/process_detail.h"
#include "support/supervisor_protocol.h"
#include "support/try.h"

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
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

// Why the launcher's program could not be made ready (an errno), once launcher_image() is < 0.
int launcher_image_error = 0;

int launcher_image() {
    static const int image = [] {
        const int made = make_image("tessaline-child-launcher", embedded_child_launcher);
        launcher_image_error = made < 0 ? errno : 0;
        return made;
    }();
    return image;
}

// One line on standard error, once per `once`.
void log_once(std::once_flag& once, const std::string& line) {
    std::call_once(once, [&] {
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    });
}

// The text of a launcher that could not be started or that ended, logged once.
constexpr std::string_view kLauncherFailed = "the child launcher could not be started";
std::once_flag launcher_failure_logged;

void log_launcher_failure(int error) {
    log_once(launcher_failure_logged, fmt::format("Child processes cannot be started: {} ({})\n",
                                                  kLauncherFailed, errno_text(error)));
}

std::once_flag in_place_logged;

void log_in_place(int error) {
    log_once(in_place_logged,
             fmt::format("Child processes start from a copy of Tessaline: the system refused to "
                         "run the child launcher from memory ({})\n",
                         errno_text(error)));
}

// The launcher in use and its spare had ended (killed, the OOM killer): the reserve, or as a last
// resort a launcher started from Tessaline itself, took over.
std::once_flag launchers_gone_logged;
std::once_flag started_here_logged;

void log_launchers_gone(bool started_here) {
    if (started_here) {
        log_once(started_here_logged,
                 "Every child launcher had ended; a new one was started from Tessaline itself, "
                 "whose start waits on any file Tessaline holds that stopped answering\n");
    } else {
        log_once(launchers_gone_logged,
                 "The child launcher in use and its spare had ended; the reserve took over\n");
    }
}

// In a copy of Tessaline made to be a launcher whose program the system would not run: what the
// exec would have closed closes (the copy is made at start, before any file that could make a
// close wait is open): every descriptor above the launcher's, and one of ours left close-on-exec
// at a place of the launcher's that it was given nothing for (our end of its connection, say,
// whose copy there would keep the connection from ever ending). Then the copy serves in the
// program's place.
[[noreturn]] void serve_in_place(pid_t served, int refused) {
    if (::syscall(SYS_close_range, kAboveLauncherFds, ~0U, 0) != 0) {
        const long open_max = ::sysconf(_SC_OPEN_MAX);
        for (long fd = kAboveLauncherFds; fd < open_max; ++fd) {
            (void)::close(static_cast<int>(fd));
        }
    }
    for (int fd = lp::kSocketFd; fd < kAboveLauncherFds; ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) != 0) {
            (void)::close(fd);
        }
    }
    lp::serve(served, refused != 0 ? refused : ENOEXEC);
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
    if (image >= 0) {
        ::syscall(SYS_execveat, image, "", argv, no_environment, AT_EMPTY_PATH);
        // A system that refuses to run a program from a descriptor may still run it by its path.
        std::array<char, 32> path{};
        std::snprintf(path.data(), path.size(), "/proc/self/fd/%d", image);
        ::execve(path.data(), argv, no_environment);
    }
    serve_in_place(::getppid(), image >= 0 ? errno : launcher_image_error);
}

// One launcher, as we hold it.
struct Launcher {
    pid_t pid = -1;
    UniqueFd pidfd;
    UniqueFd socket;
    int spares_asked = 0; // spare requests whose replies have not been read
};

// Starts a launcher from this process, with `started_pid` (see lp::kStartedPidFd; -1: none). Only
// the first one should come from here: our exec closes what we hold, which could wait on a file
// system that stopped answering; replacements are spares the launcher made. Does not wait for
// the launcher's exec. Where the system refuses its program, the copy serves in its place.
std::expected<Launcher, int> start_launcher_here(int started_pid) {
    const int image = launcher_image();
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

// Whether the launcher has ended: its pidfd says so. A child held in its start holds a copy of the
// launcher's end of the connection, so the connection alone may not tell.
bool has_ended(const Launcher& launcher) {
    pollfd ended{launcher.pidfd.get(), POLLIN, 0};
    return launcher.pidfd && ::poll(&ended, 1, 0) == 1;
}

// Sends `request` with `fds`; a launcher that has not taken the spare requests ahead of it by
// `deadline`, so that the connection has no room, did not answer.
std::expected<void, RequestFailure> send_request(Launcher& launcher, const std::string& request,
                                                 std::span<const int> fds, SteadyInstant deadline) {
    if (has_ended(launcher)) {
        return std::unexpected(RequestFailure{Unanswered::not_sent, ESRCH});
    }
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
    while (::sendmsg(launcher.socket.get(), &message, MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN) {
            return std::unexpected(RequestFailure{Unanswered::not_sent, errno});
        }
        // Spare requests ahead of a large start fill the connection until the launcher takes them.
        std::array<pollfd, 2> events{pollfd{launcher.socket.get(), POLLOUT, 0},
                                     pollfd{launcher.pidfd.get(), POLLIN, 0}};
        const int ready = ::poll(events.data(), launcher.pidfd ? 2 : 1, poll_timeout(deadline));
        if (ready == 0) {
            return std::unexpected(RequestFailure{Unanswered::no_answer, ETIMEDOUT});
        }
        if (ready > 0 && events[1].revents != 0) {
            return std::unexpected(RequestFailure{Unanswered::not_sent, ESRCH});
        }
    }
    return {};
}

// The launcher's next message, by `deadline`.
std::expected<Answer, RequestFailure> receive_message(Launcher& launcher, SteadyInstant deadline) {
    for (;;) {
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

constexpr auto kSpareKind = static_cast<std::uint32_t>(lp::RequestKind::spare);

// Launchers kept ready besides the one in use: its spare, and a reserve for when both the one in
// use and its spare have ended (killed, the OOM killer). Each is a copy of a launcher, made
// without waiting, so a start never waits for one and a late one never counts against the
// launcher that makes it. Only with all of them gone does a launcher come from us.
constexpr std::size_t kReadyLaunchers = 2;

// How long the end of the program waits for a start under way to hand the launchers back.
constexpr std::chrono::milliseconds kEndAllWait{500};

// The launchers of this process: the one in use and those kept ready.
class Launchers {
public:
    std::expected<pid_t, LaunchFailure> launch(const ChildStart& start, bool supervised, int report,
                                               SteadyInstant deadline) {
        std::unique_lock lock(mutex_, deadline);
        if (!lock) {
            return std::unexpected(LaunchFailure{true, {}});
        }
        if (ended_) {
            return std::unexpected(LaunchFailure{false, "the program is ending"});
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
        int gone = 0;     // launchers found gone for this start
        int why_gone = 0; // why the last of them could not take the request
        for (bool started_here = false;;) {
            if (!active_ && ready_.empty()) {
                if (started_here) {
                    log_launcher_failure(why_gone);
                    return std::unexpected(LaunchFailure{false, std::string(kLauncherFailed)});
                }
                started_here = true;
                if (started_any_) {
                    log_launchers_gone(true);
                }
            } else if (gone >= 2 && !active_) {
                log_launchers_gone(false);
            }
            if (auto ready = ensure_active(); !ready) {
                log_launcher_failure(ready.error());
                return std::unexpected(LaunchFailure{false, std::string(kLauncherFailed)});
            }
            // What the page holds is the previous start's child, whose start was answered: a
            // lost start must not take it for its own.
            if (started_pid_ != nullptr) {
                started_pid_->store(0);
            }
            auto answer = ask(request, {fds.data(), count}, deadline);
            if (!answer && answer.error().error == EMSGSIZE) {
                return std::unexpected(LaunchFailure{
                    false, "its arguments and environment are too long to hand over"});
            }
            if (!answer) {
                const bool sent = answer.error().what == Unanswered::no_answer;
                retire_active();
                end_lost_start(start);
                if (!sent) {
                    ++gone;
                    why_gone = answer.error().error;
                    continue;
                }
                const bool timed_out = answer.error().error == ETIMEDOUT;
                if (!timed_out) {
                    log_launcher_failure(answer.error().error);
                }
                return std::unexpected(LaunchFailure{timed_out, std::string(kLauncherFailed)});
            }
            ask_for_ready_launchers();
            if (answer->reply.error != 0 || answer->reply.pid <= 0) {
                const int error = answer->reply.error != 0 ? answer->reply.error : EPROTO;
                return std::unexpected(LaunchFailure{false, errno_text(error)});
            }
            return static_cast<pid_t>(answer->reply.pid);
        }
    }

    // Starts the first launcher of this process, when it has none, and asks it for those kept
    // ready: all of them exist before any other tool's file is opened.
    void start_first() {
        std::lock_guard lock(mutex_);
        forget_a_parents();
        if (!active_ && ensure_active()) {
            ask_for_ready_launchers();
        }
    }

#ifdef TESSALINE_TEST_HOOKS
    void end_after_next_start() {
        end_after_next_start_ = true;
    }
#endif

    // Ends every launcher, for a program that ends: the one in use first, and once it is dead the
    // spares it made, of which a reply not yet read is the only word (a spare nobody hears of would
    // wait for a connection that a process held by the kernel never closes). A start under way
    // keeps them, and they end with the program.
    void end_all() {
        std::unique_lock lock(mutex_, std::chrono::steady_clock::now() + kEndAllWait);
        if (!lock || owner_ != ::getpid()) {
            return;
        }
        if (active_) {
            retire_active();
        }
        for (Launcher& launcher : ready_) {
            signal_child(launcher.pidfd.get(), launcher.pid, SIGKILL);
            reap_later(launcher.pid, std::move(launcher.pidfd));
        }
        ready_.clear();
        ended_ = true;
    }

    // The one in use first, then those kept ready, once every one asked for has come (or a start's
    // limit has passed).
    std::vector<pid_t> pids() {
        std::lock_guard lock(mutex_);
        std::vector<pid_t> pids;
        if (owner_ != ::getpid()) {
            return pids;
        }
        const SteadyInstant deadline = std::chrono::steady_clock::now() + kChildStartLimit;
        while (active_ && active_->spares_asked > 0) {
            auto message = receive_message(*active_, deadline);
            if (!message) {
                break;
            }
            take_message(std::move(*message));
        }
        if (active_) {
            pids.push_back(active_->pid);
        }
        for (const auto& launcher : ready_) {
            pids.push_back(launcher.pid);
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
        ready_.clear();
        // The page is shared with the process we are a copy of: ours is another.
        if (started_pid_ != nullptr) {
            ::munmap(started_pid_, sizeof *started_pid_);
            started_pid_ = nullptr;
        }
        started_page_.reset();
        started_any_ = false;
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
        if (!ready_.empty()) {
            active_ = std::move(ready_.front());
            ready_.pop_front();
            return {};
        }
        auto started = lasting_thread_.start_launcher(started_pid_page());
        if (!started) {
            return std::unexpected(started.error());
        }
        active_ = std::move(*started);
        started_any_ = true;
        return {};
    }

    // Hands `request` to the launcher in use and waits for its answer, taking the replies to
    // spare requests that come before it.
    std::expected<Answer, RequestFailure> ask(const std::string& request, std::span<const int> fds,
                                              SteadyInstant deadline) {
        TRY(send_request(*active_, request, fds, deadline));
        for (;;) {
            auto message = receive_message(*active_, deadline);
            if (!message) {
                return message;
            }
            if (message->reply.kind != kSpareKind && message->reply.kind != lp::kRunsInPlace) {
                return message;
            }
            take_message(std::move(*message));
        }
    }

    // A message of the launcher in use that answers no start: a spare, or the word that it runs
    // in a copy of us.
    void take_message(Answer message) {
        if (message.reply.kind == lp::kRunsInPlace) {
            log_in_place(message.reply.error);
            return;
        }
        --active_->spares_asked;
        if (message.reply.error != 0 || message.reply.pid <= 0) {
            return;
        }
        const auto pid = static_cast<pid_t>(message.reply.pid);
        UniqueFd pidfd(open_pidfd(pid));
        if (!message.handed) {
            // Without its connection it ends at once; it is ours to reap.
            signal_child(pidfd.get(), pid, SIGKILL);
            reap_later(pid, std::move(pidfd));
            return;
        }
        ready_.push_back(Launcher{pid, std::move(pidfd), std::move(message.handed)});
    }

    // Asks the launcher in use for those kept ready that are missing, without waiting: their
    // replies are read with the next start's (or as it is retired).
    void ask_for_ready_launchers() {
        lp::RequestHeader header;
        header.kind = kSpareKind;
        const std::string request(reinterpret_cast<const char*>(&header), sizeof header);
        while (active_ &&
               ready_.size() + static_cast<std::size_t>(active_->spares_asked) < kReadyLaunchers) {
            if (!send_request(*active_, request, {}, SteadyInstant{})) {
                return; // the next start finds out why
            }
            ++active_->spares_asked;
        }
    }

    // Ends the launcher in use (it stopped answering, or has gone); the reaper reaps it. The
    // spares it made and had told of before are kept.
    void retire_active() {
        signal_child(active_->pidfd.get(), active_->pid, SIGKILL);
        // A launcher killed in the middle of a start or of a spare still makes that child, writes
        // its pid to the page or sends its reply, before it dies: the page and the replies are
        // read only once it is dead (it holds nothing a file system could stop, so that comes at
        // once; the bound is for a stranger who stopped it).
        if (active_->pidfd) {
            pollfd died{active_->pidfd.get(), POLLIN, 0};
            (void)::poll(&died, 1, static_cast<int>(kChildEndGrace.count()));
        }
        while (active_->spares_asked > 0) {
            auto message = receive_message(*active_, SteadyInstant{});
            if (!message) {
                break;
            }
            take_message(std::move(*message));
        }
        reap_later(active_->pid, std::move(active_->pidfd));
        active_.reset();
    }

    std::timed_mutex mutex_;
    LastingThread lasting_thread_;
    pid_t owner_ = 0; // the process whose launchers these are
    std::optional<Launcher> active_;
    std::deque<Launcher> ready_; // the spare first, then the reserve
    bool started_any_ = false;   // a launcher came from us before: another one is a last resort
    bool ended_ = false;         // the program ends: no launcher any more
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

void end_child_launchers() {
    launchers().end_all();
}

} // namespace tessaline::process_detail
