#include "platform/url_opener.h"

#include "support/process.h"

#include <sys/wait.h>

namespace tessaline::platform {
namespace {

constexpr std::string_view kOpenerProgram = "/usr/bin/xdg-open";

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
    const auto status = child->wait_until(SteadyInstant::max());
    return !status || !status->has_value() || !WIFEXITED(**status) || WEXITSTATUS(**status) != 0;
}

} // namespace tessaline::platform
