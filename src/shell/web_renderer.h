#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tessaline::shell {

// What decides how the page's web process paints, read before WebKit starts.
struct GraphicsFacts {
    // Whether the kernel offers a render node (/dev/dri/renderD*): the device Mesa's GPU drivers
    // open. Without one, Mesa draws GL in software (llvmpipe or softpipe), as in most virtual
    // machines.
    bool render_node = false;
    // LIBGL_ALWAYS_SOFTWARE and GALLIUM_DRIVER, by which a user sends Mesa to software; none
    // when unset.
    std::optional<std::string> always_software;
    std::optional<std::string> gallium_driver;
    // WEBKIT_SKIA_ENABLE_CPU_RENDERING as the user set it: their choice stands.
    std::optional<std::string> cpu_rendering;
};

// The variable by which WebKit paints the page's content with the CPU instead of through GL;
// its web process reads it from the environment it inherits.
inline constexpr const char* kWebKitCpuPaintingVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// The facts of this machine and process environment; `dri` is where the render nodes live.
GraphicsFacts graphics_facts(const std::filesystem::path& dri = "/dev/dri");

// Whether GL here is Mesa's software renderer.
bool software_gl(const GraphicsFacts& facts);

// Whether the page is to be painted with the CPU: where GL is drawn in software, GPU painting
// compiles its shaders in software too, which made the panel's first frame take 2-3 s where CPU
// painting takes about 1 s. Never against the user's own setting.
bool paint_page_on_cpu(const GraphicsFacts& facts);

} // namespace tessaline::shell
