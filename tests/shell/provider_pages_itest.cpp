// open_provider_page through the driver, with the desktop's real opener (xdg-open) handing the
// address to a stand-in browser.

#include "fixtures/dispatch_driver.h"
#include "fixtures/temp_dir.h"
#include "support/process.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace tessaline {
namespace {

using testing::DispatchDriver;
using testing::read_file;
using testing::rejection;
using testing::request;
using testing::resolution;
using testing::TempDir;

class ProviderPages : public ::testing::Test {
protected:
    DispatchDriver start_driver(std::string_view browser_exit = "0", bool hold = false) {
        auto env = testing::driver_environment(dir_.path() / "home");
        env_set(env, "FAKE_BROWSER_LOG", log().string());
        env_set(env, "FAKE_BROWSER_EXIT", browser_exit);
        if (hold) {
            env_set(env, "FAKE_BROWSER_HOLD", release_file().string());
        } else {
            // The answer then waits for the opener to end, however long a loaded machine takes
            // to run it: the browser has written its line by then.
            env_set(env, "TESSALINE_TEST_OPENER_WAIT_MS", "90000");
        }
        return DispatchDriver(std::move(env));
    }
    std::filesystem::path log() const { return dir_.path() / "opened.log"; }
    std::filesystem::path release_file() const { return dir_.path() / "close-browser"; }

    TempDir dir_;
};

TEST_F(ProviderPages, OpensTheConfiguredCodexUsagePageUnchangedAndCatalogDashboards) {
    auto driver = start_driver();
    driver.send(request(1, "open_provider_page", R"({"providerId":"codex","page":"usage"})"));
    EXPECT_EQ(driver.read_line(), resolution(1, "null"));
    driver.send(request(2, "open_provider_page", R"({"providerId":"copilot","page":"usage"})"));
    EXPECT_EQ(driver.read_line(), resolution(2, "null"));
    driver.send(request(3, "open_provider_page", R"({"providerId":"muse","page":"usage"})"));
    EXPECT_EQ(driver.read_line(), rejection(3, "Unknown provider page"));
    driver.send(request(4, "open_provider_page", R"({"providerId":"copilot","page":"status"})"));
    EXPECT_EQ(driver.read_line(), rejection(4, "Unknown provider page"));
    EXPECT_EQ(driver.finish().second, 0);
    EXPECT_EQ(read_file(log()), std::string(TESSALINE_TEST_CODEX_USAGE_PAGE) +
                                    "\nhttps://github.com/settings/copilot\n");
}

TEST_F(ProviderPages, ABrowserThatFailsGivesTheOpenFailure) {
    auto driver = start_driver("1");
    driver.send(request(1, "open_provider_page", R"({"providerId":"claude","page":"status"})"));
    EXPECT_EQ(driver.read_line(), rejection(1, "The provider page could not be opened"));
    EXPECT_EQ(driver.finish().second, 0);
}

TEST_F(ProviderPages, TheAnswerDoesNotWaitForABrowserThatStaysOpen) {
    auto driver = start_driver("0", true);
    driver.send(request(1, "open_provider_page", R"({"providerId":"cursor","page":"usage"})"));
    // The browser holds until the test lets it go, which happens only after the answer.
    EXPECT_EQ(driver.read_line(), resolution(1, "null"));
    dir_.write("close-browser", "");
    EXPECT_EQ(driver.finish().second, 0);
}

TEST_F(ProviderPages, ThePanelKeepsAnsweringWhileTheBrowserRuns) {
    auto driver = start_driver("0", true);
    driver.send(request(1, "open_provider_page", R"({"providerId":"cursor","page":"usage"})"));
    // Main-thread commands run one after the other: this one is answered only if the open
    // above does not hold the main thread.
    driver.send(request(2, "set_panel_pinned", R"({"pinned":true})"));
    EXPECT_EQ(driver.read_line(), resolution(2, "true"));
    dir_.write("close-browser", "");
    EXPECT_EQ(driver.read_line(), resolution(1, "null"));
    EXPECT_EQ(driver.finish().second, 0);
}

} // namespace
} // namespace tessaline
