/*
 * Checks two decisions made from the same GraphicsFacts: whether GL draws in software, and whether
 * the page is painted on the CPU. The first test feeds in facts built by hand; the second reads
 * them from a temporary device folder and the environment.
 */
#include "shell/web_renderer.h"

#include "fixtures/scoped_env.h"
#include "fixtures/temp_dir.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tessaline::shell {
namespace {

struct PaintingCase {
    std::string name;
    GraphicsFacts facts;
    bool software;
    bool cpu;
};

using Text = std::optional<std::string>;

// An argument left out is an empty optional, which stands for a variable that is not set.
GraphicsFacts facts(bool render_node, Text always_software = {}, Text gallium_driver = {},
                    Text cpu_rendering = {}) {
    return {.render_node = render_node,
            .always_software = std::move(always_software),
            .gallium_driver = std::move(gallium_driver),
            .cpu_rendering = std::move(cpu_rendering)};
}

TEST(WebRendererTest, ThePageIsPaintedOnTheCpuWhereMesaDrawsInSoftwareUnlessTheUserChose) {
    const std::vector<PaintingCase> cases{
        {"a GPU's render node", facts(true), false, false},
        {"no render node: llvmpipe", facts(false), true, true},
        {"software asked for", facts(true, "1"), true, true},
        {"software asked for in words", facts(true, "yes"), true, true},
        {"software turned off", facts(true, "0"), false, false},
        {"llvmpipe named", facts(true, {}, "llvmpipe"), true, true},
        {"softpipe named", facts(true, {}, "softpipe"), true, true},
        {"a GPU's driver named", facts(true, {}, "radeonsi"), false, false},
        {"the user's GPU painting", facts(false, {}, {}, "0"), true, false},
        {"the user's CPU painting", facts(true, {}, {}, "1"), false, false},
    };
    // The last two rows show that a cpu_rendering value leaves software_gl alone. With "0" and no
    // render node GL is still software, yet the page is not painted on the CPU.
    for (const PaintingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(software_gl(c.facts), c.software);
        EXPECT_EQ(paint_page_on_cpu(c.facts), c.cpu);
    }
}

TEST(WebRendererTest, FactsComeFromTheRenderNodesAndTheEnvironment) {
    // Pinned for the test, so that settings of the machine running it cannot leak into the facts.
    const testing::ScopedEnv software("LIBGL_ALWAYS_SOFTWARE", std::nullopt);
    const testing::ScopedEnv driver("GALLIUM_DRIVER", "llvmpipe");
    const testing::ScopedEnv painting(kWebKitCpuPaintingVariable, std::nullopt);
    const testing::TempDir dri;
    // A card alone is a display controller: Mesa draws on the CPU.
    dri.write("card0", "");
    const GraphicsFacts read = graphics_facts(dri.path());
    EXPECT_FALSE(read.render_node);
    EXPECT_FALSE(read.always_software);
    EXPECT_EQ(read.gallium_driver, "llvmpipe");
    EXPECT_FALSE(read.cpu_rendering);
    dri.write("renderD128", "");
    EXPECT_TRUE(graphics_facts(dri.path()).render_node);
    // A folder that does not exist counts as having no render node and is not an error.
    EXPECT_FALSE(graphics_facts(dri.path() / "missing").render_node);
}

} // namespace
} // namespace tessaline::shell
