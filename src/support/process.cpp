/*
 * Starts child processes, feeds and reads their pipes, waits for them and ends them, and edits the
 * "KEY=VALUE" lists they are started with. spawn_process makes the pipes, has the child started
 * and wraps the result in a ChildProcess, which owns the pid, the pidfd and our pipe ends. Waiting
 * has two steps, seeing the exit and then reaping, and signals are sent only before reaping, while
 * the pid cannot name another process. run_with_deadline joins these parts: one thread drains the
 * output while the caller writes the input and waits.
 */
#include "support/process.h"
#include "support/process_detail.h"
#include "support/try.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <fmt/core.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tessaline {

using namespace process_detail;

namespace {

// A close-on-exec pipe.
std::expected<std::array<UniqueFd, 2>, int> make_pipe() {
    std::array<int, 2> raw{};
    // O_CLOEXEC is set as the pipe is made, so a program started by another thread at that moment
    // cannot inherit it. Index 0 is the read end, index 1 the write end.
    if (::pipe2(raw.data(), O_CLOEXEC) != 0) {
        return std::unexpected(errno);
    }
    return std::array<UniqueFd, 2>{UniqueFd(raw[0]), UniqueFd(raw[1])};
}

// The default ceiling of /proc/sys/fs/pipe-max-size.
constexpr std::size_t kLargestPipe = 1024 * 1024;

// Keeps what fits under `limit` and notes whether anything was dropped.
void keep_bytes(CapturedOutput& out, const char* data, std::size_t size, std::size_t limit) {
    // Cannot wrap below zero as long as every call for `out` passes the same limit, since no more
    // than the room left is ever appended. With a limit of 10 and 8 bytes held, a chunk of 5 adds
    // 2 and sets over_limit; a chunk of exactly 2 leaves it unset.
    std::size_t room = limit - out.bytes.size();
    std::size_t kept = std::min(room, size);
    out.bytes.append(data, kept);
    if (kept < size) {
        out.over_limit = true;
    }
}

// Reads `fd` to its end. When `stop_fd` is valid and becomes readable the child is gone, so
// all it wrote sits in the pipe: reading goes on while data is ready, for at most one pipe's
// capacity, then ends. A descendant may still hold the pipe open (or keep writing to it) and
// would otherwise keep us waiting for an end that never comes.
std::expected<CapturedOutput, std::string> read_capped(int fd, std::size_t limit, int stop_fd) {
    CapturedOutput out;
    std::array<char, 16384> buffer{};
    bool stopping = false;
    std::size_t drain_left = 0;
    for (;;) {
        if (stopping && drain_left == 0) {
            return out;
        }
        std::array<pollfd, 2> fds{pollfd{fd, POLLIN, 0}, pollfd{stop_fd, POLLIN, 0}};
        // Once stopping, the stop descriptor is left out. Nobody reads it, so it stays readable,
        // and poll would then never return the 0 that ends the draining.
        nfds_t count = (stop_fd >= 0 && !stopping) ? 2 : 1;
        int ready = ::poll(fds.data(), count, stopping ? 0 : -1);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(
                fmt::format("Reading a child's output failed: {}", errno_text(errno)));
        }
        if (ready == 0) {
            return out; // stopping, and nothing is left to read
        }
        if (count == 2 && (fds[1].revents & POLLIN) != 0) {
            stopping = true;
            // The budget is what the pipe could hold when the child ended. A descendant that keeps
            // writing can therefore stretch the reading by a bounded amount only.
            int capacity = ::fcntl(fd, F_GETPIPE_SZ);
            drain_left = capacity > 0 ? static_cast<std::size_t>(capacity) : kLargestPipe;
        }
        // Only the stop descriptor fired, so a read here could block; the next round polls without
        // waiting. Testing for any event, not just POLLIN, lets a bare hang-up through to read,
        // which then returns 0 for the end.
        if (fds[0].revents == 0) {
            continue;
        }
        ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got == 0) {
            return out;
        }
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return std::unexpected(
                fmt::format("Reading a child's output failed: {}", errno_text(errno)));
        }
        keep_bytes(out, buffer.data(), static_cast<std::size_t>(got), limit);
        if (stopping) {
            // The min keeps the unsigned count from wrapping: with 100 bytes left and 300 read it
            // becomes 0, and the next round returns. Discarded bytes count too.
            drain_left -= std::min(drain_left, static_cast<std::size_t>(got));
        }
    }
}

} // namespace

