#include "platform/url_opener.h"

#include "support/process.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include <sys/wait.h>

namespace tessaline::platform {
namespace {

constexpr std::string_view kOpenerProgram = "/usr/bin/xdg-open";
// How long an opener that has not ended yet is given to fail before the address counts as
// handed on.
constexpr std::chrono::milliseconds kHandOverWait{3'000};

std::chrono::milliseconds hand_over_wait() {
#ifdef TESSALINE_TEST_HOOKS
    // Tests on a loaded machine, where starting the opener alone may take longer, wait for the
    // opener's own end instead.
    if (const char* text = std::getenv("TESSALINE_TEST_OPENER_WAIT_MS")) {
        long long ms = 0;
        const auto* end = text + std::strlen(text);
        if (const auto [rest, error] = std::from_chars(text, end, ms);
            error == std::errc() && rest == end && ms > 0) {
            return std::chrono::milliseconds(ms);
        }
    }
#endif
    return kHandOverWait;
}

} // namespace

bool XdgUrlOpener::open_url(std::string_view address) {
    SpawnOptions options;
    options.program = std::string(kOpenerProgram);
    options.args = {std::string(address)};
    options.env = environment_snapshot();
    auto child = spawn_process(options);
    if (!child) {
        return true;
    }
    const auto status = child->wait_until(std::chrono::steady_clock::now() + hand_over_wait());
    if (status && !status->has_value()) {
        release_child(std::move(*child));
        return false;
    }
    return !status || !WIFEXITED(**status) || WEXITSTATUS(**status) != 0;
}

} // namespace tessaline::platform
