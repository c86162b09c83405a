/*
 * Lets tests run AdditionalProviderService against a loopback server in place of real providers. A
 * test derives from the fixture, registers specs whose URLs point at server_, saves credentials in
 * the in-memory store and calls service(). The first such call builds the HTTP client and the
 * service, and later calls return the same object, so specs and the time limit must be set before
 * it. Afterwards requests_to() reads the server's record to tell how often a path was asked for.
 */
#pragma once

// An additional providers' service as the set-up builds it, but over a catalog of the test's
// own entries, a secret store in memory, a clock the test moves and an https loopback server
// whose certificate authority the service's client trusts.

#include "additional/service.h"
#include "fixtures/fake_clock.h"
#include "fixtures/loopback_server.h"
#include "fixtures/no_proxy.h"
#include "fixtures/temp_dir.h"
#include "platform/secret_store.h"
#include "providers/tokens/token_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tessaline::testing {

// The amounts are strings, and 2.50 granted plus 10.00 topped up gives the total of 12.50.
inline constexpr std::string_view kDeepSeekBalance = R"({"is_available":true,"balance_infos":[
    {"currency":"USD","total_balance":"12.50","granted_balance":"2.50",
     "topped_up_balance":"10.00"}]})";

// A ready HTTP provider of the catalog whose requests go to `server`.
inline ProviderSpec api_spec(std::string id, std::string name,
                             const std::vector<std::pair<std::string, std::string>>& requests,
                             const LoopbackServer& server) {
    ProviderSpec spec;
    spec.id = std::move(id);
    spec.name = std::move(name);
    spec.state = "ready";
    spec.source = "api";
    spec.auth_header = "Authorization";
    // Each pair is an endpoint's key and its path on the server; the endpoints keep the order of
    // the list.
    for (const auto& [key, path] : requests) {
        spec.requests.push_back(Endpoint{.key = key,
                                         .url = server.url(path),
                                         .body = std::nullopt,
                                         .body_encoding = BodyEncoding::json,
                                         .credential_pointer = std::nullopt});
    }
    return spec;
}

inline ProviderSpec deepseek_spec(const LoopbackServer& server) {
    return api_spec("deepseek", "DeepSeek", {{"balance", "/user/balance"}}, server);
}

inline ProviderSpec openrouter_spec(const LoopbackServer& server) {
    return api_spec("openrouter", "OpenRouter",
                    {{"key", "/api/v1/key"}, {"credits", "/api/v1/credits"}}, server);
}

class AdditionalServiceTest : public ::testing::Test {
protected:
    AdditionalServiceTest() : server_(LoopbackServer::Scheme::https) {}

    // The service over `specs`; built on first use so that tests can add entries first.
    AdditionalProviderService& service() {
        if (!service_) {
            HttpClientBuilder builder = provider_http_client_builder();
            builder.extra_roots_file = server_.ca_certificate_file();
            builder.time_limit = time_limit_;
            auto client = builder.build();
            EXPECT_TRUE(client) << client.error();
            // The lookup below owns this copy of the map, so a spec added later is answered as
            // unknown.
            auto catalog = specs_;
            service_ = std::make_unique<AdditionalProviderService>(
                std::make_unique<ProviderListState>(std::nullopt, std::nullopt, "", clock_),
                std::move(*client), load_cooldowns(cooldowns_file(), clock_), tokens_,
                [catalog](std::string_view id) -> std::expected<ProviderSpec, std::string> {
                    const auto found = catalog.find(std::string(id));
                    if (found == catalog.end()) {
                        return std::unexpected(std::string(unknown_additional_provider_message));
                    }
                    return found->second;
                },
                clock_);
            // The service keeps a pointer to the fixture's object, which therefore has to outlive
            // it.
            service_->pending_changes = &pending_;
            service_->confirmation_wait = std::chrono::milliseconds(2'000);
        }
        return *service_;
    }

    // std::move is only a cast here: spec.id is still intact when it serves as the key, and the
    // assignment does the moving. A second spec with the same id replaces the first.
    void add_spec(ProviderSpec spec) { specs_[spec.id] = std::move(spec); }

    // service() loads this file when it builds the service, so cooldowns meant to exist from the
    // start must be written before that.
    std::filesystem::path cooldowns_file() const {
        return dir_.path() / "additional-cooldowns-v1.json";
    }

    // Saves `token` as the provider's credential, as a confirmed connect would.
    void save_credential(std::string_view id, std::string_view token) {
        // For "deepseek" both the entry's key and its provider field are "external-deepseek". The
        // id and token are pasted into the JSON unescaped, so they must not contain quotes or
        // backslashes.
        secrets_->put("external-" + std::string(id), R"({"provider":"external-)" + std::string(id) +
                                                         R"(","credential":{"access_token":")" +
                                                         std::string(token) +
                                                         R"(","account_id":null}})");
    }

    std::size_t requests_to(std::string_view path) const {
        std::size_t count = 0;
        for (const auto& request : server_.requests()) {
            // The whole path must match: "/api/v1/key" does not count a request for
            // "/api/v1/keys".
            count += request.path == path ? 1 : 0;
        }
        return count;
    }

    TempDir dir_;
    FakeClock clock_;
    LoopbackServer server_;
    std::shared_ptr<platform::MemorySecretStore> secrets_ =
        std::make_shared<platform::MemorySecretStore>();
    // Initialised from secrets_, so it must stay declared after it; both refer to the store that
    // save_credential writes to.
    AccountTokenStore tokens_{secrets_};
    PendingConnectionChanges pending_;
    std::map<std::string, ProviderSpec> specs_;
    std::chrono::milliseconds time_limit_ = provider_http_time_limit;
    // Declared last so that it is destroyed first, while the clock, the pending changes and the
    // server still exist.
    std::unique_ptr<AdditionalProviderService> service_;
};

} // namespace tessaline::testing
