// The three additional-provider commands over the service, an https loopback server as the
// providers' host, a secret store in memory and a page that answers connection changes.

#include "additional/connect.h"
#include "additional/local/local_reads.h"
#include "additional/refresh.h"
#include "additional/request_engine.h"
#include "additional_test_support.h"
#include "fixtures/gate.h"

#include "support/json.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tessaline {
namespace {

using namespace std::chrono_literals;
using testing::AdditionalServiceTest;
using testing::deepseek_spec;
using testing::kDeepSeekBalance;
using testing::LoopbackServer;

constexpr std::string_view kStoredDeepSeek =
    R"({"provider":"external-deepseek","credential":{"access_token":"sk-test","account_id":null},)"
    R"("generation":"gen-1"})";

// The page's side of connection changes: records every message and answers each with the
// next planned answer (none: it never answers).
class AnsweringPage final : public platform::PageConnection {
public:
    explicit AnsweringPage(PendingConnectionChanges& pending) : pending_(pending) {}
    ~AnsweringPage() override {
        for (auto& thread : threads_) {
            thread.join();
        }
    }

    void plan(std::optional<bool> answer) {
        std::lock_guard lock(mutex_);
        answers_.push_back(answer);
    }
    std::vector<nlohmann::json> messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }

    bool send_channel_message(std::uint32_t, std::uint32_t, std::string_view json) override {
        std::lock_guard lock(mutex_);
        auto message = nlohmann::json::parse(json);
        messages_.push_back(message);
        std::optional<bool> answer;
        if (!answers_.empty()) {
            answer = answers_.front();
            answers_.erase(answers_.begin());
        }
        if (answer) {
            threads_.emplace_back([this, id = message["id"].get<std::uint32_t>(), saved = *answer] {
                (void)pending_.finish_connection_change(id, saved);
            });
        }
        return true;
    }
    void close_channel(std::uint32_t, std::uint32_t) override {}
    void fire_usage_wake() override {}

private:
    PendingConnectionChanges& pending_;
    mutable std::mutex mutex_;
    std::vector<std::optional<bool>> answers_;
    std::vector<nlohmann::json> messages_;
    std::vector<std::thread> threads_;
};

class AdditionalCommands : public AdditionalServiceTest {
protected:
    AdditionalCommands() {
        add_spec(deepseek_spec(server_));
        server_.handle("GET", "/user/balance",
                       LoopbackServer::answer_json(200, std::string(kDeepSeekBalance)));
    }

    std::optional<platform::CallbackChannel> ready() { return platform::CallbackChannel(page_, 7); }

    AdditionalResult connect(std::string_view token, std::optional<std::string> generation,
                             std::optional<bool> answer) {
        page_->plan(answer);
        auto channel = ready();
        return connect_additional_provider(service(), "deepseek", token, generation, channel);
    }

    AdditionalResult refresh(bool force = false, std::string_view id = "deepseek") {
        return refresh_additional_provider(service(), id, force);
    }

    std::expected<void, std::string> forget(std::optional<bool> answer,
                                            std::string_view id = "deepseek") {
        page_->plan(answer);
        auto channel = ready();
        return forget_additional_provider(service(), id, channel);
    }

    bool cached(std::string_view id) {
        std::lock_guard guard(service().results.mutex);
        return service().results.value.contains(id);
    }

    std::shared_ptr<AnsweringPage> page_ = std::make_shared<AnsweringPage>(pending_);
};

TEST_F(AdditionalCommands, AConfirmedConnectSavesTheCredentialAndPrimesTheCache) {
    const auto connected = connect("  Bearer sk-test ", "gen-1", true);
    ASSERT_TRUE(connected) << connected.error().message;
    EXPECT_EQ(connected->amounts.size(), 3U);

    const auto messages = page_->messages();
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_EQ(messages[0]["id"].get<std::uint32_t>(), 1U);
    EXPECT_EQ(write_json_compact(messages[0]["snapshot"]),
              write_json_compact(additional_snapshot_to_value(*connected)));
    EXPECT_EQ(secrets_->get("external-deepseek"), std::string(kStoredDeepSeek));

    // The first refresh is answered from the connect's reading.
    const auto refreshed = refresh();
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(*refreshed, *connected);
    EXPECT_EQ(server_.request_count(), 1U);
}

