/*
 * Decides whether the page should be painted on the CPU. graphics_facts gathers the device
 * folder's and environment's state once, and the other functions judge only that record, so they
 * can be called with made-up facts.
 */
#include "shell/web_renderer.h"

#include <array>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace tessaline::shell {
namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// Mesa's reading of a boolean variable: these words are true, anything else is not.
bool mesa_true(std::string_view value) {
    // The match is exact and case-sensitive: "TRUE" or "1 " is not true.
    constexpr std::array<std::string_view, 4> kTrue{"1", "true", "y", "yes"};
    for (std::string_view word : kTrue) {
        if (value == word) {
            return true;
        }
    }
    return false;
}

} // namespace

GraphicsFacts graphics_facts(const std::filesystem::path& dri) {
    GraphicsFacts facts;
    std::error_code error;
    // A missing or unreadable folder sets the error instead of throwing; render_node then stays
    // false, which software_gl takes as software.
    for (std::filesystem::directory_iterator entry(dri, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().filename().string().starts_with("renderD")) {
            facts.render_node = true;
            break;
        }
    }
    facts.always_software = variable("LIBGL_ALWAYS_SOFTWARE");
    facts.gallium_driver = variable("GALLIUM_DRIVER");
    facts.cpu_rendering = variable(kWebKitCpuPaintingVariable);
    return facts;
}

bool software_gl(const GraphicsFacts& facts) {
    if (facts.always_software && mesa_true(*facts.always_software)) {
        return true;
    }
    if (facts.gallium_driver &&
        (*facts.gallium_driver == "llvmpipe" || *facts.gallium_driver == "softpipe")) {
        return true;
    }
    return !facts.render_node;
}

bool paint_page_on_cpu(const GraphicsFacts& facts) {
    // Being set is enough, whatever the value: even "0" or an empty string makes this false.
    return !facts.cpu_rendering && software_gl(facts);
}

} // namespace tessaline::shell
