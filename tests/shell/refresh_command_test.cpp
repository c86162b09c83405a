// refresh_provider as the page calls it: through the dispatcher, with arguments decoded from
// JSON and the reply in the envelope.

#include "shell/refresh_command.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>

namespace tessaline::shell {
namespace {

class InlineMainThread final : public platform::MainThread {
public:
    void post(std::function<void()> work) override { work(); }
};

class RefreshProviderCommand : public ::testing::Test {
protected:
    RefreshProviderCommand() {
        core.wake_quick_panel = [this](std::string_view window) {
            std::lock_guard guard(mutex);
            wakes.emplace_back(window);
        };
        CommandBodies bodies;
        register_refresh_provider_command(bodies, core);
        dispatcher = std::make_unique<Dispatcher>(std::move(bodies), main_thread, tasks);
    }

    std::string call(std::string_view args_json, std::string window = "quick") {
        std::promise<CommandOutcome> outcome;
        auto future = outcome.get_future();
        CommandCall command;
        command.name = "refresh_provider";
        command.args = nlohmann::json::parse(args_json);
        command.context.origin.window_label = std::move(window);
        command.reply = make_reply([&outcome](CommandOutcome o) { outcome.set_value(o); });
        EXPECT_TRUE(dispatcher->dispatch_command(std::move(command)));
        return envelope_json(future.get());
    }

    ProviderService core{*build_provider_http_client(), ProviderHooks{}, Cooldowns{}, Snapshots{}};
    std::mutex mutex;
    std::vector<std::string> wakes;
    InlineMainThread main_thread;
    TaskPool tasks;
    std::unique_ptr<Dispatcher> dispatcher;
};

TEST_F(RefreshProviderCommand, RejectsWithTheErrorRecordAndWakesTheCallingWindow) {
    // Absent and null flags are false: Claude is then not read live.
    EXPECT_EQ(call(R"({"providerId":"claude","configDirectory":null,"claudeLive":null})"),
              R"({"ok":false,"error":{"code":"unavailable","lastSnapshot":null,)"
              R"("message":"Enable live Claude usage in Connections to read live limits. )"
              R"(Local history remains available.","retryAt":null}})");
    // Claude has no account-token connection; the reply names the window that asked.
    EXPECT_EQ(call(R"({"providerId":"claude","tokenMode":true})", "settings"),
              R"({"ok":false,"error":{"code":"sign_in_required","lastSnapshot":null,)"
              R"("message":"Claude subscription tokens are not supported. Its local history )"
              R"(connection is optional.","retryAt":null}})");
    std::lock_guard guard(mutex);
    EXPECT_EQ(wakes, (std::vector<std::string>{"quick", "settings"}));
}

} // namespace
} // namespace tessaline::shell
