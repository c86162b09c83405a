// refresh_provider as the page calls it: through the dispatcher, with arguments decoded from
// JSON and the reply in the envelope.

#include "shell/refresh_command.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>

namespace tessaline::shell {
namespace {

class InlineMainThread final : public platform::MainThread {
public:
    void post(std::function<void()> work) override { work(); }
};

// Records each wake's delay and fires it at once.
class FiringTimer final : public WakeTimer {
public:
    Id start(std::chrono::milliseconds delay, std::function<void()> fire) override {
        {
            std::lock_guard guard(mutex);
            delays.push_back(delay);
        }
        fire();
        return 1;
    }
    void cancel(Id) override {}

    std::mutex mutex;
    std::vector<std::chrono::milliseconds> delays;
};

// The calling window's page; counts the wakes it receives.
class CountingPage final : public platform::PageConnection {
public:
    bool send_channel_message(std::uint32_t, std::uint32_t, std::string_view) override {
        return true;
    }
    void close_channel(std::uint32_t, std::uint32_t) override {}
    void fire_usage_wake() override { ++wakes; }

    std::atomic<int> wakes{0};
};

class RefreshProviderCommand : public ::testing::Test {
protected:
    RefreshProviderCommand() {
        CommandBodies bodies;
        register_refresh_provider_command(bodies, core, usage_wake);
        dispatcher = std::make_unique<Dispatcher>(std::move(bodies), main_thread, tasks);
    }

    std::string call(std::string_view args_json, std::string window = "quick") {
        std::promise<CommandOutcome> outcome;
        auto future = outcome.get_future();
        CommandCall command;
        command.name = "refresh_provider";
        command.args = nlohmann::json::parse(args_json);
        command.context.origin.window_label = std::move(window);
        command.context.page = page;
        command.reply = make_reply([&outcome](CommandOutcome o) { outcome.set_value(o); });
        EXPECT_TRUE(dispatcher->dispatch_command(std::move(command)));
        return envelope_json(future.get());
    }

    ProviderService core{*build_provider_http_client(), ProviderHooks{}, Cooldowns{}, Snapshots{}};
    FiringTimer timer;
    UsageWake usage_wake{timer, system_clock()};
    std::shared_ptr<CountingPage> page = std::make_shared<CountingPage>();
    InlineMainThread main_thread;
    TaskPool tasks;
    std::unique_ptr<Dispatcher> dispatcher;
};

TEST_F(RefreshProviderCommand, RejectsWithTheErrorRecordAndWakesTheCallingWindow) {
    // Absent and null flags are false: Claude is then not read live.
    EXPECT_EQ(call(R"({"providerId":"claude","configDirectory":null,"claudeLive":null})"),
              R"({"ok":false,"error":{"code":"unavailable","kind":"other","lastSnapshot":null,)"
              R"("message":"Enable live Claude usage in Connections to read live limits. )"
              R"(Local history remains available.","retryAt":null}})");
    // The panel's page is woken once, 100 ms after the refresh.
    EXPECT_EQ(page->wakes.load(), 1);
    {
        std::lock_guard guard(timer.mutex);
        EXPECT_EQ(timer.delays, std::vector<std::chrono::milliseconds>{kShortWakeDelay});
    }
    EXPECT_EQ(
        call(R"({"providerId":"claude","tokenMode":true})"),
        R"({"ok":false,"error":{"code":"sign_in_required","kind":"sign_in","lastSnapshot":null,)"
        R"("message":"Claude subscription tokens are not supported. Its local history )"
        R"(connection is optional.","retryAt":null}})");
    EXPECT_EQ(page->wakes.load(), 2);
    // A refresh from another window wakes nothing.
    EXPECT_EQ(call(R"({"providerId":"claude"})", "settings"),
              call(R"({"providerId":"claude"})", "quick"));
    EXPECT_EQ(page->wakes.load(), 3);
}

} // namespace
} // namespace tessaline::shell