TEST_F(AdditionalCommands, WithoutAChannelTheConnectCommitsAtOnce) {
    std::optional<platform::CallbackChannel> none;
    ASSERT_TRUE(connect_additional_provider(service(), "deepseek", "sk-test", std::nullopt, none));
    EXPECT_EQ(secrets_->get("external-deepseek"),
              R"({"provider":"external-deepseek","credential":{"access_token":"sk-test",)"
              R"("account_id":null}})");
    EXPECT_TRUE(page_->messages().empty());
}

TEST_F(AdditionalCommands, AnUnconfirmedConnectLeavesTheStoreAsItWas) {
    service().confirmation_wait = 300ms;
    const std::string earlier =
        R"({"provider":"external-deepseek","credential":{"access_token":"sk-old"}})";
    secrets_->put("external-deepseek", earlier);
    for (const std::optional<bool> answer : {std::optional<bool>(false), std::optional<bool>()}) {
        const auto refused = connect("sk-test", "gen-1", answer);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().code, ErrorCode::Unavailable);
        EXPECT_EQ(refused.error().message, kConnectionSettingsUnavailable);
        EXPECT_EQ(secrets_->get("external-deepseek"), earlier);
        EXPECT_FALSE(cached("deepseek"));
    }
    // The page's late answer finds nothing waiting.
    EXPECT_FALSE(pending_.finish_connection_change(2, true));
}

TEST_F(AdditionalCommands, ASecondConnectWaitsForTheFirstToEnd) {
    service().confirmation_wait = 1'000ms;
    page_->plan(std::nullopt); // the first change is never answered
    page_->plan(true);
    auto first = std::async(std::launch::async, [&] {
        auto channel = ready();
        return connect_additional_provider(service(), "deepseek", "sk-first", "gen-1", channel);
    });
    while (page_->messages().empty()) {
        std::this_thread::sleep_for(5ms);
    }
    auto second = std::async(std::launch::async, [&] {
        auto channel = ready();
        return connect_additional_provider(service(), "deepseek", "sk-second", "gen-2", channel);
    });
    const auto first_result = first.get();
    ASSERT_FALSE(first_result);
    EXPECT_EQ(first_result.error().message, kConnectionSettingsUnavailable);
    ASSERT_TRUE(second.get());
    EXPECT_EQ(page_->messages().size(), 2U);
    EXPECT_NE(secrets_->get("external-deepseek")->find("sk-second"), std::string::npos);
}

TEST_F(AdditionalCommands, AGenerationTooLargeToReadBackIsRefusedBeforeAnythingHappens) {
    const std::size_t framing =
        std::string_view(
            R"({"provider":"external-deepseek","credential":{"access_token":"sk-test",)"
            R"("account_id":null},"generation":""})")
            .size();
    const std::string largest(kMaxSavedTokenBytes - framing, 'g');
    const auto refused = connect("sk-test", largest + "g", true);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, kProviderCredentialSecureMessage);
    EXPECT_FALSE(secrets_->get("external-deepseek"));
    EXPECT_EQ(server_.request_count(), 0U);
    EXPECT_TRUE(page_->messages().empty());

    ASSERT_TRUE(connect("sk-test", largest, true));
    EXPECT_EQ(secrets_->get("external-deepseek")->size(), kMaxSavedTokenBytes);
    const auto refreshed = refresh(true);
    ASSERT_TRUE(refreshed) << refreshed.error().message;
}