ChildProcess::ChildProcess(pid_t pid, UniqueFd pidfd, UniqueFd in, UniqueFd out, UniqueFd err,
                           bool own_group, bool supervised) noexcept
    : pid_(pid), pidfd_(std::move(pidfd)), stdin_(std::move(in)), stdout_(std::move(out)),
      stderr_(std::move(err)), own_group_(own_group), supervised_(supervised) {}

// The source is left with pid -1, which makes finished() true, so its destructor signals and reaps
// nothing. status_ goes through exchange because a moved-from optional would still hold its value.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), pidfd_(std::move(other.pidfd_)),
      stdin_(std::move(other.stdin_)), stdout_(std::move(other.stdout_)),
      stderr_(std::move(other.stderr_)), own_group_(other.own_group_),
      supervised_(other.supervised_), status_(std::exchange(other.status_, std::nullopt)),
      lost_(std::exchange(other.lost_, false)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    // Without this test, assigning a child to itself would end it. Otherwise the child held so far
    // is ended before its fields are overwritten, which can take up to the grace.
    if (this != &other) {
        end();
        pid_ = std::exchange(other.pid_, -1);
        pidfd_ = std::move(other.pidfd_);
        stdin_ = std::move(other.stdin_);
        stdout_ = std::move(other.stdout_);
        stderr_ = std::move(other.stderr_);
        own_group_ = other.own_group_;
        supervised_ = other.supervised_;
        status_ = std::exchange(other.status_, std::nullopt);
        lost_ = std::exchange(other.lost_, false);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    end();
}

void ChildProcess::end() noexcept {
    // One grace for all of it: the supervisor's, then whatever reaping the kill leaves to do.
    const SteadyInstant give_up = std::chrono::steady_clock::now() + kChildEndGrace;
    if (!finished()) {
        const RunningChild self = running();
        end_children({&self, 1}, give_up);
    }
    stdin_.reset();
    stdout_.reset();
    stderr_.reset();
    if (!finished()) {
        auto reaped = wait_until(give_up);
        // A wait that worked but holds no status is a time-out. The pid and pidfd go to the
        // reaper, and lost_ makes finished() true so that no later call signals or waits for this
        // child.
        if (reaped && !*reaped) {
            reap_later(pid_, std::move(pidfd_));
            lost_ = true;
        }
    }
    pidfd_.reset();
}

bool ChildProcess::write_stdin(std::string_view data, SteadyInstant deadline) {
    // Our end is non-blocking, so a full pipe gives EAGAIN and the wait happens in poll, where the
    // deadline applies. The deadline is looked at only then, not between writes that succeed.
    // Empty data returns true without looking at the pipe.
    while (!data.empty()) {
        if (!stdin_) {
            return false;
        }
        ssize_t written = ::write(stdin_.get(), data.data(), data.size());
        if (written > 0) {
            data.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno == EAGAIN) {
            pollfd room{stdin_.get(), POLLOUT, 0};
            int ready = ::poll(&room, 1, poll_timeout(deadline));
            if (ready == 0) {
                return false;
            }
            if (ready < 0 && errno != EINTR) {
                return false;
            }
            continue; // writable, or the reader left and the next write reports EPIPE
        }
        return false; // EPIPE, another error, or a write that took nothing
    }
    return true;
}

std::expected<std::optional<int>, std::string>
ChildProcess::wait_exit_until(SteadyInstant deadline) {
    // After reaping, the stored status is the only source: the pid may already belong to another
    // process.
    if (status_) {
        return status_;
    }
    if (pid_ <= 0 || lost_) {
        return std::unexpected(std::string("There is no child process to wait for."));
    }
    auto exited = check_exit(pid_, pidfd_.get(), deadline);
    if (!exited) {
        // Only ECHILD gives the child up. After any other error it still counts as ours, so kill
        // and end keep acting on it.
        lost_ = exited.error() == ECHILD; // reaped elsewhere (SIGCHLD ignored?): nothing to kill
        return std::unexpected(fmt::format("Waiting for child process {} failed: {}", pid_,
                                           errno_text(exited.error())));
    }
    return exited->status;
}

std::expected<std::optional<int>, std::string> ChildProcess::wait_until(SteadyInstant deadline) {
    auto exited = wait_exit_until(deadline);
    // Passes on an error, a status stored by an earlier call, or a time-out. Only a child seen to
    // have exited and not yet reaped goes on to waitpid.
    if (!exited || status_ || !*exited) {
        return exited;
    }
    // It has exited, so this does not wait.
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) {
            const int error = errno;
            lost_ = error == ECHILD;
            return std::unexpected(
                fmt::format("Waiting for child process {} failed: {}", pid_, errno_text(error)));
        }
    }
    // From here finished() is true and the pid is free for reuse, so kill and kill_group do
    // nothing.
    status_ = status;
    pidfd_.reset();
    return status_;
}

