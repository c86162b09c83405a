#pragma once

// A provider service wired for tests: its HTTP client trusts an https loopback server that
// stands in for both usage hosts, its stores live in a temporary cache folder, its clock moves
// only when the test says so, and its sign-in readers answer what the test scripts (Claude Code's
// credential, its account id and Cursor's token). Wakes are recorded.

#include "providers/claude/credentials.h"
#include "providers/cooldowns.h"
#include "providers/live_usage.h"
#include "providers/service.h"
#include "providers/snapshot_store.h"

#include "fixtures/fake_clock.h"
#include "fixtures/loopback_server.h"
#include "fixtures/no_proxy.h"
#include "fixtures/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tessaline::testing {

// What the scripted sign-in readers answer; a test changes it between reads.
struct ScriptedSignIn {
    struct Call {
        std::filesystem::path folder;
        bool default_profile = false;
    };

    std::mutex mutex;
    std::expected<std::string, std::string> token = "sk-ant-oat01-first-token";
    std::optional<std::string> account_id = "account-a";
    std::string plan = "Max 5x";
    bool reader_throws = false;
    std::vector<Call> calls;
    // Runs after each complete credential read with its number (1, 2, ...), outside the lock:
    // lets a test switch accounts between the read before a request and the one after it.
    std::function<void(std::size_t)> after_read;

    void sign_in_as(std::string new_token, std::optional<std::string> new_account) {
        std::lock_guard guard(mutex);
        token = std::move(new_token);
        account_id = std::move(new_account);
    }
    std::size_t reads() {
        std::lock_guard guard(mutex);
        return calls.size();
    }

    // The token, or the scripted failure, of one credential read.
    std::expected<std::string, std::string> read(const std::filesystem::path& folder,
                                                 bool default_profile) {
        std::lock_guard guard(mutex);
        calls.push_back({folder, default_profile});
        if (reader_throws) {
            throw std::runtime_error("reader failed");
        }
        return token;
    }

    // Called by the last reader of one credential read (Claude's account id, Cursor's token).
    void finished_read() {
        std::size_t number = 0;
        {
            std::lock_guard guard(mutex);
            number = calls.size();
        }
        if (after_read) {
            after_read(number);
        }
    }
};

inline constexpr std::string_view kScriptedCodexFailure = "Scripted Codex lookup failure.";

inline ProviderHooks scripted_hooks(const std::shared_ptr<ScriptedSignIn>& sign_in) {
    ProviderHooks hooks;
    hooks.obtain_claude_credentials =
        [sign_in](const std::filesystem::path& folder,
                  bool default_profile) -> std::expected<ClaudeCredential, std::string> {
        auto token = sign_in->read(folder, default_profile);
        if (!token) {
            return std::unexpected(token.error());
        }
        std::lock_guard guard(sign_in->mutex);
        return ClaudeCredential{.access_token = *token, .plan = sign_in->plan};
    };
    hooks.read_claude_account_id = [sign_in](const std::filesystem::path&, bool) {
        std::optional<std::string> account_id;
        {
            std::lock_guard guard(sign_in->mutex);
            account_id = sign_in->account_id;
        }
        sign_in->finished_read();
        return account_id;
    };
    hooks.read_cursor_local_token = [sign_in](const std::filesystem::path& folder,
                                              bool default_profile) {
        auto token = sign_in->read(folder, default_profile);
        sign_in->finished_read();
        return token;
    };
    // The Codex road is not what these tests are about: its lookup fails at once.
    hooks.read_codex_quota = [sign_in](const std::filesystem::path& folder) {
        std::lock_guard guard(sign_in->mutex);
        sign_in->calls.push_back({folder, false});
        return codex_quota_failed(kScriptedCodexFailure);
    };
    return hooks;
}

inline HttpClient client_trusting(const LoopbackServer& server) {
    auto builder = provider_http_client_builder();
    builder.extra_roots_file = server.ca_certificate_file();
    auto client = builder.build();
    if (!client) {
        throw std::runtime_error(client.error());
    }
    return std::move(*client);
}

// A Claude usage answer whose windows reset long after the test clock's time.
inline nlohmann::json claude_answer(double session_percent, double weekly_percent = 40.0) {
    return {
        {"five_hour", {{"utilization", session_percent}, {"resets_at", "2030-01-01T00:00:00Z"}}},
        {"seven_day", {{"utilization", weekly_percent}, {"resets_at", "2030-01-07T00:00:00Z"}}}};
}

inline nlohmann::json cursor_answer(double percent) {
    return {{"billingCycleEnd", "2030-02-01T00:00:00Z"},
            {"membershipType", "pro"},
            {"planUsage", {{"totalPercentUsed", percent}}}};
}

class LiveServiceTest : public ::testing::Test {
protected:
    LiveServiceTest()
        : server_(LoopbackServer::Scheme::https), sign_in_(std::make_shared<ScriptedSignIn>()) {
        service_ =
            std::make_unique<ProviderService>(client_trusting(server_), scripted_hooks(sign_in_),
                                              load_cooldowns(cooldowns_file(), clock_),
                                              load_snapshots(snapshots_file(), clock_), clock_);
        service_->usage_hosts = UsageHosts{.claude = server_.url(""), .cursor = server_.url("")};
    }

    std::filesystem::path cooldowns_file() const {
        return cache_ / std::string(kCoreCooldownsFileName);
    }
    std::filesystem::path snapshots_file() const {
        return cache_ / std::string(kSnapshotCacheFileName);
    }

    // Answers every usage request of `provider` with `status` and `body`.
    void answer(CoreProvider provider, int status, std::string body,
                std::vector<std::pair<std::string, std::string>> headers = {}) {
        const bool claude = provider == CoreProvider::Claude;
        server_.handle(claude ? "GET" : "POST",
                       std::string(claude ? kClaudeUsagePath : kCursorUsagePath),
                       LoopbackServer::answer_json(status, std::move(body), std::move(headers)));
    }
    void answer(CoreProvider provider, const nlohmann::json& body) {
        answer(provider, 200, body.dump());
    }

    RefreshResult read(CoreProvider provider = CoreProvider::Claude,
                       std::optional<Clock::Instant> force_since = std::nullopt) {
        return fetch_live_usage(folder_, force_since, *service_, false, provider);
    }

    LoopbackServer server_;
    FakeClock clock_;
    TempDir cache_;
    std::filesystem::path folder_ = cache_ / "profile";
    std::shared_ptr<ScriptedSignIn> sign_in_;
    std::unique_ptr<ProviderService> service_;
};

} // namespace tessaline::testing
