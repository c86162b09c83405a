#include "providers/keychain_read.h"

#include "support/platform_texts.h"
#include "support/process.h"
#include "support/text.h"

#include <algorithm>
#include <sys/wait.h>

namespace tessaline {

namespace {

// The page translates these by their exact wording, which the table of platform texts keeps.
const FailureText kStartFailed{platform_text::keyring_unreachable, FailureKind::Other};
const FailureText kWaitFailed{platform_text::keyring_lookup_failed, FailureKind::Other};
const FailureText kTimedOut{platform_text::keyring_timed_out, FailureKind::Other};

std::unexpected<std::string> failure(std::string_view text) {
    return std::unexpected(std::string(text));
}

} // namespace

std::vector<std::string> SecretLookupTool::default_env() {
    return environment_snapshot();
}

std::expected<std::string, std::string> read_keychain_password(std::string_view service,
                                                               const SecretLookupTool& tool) {
    SpawnOptions options;
    options.program = tool.program;
    options.args = {"lookup", "service", std::string(service)};
    options.env = tool.env;
    // The start is part of the lookup's time: a tool whose start is held (a program on a drive
    // that stopped answering) costs no more than one that never answers.
    options.start_limit = std::min(options.start_limit, tool.time_limit);
    // One byte more than we accept tells an oversized secret from one that just fits. Beyond it
    // the output is drained and dropped, so a tool with a huge answer still finishes and is
    // reported as such rather than as a time-out.
    auto run = run_with_deadline(options, std::nullopt, tool.time_limit, keychain_output_limit + 1);
    if (!run) {
        return failure(kStartFailed);
    }
    if (run->timed_out) {
        return failure(kTimedOut);
    }
    if (!run->status) {
        return failure(kWaitFailed);
    }
    if (!WIFEXITED(*run->status) || WEXITSTATUS(*run->status) != 0) {
        return failure(kKeyringSignInNotFound);
    }
    if (!run->out) {
        return failure(kKeyringSignInUnreadable);
    }
    return keychain_password_from(run->out->bytes, run->out->over_limit);
}

std::expected<std::string, std::string> keychain_password_from(std::string_view bytes,
                                                               bool over_limit) {
    if (!is_valid_utf8(bytes)) {
        return failure(kKeyringSignInUnreadable);
    }
    if (over_limit || bytes.size() > keychain_output_limit) {
        return failure(kKeyringSignInUnsupported);
    }
    return std::string(trim_unicode_white_space(bytes));
}

std::expected<std::string, std::string> read_keychain_password(std::string_view service) {
    return read_keychain_password(service, SecretLookupTool{});
}

std::expected<std::string, std::string> read_keychain_password_until(std::string_view service,
                                                                     SteadyInstant deadline,
                                                                     SecretLookupTool tool) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds(0)) {
        return failure(kTimedOut);
    }
    tool.time_limit = std::min(tool.time_limit, left);
    return read_keychain_password(service, tool);
}

bool keychain_lookup_unanswered(std::string_view error) {
    return error == kStartFailed || error == kTimedOut;
}

} // namespace tessaline
