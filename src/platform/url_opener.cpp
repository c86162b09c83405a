#include "platform/url_opener.h"

#include "support/process.h"

#include <sys/wait.h>

namespace tessaline::platform {
namespace {

constexpr std::string_view kOpenerProgram = "/usr/bin/xdg-open";
// How long an opener that has not ended yet is given to fail before the address counts as
// handed on.
constexpr std::chrono::seconds kHandOverWait{3};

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
    const auto status = child->wait_until(std::chrono::steady_clock::now() + kHandOverWait);
    if (status && !status->has_value()) {
        release_child(std::move(*child));
        return false;
    }
    return !status || !WIFEXITED(**status) || WEXITSTATUS(**status) != 0;
}

} // namespace tessaline::platform