TEST_F(AdditionalCommands, ConnectRefusals) {
    EXPECT_EQ(connect("bearer sk-test", std::nullopt, true).error().message,
              kInvalidProviderTokenMessage);
    EXPECT_EQ(connect(std::string(16'385, 'k'), std::nullopt, true).error().message,
              kInvalidProviderTokenMessage);
    server_.handle("GET", "/user/balance",
                   LoopbackServer::answer_json(429, "{}", {{"Retry-After", "120"}}));
    const auto limited = connect("sk-test", std::nullopt, true);
    ASSERT_FALSE(limited);
    EXPECT_EQ(limited.error().code, ErrorCode::RateLimited);
    EXPECT_EQ(limited.error().retry_at, clock_.now_ms() + 120'000);
    EXPECT_FALSE(secrets_->get("external-deepseek"));
    EXPECT_TRUE(page_->messages().empty());
}

TEST_F(AdditionalCommands, RefreshServesTheCacheWhileItIsFresh) {
    save_credential("deepseek", "sk-test");
    const auto first = refresh();
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ(server_.request_count(), 1U);

    clock_.advance(200s);
    const auto reused = refresh();
    ASSERT_TRUE(reused);
    EXPECT_EQ(reused->fetched_at, first->fetched_at);
    EXPECT_FALSE(reused->cached);
    EXPECT_EQ(server_.request_count(), 1U);

    // A forced refresh reads again; the one after it reuses that reading.
    ASSERT_TRUE(refresh(true));
    EXPECT_EQ(server_.request_count(), 2U);
    ASSERT_TRUE(refresh());
    EXPECT_EQ(server_.request_count(), 2U);

    clock_.advance(290s);
    ASSERT_TRUE(refresh());
    EXPECT_EQ(server_.request_count(), 3U);

    // The machine slept: the wall clock moved, the monotonic one did not.
    clock_.set_ms(clock_.now_ms() + 300'001);
    ASSERT_TRUE(refresh());
    EXPECT_EQ(server_.request_count(), 4U);

    // Another saved credential is another connection.
    save_credential("deepseek", "sk-other");
    ASSERT_TRUE(refresh());
    EXPECT_EQ(server_.request_count(), 5U);
}

TEST_F(AdditionalCommands, ASecondForcedRefreshJoinsTheReadThatIsRunning) {
    save_credential("deepseek", "sk-test");
    testing::Gate answer;
    server_.handle("GET", "/user/balance", [&](const httplib::Request&, httplib::Response& res) {
        answer.pass();
        res.set_content(std::string(kDeepSeekBalance), "application/json");
    });
    auto first = std::async(std::launch::async, [&] { return refresh(true); });
    while (server_.request_count() == 0) {
        std::this_thread::sleep_for(1ms);
    }
    // The second command comes after the first one's read began.
    clock_.advance(1s);
    auto second = std::async(std::launch::async, [&] { return refresh(true); });
    const auto lock = get_key_lock(service().key_locks, "deepseek");
    while (lock->contenders() < 2) {
        std::this_thread::sleep_for(1ms);
    }
    answer.open();
    const auto a = first.get();
    const auto b = second.get();
    ASSERT_TRUE(a) << a.error().message;
    ASSERT_TRUE(b) << b.error().message;
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(server_.request_count(), 1U);

    // Once that read has ended, a forced refresh reads again.
    ASSERT_TRUE(refresh(true));
    EXPECT_EQ(server_.request_count(), 2U);
}

TEST_F(AdditionalCommands, ACredentialReplacedDuringTheReadCachesNothing) {
    save_credential("deepseek", "sk-test");
    server_.handle("GET", "/user/balance", [&](const httplib::Request&, httplib::Response& res) {
        save_credential("deepseek", "sk-new");
        res.set_content(std::string(kDeepSeekBalance), "application/json");
    });
    const auto changed = refresh();
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error().code, ErrorCode::Unavailable);
    EXPECT_EQ(changed.error().message, kProviderCredentialChangedMessage);
    EXPECT_FALSE(cached("deepseek"));

    server_.handle("GET", "/user/balance", [&](const httplib::Request&, httplib::Response& res) {
        secrets_->remove("external-deepseek");
        res.set_content(std::string(kDeepSeekBalance), "application/json");
    });
    EXPECT_EQ(refresh().error().message, kProviderCredentialChangedMessage);
}

TEST_F(AdditionalCommands, ACooldownHoldsEvenAForcedRefresh) {
    save_credential("deepseek", "sk-test");
    server_.handle("GET", "/user/balance",
                   LoopbackServer::answer_json(429, "{}", {{"Retry-After", "600"}}));
    const auto limited = refresh();
    ASSERT_FALSE(limited);
    EXPECT_EQ(limited.error().code, ErrorCode::RateLimited);
    EXPECT_EQ(limited.error().retry_at, clock_.now_ms() + 600'000);
    const auto held = refresh(true);
    ASSERT_FALSE(held);
    EXPECT_EQ(held.error().message, kProviderCooldownMessage);
    EXPECT_EQ(held.error().retry_at, clock_.now_ms() + 600'000);
    EXPECT_EQ(server_.request_count(), 1U);
}

TEST_F(AdditionalCommands, ForgetRemovesTheCredentialCooldownAndReading) {
    ASSERT_TRUE(connect("sk-test", "gen-1", true));
    {
        std::lock_guard guard(service().cooldowns.mutex);
        record_cooldown(service().cooldowns.value, "deepseek",
                        fingerprint_credential("sk-test", std::nullopt), 60);
    }
    ASSERT_NE(testing::read_file(cooldowns_file()).find("deepseek"), std::string::npos);

    EXPECT_EQ(forget(false), std::unexpected(std::string(kConnectionSettingsUnavailable)));
    EXPECT_TRUE(secrets_->get("external-deepseek"));
    EXPECT_TRUE(cached("deepseek"));

    ASSERT_TRUE(forget(true));
    EXPECT_FALSE(secrets_->get("external-deepseek"));
    EXPECT_FALSE(cached("deepseek"));
    EXPECT_EQ(testing::read_file(cooldowns_file()).find("deepseek"), std::string::npos);
    EXPECT_TRUE(page_->messages().back()["snapshot"].is_null());

    // Nothing left to forget is no failure.
    EXPECT_TRUE(forget(true));
    EXPECT_EQ(forget(true, "no-such"),
              std::unexpected(std::string(unknown_additional_provider_message)));
}

TEST_F(AdditionalCommands, ProvidersNotReadOverHttpReachTheirReaders) {
    ProviderSpec cli;
    // Ids of the catalog sources that have no reader in the tables.
    cli.id = "cli-tool";
    cli.name = "Tool";
    cli.state = "ready";
    cli.source = "cli";
    ProviderSpec local = cli;
    local.id = "local-tool";
    local.name = "Local tool";
    local.source = "local";
    ProviderSpec research = cli;
    research.id = "duckai";
    research.state = "research";
    research.source = "api";
    add_spec(cli);
    add_spec(local);
    add_spec(research);

    EXPECT_EQ(refresh(false, "cli-tool").error().message, kNoCliReaderMessage);
    EXPECT_EQ(refresh(false, "local-tool").error().message, kNoLocalReaderMessage);
    EXPECT_EQ(refresh(false, "duckai").error().message, kProviderUnderReviewMessage);
    EXPECT_EQ(refresh(false, "nope").error().message, unknown_additional_provider_message);

    std::optional<platform::CallbackChannel> channel = ready();
    EXPECT_EQ(connect_additional_provider(service(), "local-tool", "ignored", std::nullopt, channel)
                  .error()
                  .message,
              kNoLocalReaderMessage);
    EXPECT_TRUE(page_->messages().empty());
    // Providers of every state can be forgotten; a local one has no credential to remove.
    EXPECT_TRUE(forget(true, "duckai"));
    EXPECT_TRUE(forget(true, "local-tool"));
}

} // namespace
} // namespace tessaline
