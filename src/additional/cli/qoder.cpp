/*
 * Talks to the Qoder tool over its standard input and output in JSON lines and maps the account
 * quota it reports. read_qoder_usage starts the tool, and read_qoder_lines parses its output on a
 * second thread, passing values through a bounded channel. send_qoder_control_request writes a
 * request and takes values from that channel until the matching response arrives; it runs first
 * for "initialize", then for "get_usage_info", on the same child and receiver. map_qoder_usage
 * works separately on the stored answer and adds a percentage row, an amount row or both for a
 * bucket.
 */
#include "additional/cli/qoder.h"
#include "support/page_text.h"

#include "support/json.h"
#include "support/line_reader.h"
#include "support/text.h"
#include "support/unique_fd.h"
#include "support/write_formatted.h"

#include <algorithm>
#include <array>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <utility>

namespace tessaline {

namespace {

constexpr std::string_view kNoQoderMessage =
    page_text("Install the official Qoder CLI and sign in there, then connect again.");
constexpr std::string_view kNoInputMessage = page_text("Qoder input is unavailable.");
constexpr std::string_view kNoOutputMessage = page_text("Qoder output is unavailable.");
constexpr std::string_view kNotSentMessage = page_text("Qoder's usage request could not be sent.");
constexpr std::string_view kNoAnswerMessage =
    page_text("Qoder did not return usage in time. Open Qoder, sign in and retry.");
constexpr std::string_view kExitedMessage =
    page_text("Qoder exited without returning usage. Run Qoder in a terminal to check its "
              "sign-in, then retry.");
constexpr std::string_view kKilledMessage =
    page_text("Qoder crashed or was killed before returning usage. Retry, or reinstall Qoder if "
              "it keeps happening.");
constexpr std::string_view kOutputClosedMessage =
    page_text("Qoder closed its output without returning usage. Update Qoder, then retry.");
constexpr std::string_view kInteractiveMessage = page_text(
    "Qoder requested an interactive action. Open Qoder separately; Tessaline does not approve "
    "tools or sign-in actions.");
constexpr std::string_view kNotSuccessMessage =
    page_text("Qoder could not read account usage. Open Qoder and check its sign-in.");
constexpr std::string_view kTooManyUnrelatedMessage =
    page_text("Qoder returned too many unrelated control messages.");
constexpr std::string_view kUnreadableMessage =
    page_text("Qoder's usage response could not be read.");
constexpr std::string_view kTooLargeMessage =
    page_text("Qoder's usage response exceeds the read limit.");
constexpr std::string_view kUnsupportedMessage =
    page_text("Qoder returned an unsupported usage response.");
constexpr std::string_view kQoderNotice = page_text(
    "Account quota reported by Qoder CLI's get_usage_info control request. No prompt is sent, "
    "and session credits are not added to account usage. Qoder manages its own sign-in. No reset "
    "time or dollar conversion is inferred.");

// The first limit covers the whole run, both requests together; the second covers a single line.
constexpr std::size_t kOutputBudget = 1024 * 1024;
constexpr std::size_t kMaxLineBytes = 256 * 1024;
constexpr std::size_t kChannelSlots = 4;
constexpr std::size_t kMaxUnitBytes = 32;

// One output line of the tool: its JSON value, or why reading stopped or failed.
using QoderControlMessage = std::expected<nlohmann::json, std::string>;
using QoderChannel = Channel<QoderControlMessage>;

std::unexpected<std::string> failure(std::string_view message) {
    return std::unexpected(std::string(message));
}

// Reads the tool's output lines within their limits and hands each over until the output
// ends, a limit or read failure stops it, or nobody listens any more.
void read_qoder_lines(LineReader& reader, QoderChannel::Sender& sender) {
    std::string line;
    std::size_t budget = kOutputBudget;
    for (;;) {
        // One extra byte is requested so that an oversized line shows itself. With the full
        // budget, min(1048576, 262144) + 1 asks for 262145 bytes: a line of 262144 passes, and a
        // count of 262145 is refused below. Once the budget is 0, a single further byte is too
        // much, yet the end of output is still recognised.
        const auto got = reader.read_line(line, std::min(budget, kMaxLineBytes) + 1);
        if (!got) {
            (void)sender.send(failure(kUnreadableMessage));
            return;
        }
        // The end of output sends no message. The receiver learns of it as `closed` when the
        // sender is destroyed along with the thread's body, after taking what was still queued.
        if (*got == 0) {
            return;
        }
        if (*got > kMaxLineBytes || *got > budget) {
            (void)sender.send(failure(kTooLargeMessage));
            return;
        }
        // Charged before the blank-line test, so an endless run of blank lines also uses up the
        // budget.
        budget -= *got;
        if (trim_ascii_white_space(line).empty()) {
            continue;
        }
        auto value = parse_json(line);
        // A line that is not JSON is reported but does not stop the reading; a send returns false
        // once the receiver is gone, and that ends the loop.
        const bool sent =
            value ? sender.send(std::move(*value)) : sender.send(failure(kUnsupportedMessage));
        if (!sent) {
            return;
        }
    }
}

// How the tool ended, once it stopped listening or talking before it answered: it exited, or a
// signal ended it. None when it still runs at `deadline`.
std::optional<std::string_view> how_qoder_ended(ChildProcess& child, SteadyInstant deadline) {
    const auto status = child.wait_exit_until(deadline);
    // A failed wait is treated like a tool that still runs: the caller then falls back to its own
    // message.
    if (!status || !*status) {
        return std::nullopt;
    }
    // The exit code plays no part here: leaving with code 0 before answering is still reported as
    // an exit without usage.
    return WIFSIGNALED(**status) ? kKilledMessage : kExitedMessage;
}

// Sends one request and returns the payload of its response. Call it for one request at a time,
// since both calls read the same channel and a response with another id is counted as unrelated
// and dropped.
std::expected<nlohmann::json, std::string>
send_qoder_control_request(ChildProcess& child, QoderChannel::Receiver& answers,
                           std::string_view request_id, std::string_view operation) {
    nlohmann::json request;
    request["request"] = {{"subtype", operation}, {"type", operation}};
    request["request_id"] = request_id;
    request["type"] = "control_request";
    // Each request must end in a newline, since the tool's input is a stream of JSON lines. A
    // failed write often means the tool has gone, so up to one second is spent learning how it
    // ended before the general message is used.
    if (!write_formatted(child, std::chrono::steady_clock::now() + kQoderAnswerWait, "{}\n",
                         write_json_compact(request))) {
        return failure(
            how_qoder_ended(child, std::chrono::steady_clock::now() + CliRunLimits{}.exit_wait)
                .value_or(kNotSentMessage));
    }
    // Set once, before the loop, so unrelated messages cannot extend the wait. Writing the request
    // had a separate limit of the same length.
    const auto deadline = std::chrono::steady_clock::now() + kQoderAnswerWait;
    std::size_t unrelated = 0;
    for (;;) {
        auto message = answers.receive_until(deadline);
        if (!message) {
            if (message.error() == ReceiveFailure::timed_out) {
                return failure(kNoAnswerMessage);
            }
            // Its output ended: as a rule it exited. Its exit is reported once its supervisor
            // has ended what it left, which takes as long as that takes (a helper held by a hung
            // file system), so it is waited for as long as the answer would have been.
            return failure(how_qoder_ended(child, deadline).value_or(kOutputClosedMessage));
        }
        // The channel delivered, but what it carried is the reading thread's own failure, whose
        // text is passed on unchanged.
        if (!*message) {
            return std::unexpected(std::move(message->error()));
        }
        const nlohmann::json& value = **message;
        const auto& type = member_at(value, {"type"});
        // The tool is asking us for something here. Nothing in this exchange can answer it, so the
        // read ends at once instead of waiting for the deadline.
        if (is_json_text(type, "control_request")) {
            return failure(kInteractiveMessage);
        }
        // Both the type and the id must match; a late response to the first request is thus not
        // taken for the usage answer.
        if (is_json_text(type, "control_response") &&
            is_json_text(member_at(value, {"response", "request_id"}), request_id)) {
            if (!is_json_text(member_at(value, {"response", "subtype"}), "success")) {
                return failure(kNotSuccessMessage);
            }
            return member_at(value, {"response", "response"});
        }
        // The count starts afresh for each request. The message that reaches kMaxUnrelatedMessages
        // already fails, so one fewer than that can be skipped.
        if (++unrelated >= kMaxUnrelatedMessages) {
            return failure(kTooManyUnrelatedMessage);
        }
    }
}

// Ties a quota object in the answer to its row label and to the field that holds its upper bound,
// which is not named alike in all of them.
struct Bucket {
    std::string_view key;
    std::string_view label;
    std::string_view total_key;
};

// The array order is the row order. The organization entry takes its bound from "cap": used 30
// with cap 120 is measured against 120, and a "total" there would be ignored.
constexpr std::array<Bucket, 3> kBuckets{{
    {"userQuota", page_text("Plan allowance"), "total"},
    {"addOnQuota", page_text("Add-on allowance"), "total"},
    {"orgResourcePackage", page_text("Organization allowance"), "cap"},
}};

} // namespace

std::expected<nlohmann::json, std::string> read_qoder_usage(const CliSearchContext& tools) {
    // Within one folder "qodercli" wins over "qoder", but a "qoder" in an earlier folder wins over
    // a "qodercli" in a later one.
    const auto program = find_cli(tools, {"qodercli", "qoder"}, {".local/bin", ".qoder/bin"});
    if (!program) {
        return std::unexpected(program.error());
    }
    if (!*program) {
        return failure(kNoQoderMessage);
    }
    SpawnOptions options;
    options.program = **program;
    // Both directions use stream-json, which the line reader and the newline-terminated requests
    // depend on.
    options.args = {"--print",
                    "--output-format",
                    "stream-json",
                    "--input-format",
                    "stream-json",
                    "--no-session-persistence",
                    "--setting-sources",
                    "",
                    "--strict-mcp-config",
                    "--disable-builtin-skills"};
    options.env = tools.env;
    options.cwd = cli_working_folder(tools);
    // Unlike the one-answer tools, this one needs an open input, because the second request is
    // written after the first is answered.
    options.pipe_stdin = true;
    auto started = spawn_usage_reader(std::move(options));
    if (!started) {
        return std::unexpected(std::move(started.error()));
    }
    ChildProcess& child = *started;
    StopCliRunAtEnd stop(child);

    if (child.stdin_fd() < 0) {
        return failure(kNoInputMessage);
    }
    UniqueFd output = child.take_stdout();
    if (!output) {
        return failure(kNoOutputMessage);
    }
    CliOutputThread reader;
    // The tool can print more than 4 lines before they are taken, which leaves the thread waiting
    // in send. The receiver is declared after the reader so that it is dropped first and wakes
    // that send; otherwise the reader's join could hang.
    auto [sender, receiver] = QoderChannel::open(kChannelSlots);
    if (!reader.start(std::move(output), [sender = std::move(sender)](LineReader& lines) mutable {
            read_qoder_lines(lines, sender);
        })) {
        return failure(kNoOutputMessage);
    }

    // This must succeed before usage is requested. Its payload is not used, only its failure.
    auto initialized = send_qoder_control_request(child, receiver, "tessaline-init", "initialize");
    if (!initialized) {
        return initialized;
    }
    return send_qoder_control_request(child, receiver, "tessaline-usage", "get_usage_info");
}

MappedUsage map_qoder_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    const auto& quota = answer_at(answers, "quota", {"usage"});
    usage.plan = display_text(member_at(quota, {"userType"}));
    for (const Bucket& bucket : kBuckets) {
        const auto& values = member_at(quota, {bucket.key});
        const auto& available = member_at(values, {"available"});
        // Only an explicit false hides the bucket; a missing or non-boolean flag leaves it to the
        // checks below.
        if (available.is_boolean() && !available.get<bool>()) {
            continue;
        }
        const auto used = read_count(member_at(values, {"used"}));
        const auto total = read_count(member_at(values, {bucket.total_key}));
        // The percentage needs both counts, but a bucket without them can still get an amount row
        // below.
        if (used && total) {
            if (const auto percent = usage_percentage(*used, *total)) {
                usage.metrics.push_back(Metric{.label = std::string(bucket.label),
                                               .used_percent = *percent,
                                               .reset_at = std::nullopt,
                                               .period_minutes = std::nullopt});
            }
        }
        const auto unit = display_text(member_at(values, {"unit"}));
        // A missing unit or one over 32 bytes drops just the amount row; a percentage row added
        // above stays.
        if (!unit || unit->size() > kMaxUnitBytes) {
            continue;
        }
        const auto remaining = read_count(member_at(values, {"remaining"}));
        // Whether a remaining count was read is passed beside the number, so the 0.0 fallback can
        // be told from a real zero.
        append_amount(usage,
                      amount_row(std::string(bucket.label) + " remaining", remaining.has_value(),
                                 *unit, remaining.value_or(0.0), std::nullopt));
    }
    // Set even when no bucket gave a row.
    usage.notice = std::string(kQoderNotice);
    return usage;
}

} // namespace tessaline
