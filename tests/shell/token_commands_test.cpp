// The account-token commands as the page calls them: through the dispatcher, with arguments
// decoded from JSON, the "ready" channel delivered to the page and replies in the envelope.

#include "shell/token_commands.h"

#include "fixtures/scripted_page.h"
#include "platform/secret_store.h"

#include <future>

#include <gtest/gtest.h>

namespace tessaline::shell {
namespace {

using testing::ScriptedPage;

const std::string kGeneration = "0f9c1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5b";

// Runs the work at once on the posting thread, so the tests need no event loop.
class InlineMainThread final : public platform::MainThread {
public:
    void post(std::function<void()> work) override { work(); }
};

// Declaration order matters here: page and token_services refer to registry, and tokens needs
// secrets, so those come first. The dispatcher is made in the constructor body, once everything it
// uses exists, and as the last member it is destroyed first.
class AccountTokenCommands : public ::testing::Test {
protected:
    AccountTokenCommands() {
        CommandBodies bodies;
        register_account_token_commands(bodies, {core, token_services, additional_key_locks});
        dispatcher = std::make_unique<Dispatcher>(std::move(bodies), main_thread, tasks);
    }

    // Sends one command and blocks until its reply arrives. The reply handler holds a reference to
    // the local promise, which stays alive because get() waits for the outcome before the function
    // returns.
    std::string call(std::string name, std::string_view args_json) {
        std::promise<CommandOutcome> outcome;
        auto future = outcome.get_future();
        CommandCall command;
        command.name = std::move(name);
        command.args = nlohmann::json::parse(args_json);
        command.context = CallContext{CallOrigin{}, page};
        command.reply = make_reply([&outcome](CommandOutcome o) { outcome.set_value(o); });
        EXPECT_TRUE(dispatcher->dispatch_command(std::move(command)));
        return envelope_json(future.get());
    }

    std::shared_ptr<platform::MemorySecretStore> secrets =
        std::make_shared<platform::MemorySecretStore>();
    AccountTokenStore tokens{secrets};
    // The number 9 is the id that the first change message carries, as the forget step below
    // shows.
    PendingConnectionChanges registry{9};
    std::shared_ptr<ScriptedPage> page = std::make_shared<ScriptedPage>(registry);
    ProviderService core{*build_provider_http_client(), ProviderHooks{}, Cooldowns{}, Snapshots{}};
    TokenCommandServices token_services{tokens, registry};
    KeyLocks additional_key_locks;
    InlineMainThread main_thread;
    TaskPool tasks;
    std::unique_ptr<Dispatcher> dispatcher;
};

TEST_F(AccountTokenCommands, RepliesInThePagesForms) {
    // The record goes straight into the secret store in its stored form, so the commands must read
    // it back without a connect call having run.
    secrets->put("codex", R"({"provider":"codex","credential":{"access_token":"t",)"
                          R"("account_id":"a"},"generation":")" +
                              kGeneration + R"("})");
    EXPECT_EQ(call("saved_connection_matches",
                   R"({"connectionId":"codex","generation":")" + kGeneration + R"("})"),
              R"({"ok":true,"value":true})");
    // This failure rejects with a plain string, unlike the error record that connect_account_token
    // gives below.
    EXPECT_EQ(call("unlock_saved_connection", R"({"connectionId":"claude"})"),
              R"({"ok":false,"error":"Unknown saved connection."})");
    // A failed connection rejects with the provider error record itself.
    EXPECT_EQ(call("connect_account_token",
                   R"({"providerId":"cursor","token":"t","accountId":null,)"
                   R"("generation":"short","ready":{"channel":3}})"),
              R"({"ok":false,"error":{"code":"unavailable","kind":"other","lastSnapshot":null,)"
              R"("message":"connection_settings_unavailable","retryAt":null}})");
    // The refused connection must not have announced a change on its "ready" channel 3.
    EXPECT_TRUE(page->messages().empty());

    // The change message goes out on the "ready" channel; the page's answer lets it finish.
    EXPECT_EQ(call("forget_account_token", R"({"providerId":"codex","ready":{"channel":4}})"),
              R"({"ok":true,"value":null})");
    EXPECT_EQ(page->messages(), std::vector<std::string>{R"({"id":9,"snapshot":null})"});
    // A reply alone does not prove the removal, so the store itself is asked.
    EXPECT_EQ(secrets->get("codex"), std::nullopt);
}

} // namespace
} // namespace tessaline::shell
