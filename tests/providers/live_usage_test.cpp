#include "providers/live_usage.h"
#include "providers/service.h"

#include "providers/claude_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessaline {
namespace {

using testing::ScopedEnv;
using Headers = std::vector<std::pair<std::string, std::string>>;

Headers headers_of(const HttpRequest& request) {
    Headers headers;
    for (const auto& header : request.headers) {
        headers.emplace_back(header.name, header.value);
    }
    return headers;
}

TEST(UsageRequests, CarryTheirHeadersInTheirOrder) {
    const HttpRequest claude = build_claude_usage_request("https://claude.test", "tok");
    EXPECT_EQ(claude.method, "GET");
    EXPECT_EQ(claude.url, "https://claude.test/api/oauth/usage");
    EXPECT_EQ(headers_of(claude), (Headers{{"Authorization", "Bearer tok"},
                                           {"anthropic-beta", "oauth-2025-04-20"},
                                           {"Accept", "application/json"}}));
    EXPECT_TRUE(claude.body.empty());
    EXPECT_EQ(claude.building_error, std::nullopt);

    const HttpRequest cursor = build_cursor_usage_request("https://cursor.test", "tok");
    EXPECT_EQ(cursor.method, "POST");
    EXPECT_EQ(cursor.url, "https://cursor.test/aiserver.v1.DashboardService/GetCurrentPeriodUsage");
    EXPECT_EQ(headers_of(cursor), (Headers{{"Connect-Protocol-Version", "1"},
                                           {"Content-Type", "application/json"},
                                           {"Authorization", "Bearer tok"},
                                           {"Accept", "application/json"}}));
    EXPECT_EQ(cursor.body, "{}");
}

TEST(UsageRequests, TokenThatCannotBeAHeaderValueMakesTheRequestUnsendable) {
    for (const char* token : {"tok\r\nX-Injected: 1", "tok\x7f"}) {
        EXPECT_TRUE(build_claude_usage_request("https://claude.test", token).building_error);
        EXPECT_TRUE(build_cursor_usage_request("https://cursor.test", token).building_error);
    }
}

TEST(UsageHostsConfiguration, BuiltInHostsUnlessTheTestBuildsHooksReplaceThem) {
    {
        ScopedEnv claude("TESSALINE_CLAUDE_USAGE_BASE", std::nullopt);
        ScopedEnv cursor("TESSALINE_CURSOR_USAGE_BASE", "");
        const UsageHosts hosts = configured_usage_hosts();
        EXPECT_EQ(hosts.claude, "https://api.anthropic.com");
        EXPECT_EQ(hosts.cursor, "https://api2.cursor.sh");
    }
    ScopedEnv claude("TESSALINE_CLAUDE_USAGE_BASE", "http://127.0.0.1:1");
    ScopedEnv cursor("TESSALINE_CURSOR_USAGE_BASE", "http://127.0.0.1:2");
    const UsageHosts hosts = configured_usage_hosts();
#ifdef TESSALINE_TEST_HOOKS
    EXPECT_EQ(hosts.claude, "http://127.0.0.1:1");
    EXPECT_EQ(hosts.cursor, "http://127.0.0.1:2");
#else
    EXPECT_EQ(hosts.claude, "https://api.anthropic.com");
    EXPECT_EQ(hosts.cursor, "https://api2.cursor.sh");
#endif
}

} // namespace
} // namespace tessaline
