#pragma once

// Running a provider's own command-line tool to read its usage: finding the tool, starting it
// in a process group of its own with its error output discarded, and ending every run so that
// neither the tool nor anything it started outlives the read. For a tool that answers one JSON
// document per call, the whole run: command line, environment, deadline, output cap, exit
// status and JSON check, with a fixed message for each way it can fail.

#include "providers/cli_discovery.h"
#include "support/line_reader.h"
#include "support/page_text.h"
#include "support/process.h"
#include "support/unique_fd.h"

#include <array>
#include <chrono>
#include <expected>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

namespace tessaline {

inline constexpr std::string_view kCliStartFailedMessage =
    page_text("The provider usage reader could not start.");

// How long a one-answer tool may take: for its output, then for its exit once the output ended.
struct CliRunLimits {
    std::chrono::milliseconds output_wait{20'000};
    std::chrono::milliseconds exit_wait{1'000};
};

inline constexpr std::size_t kMaxCliOutputBytes = 1024 * 1024;

// The first of `names` found, folder by folder (every name in a folder before the next folder):
// the absolute PATH folders, the system bin folders, then `home_folders` in the home folder. A
// candidate counts when it is a regular file, links followed; the execute permission is not
// examined. Each folder is looked at within `deadline` (find_in_folders): a folder that stopped
// answering holds the search no longer, and its text is the error when nothing was found.
CliSearch find_cli(const CliSearchContext& context, std::initializer_list<std::string_view> names,
                   const std::array<std::string_view, 2>& home_folders,
                   SteadyInstant deadline = std::chrono::steady_clock::now() + kFolderLookLimit);

// Where the tools run: $TMPDIR of the context when it is an absolute path, else "/tmp".
std::filesystem::path cli_working_folder(const CliSearchContext& context);

// Starts `options` (its program, arguments, environment, working folder and input set by the
// caller) as the leader of a new process group, output piped, error output discarded, killed
// when the calling thread (or the whole program) ends. The working folder is looked at first
// (look_at_folder): one that does not answer gives its text within the look's limit. A start
// that is held gives the text naming the tool (failed_start_text), any other
// kCliStartFailedMessage.
std::expected<ChildProcess, std::string> spawn_usage_reader(SpawnOptions options);

// Ends a run when dropped, on every way out of a read, as every run ends (ChildProcess::end):
// everything the tool started, its process group while the leader is unreaped, its pipes, then
// the leader reaped, all within kChildEndGrace whatever the tool's helpers do. Never fails.
class [[nodiscard]] StopCliRunAtEnd {
public:
    explicit StopCliRunAtEnd(ChildProcess& child) : child_(child) {}
    StopCliRunAtEnd(const StopCliRunAtEnd&) = delete;
    StopCliRunAtEnd& operator=(const StopCliRunAtEnd&) = delete;
    ~StopCliRunAtEnd();

private:
    ChildProcess& child_;
};

// The reader of a tool's output, on a thread of its own. Every read waits on the pipe and on a
// stop signal together; dropping the reader raises the signal, so the reading ends then and there
// even when a helper of the tool that left for a session of its own still holds the output
// open, and joins the thread: no thread or pipe end outlives the run. Declare it before anything
// its body waits on (a channel's receiver), so that those are gone before it is joined.
class CliOutputThread {
public:
    CliOutputThread() = default;
    CliOutputThread(const CliOutputThread&) = delete;
    CliOutputThread& operator=(const CliOutputThread&) = delete;
    ~CliOutputThread();

    // Runs `body(lines)` on the thread, `lines` reading `output`, which is closed when the body
    // returns. False when the thread or its stop signal could not be made.
    template <typename Body> bool start(UniqueFd output, Body body) {
        if (!make_stop()) {
            return false;
        }
        try {
            thread_ = std::thread(
                [stop = stop_.get(), output = std::move(output), body = std::move(body)]() mutable {
                    {
                        LineReader lines(output.get(), stop);
                        body(lines);
                    }
                    output.reset();
                });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

private:
    bool make_stop();

    UniqueFd stop_;
    std::thread thread_;
};

// Runs the tool once with `args`, the context's environment plus the Ark CLI's caller settings,
// no input, in the working folder; its whole output must be one JSON value and it must exit
// with code 0.
std::expected<nlohmann::json, std::string> run_cli_json(const CliSearchContext& context,
                                                        const std::filesystem::path& program,
                                                        const std::array<std::string, 4>& args,
                                                        const CliRunLimits& limits = {});

} // namespace tessaline