void ChildProcess::kill() {
    if (finished()) {
        return;
    }
    // The signal depends on supervised_, because SIGKILL would give a supervisor no chance to end
    // what it started.
    signal_child(pidfd_.get(), pid_, end_signal(supervised_));
}

void ChildProcess::kill_group() {
    // While the child is unreaped its pid, and so the group id, cannot be reused.
    if (finished()) {
        return;
    }
    const RunningChild self = running();
    end_children({&self, 1}, std::chrono::steady_clock::now() + kChildEndGrace);
}

void end_running_children(std::span<const RunningChild> children, std::chrono::milliseconds grace) {
    // The grace becomes one point in time shared by all the children: three children with 2000 ms
    // have 2000 ms together, not 6000.
    end_children(children, std::chrono::steady_clock::now() + grace);
}

std::expected<ChildProcess, std::string> spawn_process(const SpawnOptions& options) {
    const std::string program = options.program.string();
    auto failure = [&](int error) {
        return std::unexpected(start_failure_text(program, errno_text(error)));
    };
    if (!options.program.is_absolute()) {
        return std::unexpected(start_failure_text(program, "the path is not absolute"));
    }

    std::array<UniqueFd, 2> in_pipe;
    std::array<UniqueFd, 2> out_pipe;
    std::array<UniqueFd, 2> err_pipe;
    for (auto [wanted, pipe] :
         {std::pair{options.pipe_stdin, &in_pipe}, std::pair{options.pipe_stdout, &out_pipe},
          std::pair{options.pipe_stderr, &err_pipe}}) {
        if (wanted) {
            auto made = make_pipe();
            if (!made) {
                return failure(made.error());
            }
            *pipe = std::move(*made);
        }
    }
    ChildStart start =
        child_start(options.program, options.args, options.env, options.cwd, options.start_limit);
    start.new_process_group = options.new_process_group;
    start.die_with_parent = options.die_with_parent;
    // These are the child's ends. Our copies close when this function returns, which matters: a
    // write end kept here would stop readers of the output from ever seeing its end, and a kept
    // stdin read end would hide from write_stdin that the child is gone.
    start.streams = {in_pipe[0].get(), out_pipe[1].get(), err_pipe[1].get()};
    auto started = TRY(start_child(start));
    // The two ends of a pipe have separate status flags, so the child's stdin stays blocking, as
    // ordinary programs expect.
    if (in_pipe[1]) {
        ::fcntl(in_pipe[1].get(), F_SETFL, ::fcntl(in_pipe[1].get(), F_GETFL) | O_NONBLOCK);
    }
    return ChildProcess(started.pid, std::move(started.pidfd), std::move(in_pipe[1]),
                        std::move(out_pipe[0]), std::move(err_pipe[0]), options.new_process_group,
                        started.supervised);
}

std::expected<CapturedOutput, std::string> read_pipe_to_end(int fd, std::size_t limit) {
    // With no stop descriptor this returns only at the end of the stream or on an error, so a
    // descendant holding the write end open keeps the caller waiting.
    return read_capped(fd, limit, -1);
}

