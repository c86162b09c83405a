/*
 * Finds a provider's command-line tool, starts it under fixed process settings and, for tools that
 * print one JSON document, carries the run through to a parsed value. run_cli_json starts the
 * child through spawn_usage_reader, then lets a CliOutputThread collect the output and pass it
 * back as a single message over a channel. The calling thread waits for that message, then for the
 * exit, and parses last, with a fixed text for each failure after the start. Cleanup rests on
 * destructors, so the order in which the locals are declared matters.
 */
#include "additional/cli/cli_runner.h"
#include "support/page_text.h"

#include "additional/cli/channel.h"
#include "support/json.h"
#include "support/unique_fd.h"

#include <cstdint>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <utility>

namespace tessaline {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoUsageStreamMessage =
    page_text("The provider returned no usage stream.");
constexpr std::string_view kCommandTimedOutMessage =
    page_text("The provider usage command timed out.");
constexpr std::string_view kStreamUnreadableMessage =
    page_text("The provider usage stream could not be read.");
constexpr std::string_view kStreamTooLargeMessage =
    page_text("The provider usage stream exceeds the read limit.");
constexpr std::string_view kExitUnclearMessage =
    page_text("The provider usage reader did not exit cleanly.");
constexpr std::string_view kNotFinishedMessage =
    page_text("The provider usage reader did not finish.");
constexpr std::string_view kToolFailedMessage =
    page_text("The provider usage reader failed. Open its CLI and check your sign-in.");
constexpr std::string_view kUnsupportedFormatMessage =
    page_text("The provider CLI returned an unsupported usage format.");

using OutputMessage = std::expected<std::string, std::error_code>;

// Uses stat, not lstat, so a link to a regular file is accepted; a dangling link or a folder is
// not.
bool is_regular_file_followed(const fs::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::unexpected<std::string> failure(std::string_view message) {
    return std::unexpected(std::string(message));
}

// The whole output, but never more than `limit` bytes.
OutputMessage read_output(LineReader& lines, std::size_t limit) {
    std::string bytes;
    std::string line;
    // The remaining allowance shrinks with each line, and the loop condition keeps it at 1 or more
    // when it is passed on.
    while (bytes.size() < limit) {
        const auto got = lines.read_line(line, limit - bytes.size());
        // A read error discards what was collected so far, so a partial document is never handed
        // on as a whole one.
        if (!got) {
            return std::unexpected(got.error());
        }
        if (*got == 0) {
            break;
        }
        bytes += line;
    }
    return bytes;
}

} // namespace

CliSearch find_cli(const CliSearchContext& context, std::initializer_list<std::string_view> names,
                   const std::array<std::string_view, 2>& home_folders, SteadyInstant deadline) {
    // The order in which folders are appended is the search priority: PATH, then the system
    // folders, then the home folders.
    std::vector<fs::path> folders = cli_path_folders(context);
    for (auto& folder : cli_system_bin_folders(context)) {
        folders.push_back(std::move(folder));
    }
    // Without a known home folder, the home candidates are left out and the search still runs.
    if (context.home) {
        for (std::string_view folder : home_folders) {
            folders.push_back(*context.home / folder);
        }
    }
    return find_in_folders(folders, {names.begin(), names.end()}, is_regular_file_followed,
                           deadline);
}

fs::path cli_working_folder(const CliSearchContext& context) {
    // A relative or empty TMPDIR falls back to /tmp. Whether the folder exists is not checked
    // here.
    if (auto value = env_get(context.env, "TMPDIR"); value && fs::path(*value).is_absolute()) {
        return fs::path(*value);
    }
    return "/tmp";
}

std::expected<ChildProcess, std::string> spawn_usage_reader(SpawnOptions options) {
    // The tool's start goes into its working folder, which may be on a drive that stopped
    // answering: a start held there would take its whole limit and name only the tool.
    if (options.cwd) {
        // The look gets its own copy of the path, so it does not depend on the lifetime of
        // `options`. Only its error is examined here, not the value it returns.
        auto answered = look_at_folder(*options.cwd, [folder = *options.cwd] {
            UniqueFd opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            return opened.valid();
        });
        if (!answered) {
            return std::unexpected(std::move(answered.error()));
        }
    }
    // These settings overwrite the caller's. Standard input is left as the caller chose, since
    // some tools need requests written to them.
    options.new_process_group = true;
    options.die_with_parent = true;
    options.pipe_stdout = true;
    options.pipe_stderr = false;
    const StartAttempt attempt{options.program, options.start_limit};
    auto child = spawn_process(options);
    if (!child) {
        return std::unexpected(
            failed_start_text(attempt, std::move(child.error()), kCliStartFailedMessage));
    }
    return std::move(*child);
}

CliOutputThread::~CliOutputThread() {
    // A reader whose start failed early has no stop signal, and one that was never started has no
    // thread, hence the two separate checks. The signal must be raised before the join, or the
    // join could wait on a read that does not end. The descriptor closes after this body, when the
    // thread no longer uses it.
    if (stop_) {
        std::uint64_t one = 1;
        (void)!::write(stop_.get(), &one, sizeof one);
    }
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool CliOutputThread::make_stop() {
    // The counter starts at 0, so the descriptor is not readable until the destructor adds 1.
    stop_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    return stop_.valid();
}

StopCliRunAtEnd::~StopCliRunAtEnd() {
    child_.end();
}

std::expected<nlohmann::json, std::string> run_cli_json(const CliSearchContext& context,
                                                        const fs::path& program,
                                                        const std::array<std::string, 4>& args,
                                                        const CliRunLimits& limits) {
    SpawnOptions options;
    options.program = program;
    options.args.assign(args.begin(), args.end());
    options.env = context.env;
    // These go on top of the context's environment for each run made through this function,
    // whichever program it is given.
    env_set(options.env, "ARKCLI_NO_UPDATE_NOTIFIER", "1");
    env_set(options.env, "ARKCLI_CALLER_TYPE", "ai_agent");
    env_set(options.env, "ARKCLI_CALLER_NAME", "tessaline");
    env_set(options.env, "ARKCLI_SKILL_NAME", "arkcli-usage");
    options.cwd = cli_working_folder(context);
    auto started = spawn_usage_reader(std::move(options));
    if (!started) {
        return std::unexpected(std::move(started.error()));
    }
    ChildProcess& child = *started;
    // Declared after the child and before the reader, so on return the reader is joined first,
    // then the run is ended, and the child object goes last.
    StopCliRunAtEnd stop(child);

    UniqueFd output = child.take_stdout();
    if (!output) {
        return failure(kNoUsageStreamMessage);
    }
    CliOutputThread reader;
    // One slot is enough, because the thread sends exactly one message and its send therefore
    // never waits for room.
    auto [sender, receiver] = Channel<OutputMessage>::open(1);
    // Asking for one byte over the cap tells a full output from an oversized one: 1048576 bytes
    // pass the size check below, while 1048577 fail it.
    if (!reader.start(std::move(output), [sender = std::move(sender)](LineReader& lines) mutable {
            (void)sender.send(read_output(lines, kMaxCliOutputBytes + 1));
        })) {
        return failure(kStreamUnreadableMessage);
    }

    auto message = receiver.receive_until(std::chrono::steady_clock::now() + limits.output_wait);
    if (!message) {
        return failure(kCommandTimedOutMessage);
    }
    if (!*message) {
        return failure(kStreamUnreadableMessage);
    }
    const std::string& bytes = **message;
    if (bytes.size() > kMaxCliOutputBytes) {
        return failure(kStreamTooLargeMessage);
    }
    // The exit is awaited only after the output was read, because a tool blocked on a full pipe
    // could not exit. Its time starts now, so a slow answer does not use it up.
    auto status = child.wait_exit_until(std::chrono::steady_clock::now() + limits.exit_wait);
    if (!status) {
        return failure(kExitUnclearMessage);
    }
    if (!*status) {
        return failure(kNotFinishedMessage);
    }
    // Checked before parsing, so well-formed JSON from a tool that failed or was killed by a
    // signal is still refused.
    if (!WIFEXITED(**status) || WEXITSTATUS(**status) != 0) {
        return failure(kToolFailedMessage);
    }
    auto value = parse_json(bytes);
    if (!value) {
        return failure(kUnsupportedFormatMessage);
    }
    return std::move(*value);
}

} // namespace tessaline