std::expected<RunResult, std::string> run_with_deadline(const SpawnOptions& options,
                                                        std::optional<std::string> stdin_data,
                                                        std::chrono::milliseconds time_limit,
                                                        std::size_t output_limit) {
    // Taken before the start, so starting uses up part of the limit: if 1000 of 5000 ms go on it,
    // 4000 remain for writing and waiting.
    const SteadyInstant deadline = std::chrono::steady_clock::now() + time_limit;
    SpawnOptions spawn_options = options;
    spawn_options.pipe_stdin = stdin_data.has_value();
    spawn_options.pipe_stdout = true;
    spawn_options.pipe_stderr = false;
    spawn_options.die_with_parent = true;

    // Made before the child, so that a failure here leaves no process to end.
    UniqueFd stop(::eventfd(0, EFD_CLOEXEC));
    if (!stop) {
        return std::unexpected(
            fmt::format("A child process could not be prepared: {}", errno_text(errno)));
    }
    ChildProcess child = TRY(spawn_process(spawn_options));

    // The reader starts before anything is written, so a child that echoes its input while we
    // are still writing can never fill both pipes and block us both.
    UniqueFd output = child.take_stdout();
    std::expected<CapturedOutput, std::string> captured;
    std::thread reader;
    try {
        reader = std::thread([&] {
            // An exception that left the thread function would end the whole program, so it
            // becomes the captured error instead.
            try {
                captured = read_capped(output.get(), output_limit, stop.get());
            } catch (const std::exception& error) {
                captured = std::unexpected(
                    fmt::format("Reading a child's output failed: {}", error.what()));
            }
        });
    } catch (const std::system_error& error) {
        // Returning here drops `child`, whose destructor ends and reaps it.
        return std::unexpected(
            fmt::format("A child process could not be watched: {}", error.what()));
    }

    if (stdin_data) {
        // The result is not needed: a child may exit properly without reading all its input, and a
        // time-out shows in the wait below. Closing stdin then gives the child its end of input,
        // without which one that reads to the end would run until the deadline.
        child.write_stdin(*stdin_data, deadline);
        child.close_stdin();
    }

    RunResult result;
    auto waited = child.wait_until(deadline);
    if (waited && *waited) {
        result.status = **waited;
    } else {
        // A wait that worked without a status timed out; a wait that failed leaves both status and
        // timed_out unset.
        result.timed_out = waited.has_value();
        child.end();
    }
    // The child is gone (or could not be waited for): whatever it wrote is in the pipe now.
    std::uint64_t one = 1;
    (void)!::write(stop.get(), &one, sizeof one);
    // Must follow the write to `stop`, or a descendant holding the pipe could keep the reader, and
    // so this join, waiting without end. `captured` belongs to the reader until the join returns.
    reader.join();
    result.out = std::move(captured);
    return result;
}

void release_child(ChildProcess child) {
    // `child` is held by value, so its destructor runs as this returns. With lost_ set it skips
    // the killing and waiting and only closes the pipes.
    if (!child.finished()) {
        reap_later(child.pid_, std::move(child.pidfd_));
        child.lost_ = true; // not ours to end any more
    }
}

const std::vector<std::string>& environment_snapshot() {
    // Built once, even when several threads make the first call. The strings are copies, so later
    // changes to the environment do not reach them.
    static const std::vector<std::string> snapshot = [] {
        std::vector<std::string> entries;
        // environ itself can be null, for example after clearenv().
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
            entries.emplace_back(*entry);
        }
        return entries;
    }();
    return snapshot;
}

namespace {

bool entry_has_key(std::string_view entry, std::string_view key) {
    // The size test keeps the index in range, and the "=" test keeps the key "PATH" from matching
    // "PATHEXT=x". An entry with an empty value, "PATH=", still matches.
    return entry.size() > key.size() && entry.starts_with(key) && entry[key.size()] == '=';
}

} // namespace

void env_set(std::vector<std::string>& env, std::string_view key, std::string_view value) {
    std::string entry = fmt::format("{}={}", key, value);
    auto first = std::find_if(env.begin(), env.end(),
                              [&](const std::string& e) { return entry_has_key(e, key); });
    if (first == env.end()) {
        env.push_back(std::move(entry));
        return;
    }
    *first = std::move(entry);
    // Starts after the replaced entry so that it survives: setting A to 9 in A=1, B=2, A=3 gives
    // A=9, B=2.
    env.erase(std::remove_if(std::next(first), env.end(),
                             [&](const std::string& e) { return entry_has_key(e, key); }),
              env.end());
}

void env_remove(std::vector<std::string>& env, std::string_view key) {
    std::erase_if(env, [&](const std::string& e) { return entry_has_key(e, key); });
}

std::optional<std::string> env_get(const std::vector<std::string>& env, std::string_view key) {
    for (const auto& entry : env) {
        if (entry_has_key(entry, key)) {
            // Everything after the first "=" is the value, so "A=b=c" gives "b=c" and "A=" gives
            // an empty string, distinct from none. With duplicates the first entry counts, the
            // same one env_set replaces.
            return entry.substr(key.size() + 1);
        }
    }
    return std::nullopt;
}

} // namespace tessaline
