#include "providers/provider_list/signed_list.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tessaline {
namespace {

using nlohmann::json;

std::string list_with(const std::vector<json>& entries, std::uint64_t version = 3) {
    return json{{"schema", 1}, {"version", version}, {"providers", entries}}.dump();
}

json url_patch(const std::string& id, const std::string& key, const std::string& url) {
    return {{"id", id}, {"requests", json::array({{{"key", key}, {"url", url}}})}};
}

json header_patch(const std::string& id, const json& headers) {
    return {{"id", id}, {"headers", headers}};
}

// A header set of `count` distinct, acceptable names.
json headers_of(int count) {
    json headers = json::object();
    for (int i = 0; i < count; ++i) {
        headers["X-Extra-" + std::to_string(i)] = "v";
    }
    return headers;
}

TEST(ParseProviderList, ReadsTheDocumentOrGivesNoList) {
    struct Case {
        std::string name;
        std::string document;
        bool readable;
    };
    const json good = header_patch("deepseek", {{"X-A", "1"}});
    const Case cases[] = {
        {"no providers", R"({"schema":1,"version":1})", true},
        {"unknown keys at every level",
         R"({"schema":1,"version":1,"note":{"a":[1]},"providers":[{"id":"deepseek","x":1,"headers":{},"requests":[{"key":"balance","url":"https://api.deepseek.com/b","y":2}]}]})",
         true},
        {"200 entries", list_with(std::vector<json>(200, good)), true},
        {"null headers",
         R"({"schema":1,"version":1,"providers":[{"id":"deepseek","headers":null}]})", true},
        {"largest version", R"({"schema":1,"version":18446744073709551615})", true},
        {"201 entries", list_with(std::vector<json>(201, good)), false},
        {"schema 2", R"({"schema":2,"version":1})", false},
        {"version 0", R"({"schema":1,"version":0})", false},
        {"no schema", R"({"version":1})", false},
        {"no version", R"({"schema":1})", false},
        {"schema as a fraction", R"({"schema":1.0,"version":1})", false},
        {"schema beyond 32 bits", R"({"schema":4294967297,"version":1})", false},
        {"negative version", R"({"schema":1,"version":-1})", false},
        {"version beyond 64 bits", R"({"schema":1,"version":18446744073709551616})", false},
        {"version as text", R"({"schema":1,"version":"2"})", false},
        {"schema twice", R"({"schema":1,"schema":1,"version":1})", false},
        {"id twice in an entry",
         R"({"schema":1,"version":1,"providers":[{"id":"a","id":"deepseek","headers":{}}]})",
         false},
        {"null providers", R"({"schema":1,"version":1,"providers":null})", false},
        {"entry without id", R"({"schema":1,"version":1,"providers":[{"headers":{}}]})", false},
        {"requests not an array",
         R"({"schema":1,"version":1,"providers":[{"id":"qoder","requests":{}}]})", false},
        {"request without url",
         R"({"schema":1,"version":1,"providers":[{"id":"deepseek","requests":[{"key":"balance"}]}]})",
         false},
        {"header value a number",
         R"({"schema":1,"version":1,"providers":[{"id":"deepseek","headers":{"X-A":1}}]})", false},
        {"text after the document", R"({"schema":1,"version":1} x)", false},
        {"not an object", R"([{"schema":1,"version":1}])", false},
        {"not JSON", "schema=1", false},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(parse_provider_list(test.document).has_value(), test.readable) << test.name;
    }
    const auto largest = parse_provider_list(R"({"schema":1,"version":18446744073709551615})");
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->version, 18446744073709551615u);
    EXPECT_TRUE(largest->patches.empty());
}

// Each entry stands alone: one that breaks a rule is dropped, and the list keeps the rest.
TEST(ParseProviderList, KeepsOnlyEntriesThatPassEveryRule) {
    struct Case {
        std::string name;
        json entry;
        bool kept;
    };
    const std::string balance = "https://api.deepseek.com/user/balance";
    const std::string long_path = "https://api.deepseek.com/" + std::string(2048 - 25, 'a');
    ASSERT_EQ(long_path.size(), 2048u);
    const Case cases[] = {
        // Which providers and requests may be patched.
        {"url of a GET request",
         url_patch("deepseek", "balance", "https://api.deepseek.com/v2/balance"), true},
        {"cli provider", header_patch("qoder", json::object()), false},
        {"research provider", header_patch("duckai", json::object()), false},
        {"id not in the catalog", header_patch("nobody", json::object()), false},
        {"id in other case", header_patch("DeepSeek", json::object()), false},
        {"only an id", {{"id", "deepseek"}}, false},
        {"empty requests, no headers", {{"id", "deepseek"}, {"requests", json::array()}}, false},
        {"null headers change nothing", {{"id", "deepseek"}, {"headers", nullptr}}, false},
        {"request key not in the catalog", url_patch("deepseek", "credits", balance), false},
        {"request with a body", url_patch("windsurf", "status", "https://server.codeium.com/x"),
         false},
        {"same key twice",
         {{"id", "openrouter"},
          {"requests", json::array({{{"key", "key"}, {"url", "https://openrouter.ai/a"}},
                                    {{"key", "key"}, {"url", "https://openrouter.ai/b"}}})}},
         false},
        {"both requests of a provider",
         {{"id", "openrouter"},
          {"requests", json::array({{{"key", "key"}, {"url", "https://openrouter.ai/a"}},
                                    {{"key", "credits"}, {"url", "https://openrouter.ai/b"}}})}},
         true},
        // Where a request may go.
        {"query string", url_patch("deepseek", "balance", balance + "?v=2"), true},
        {"port 443 written out", url_patch("deepseek", "balance", "https://api.deepseek.com:443/b"),
         true},
        {"host in upper case", url_patch("deepseek", "balance", "https://API.DeepSeek.com/b"),
         true},
        {"scheme in upper case", url_patch("deepseek", "balance", "HTTPS://api.deepseek.com/b"),
         true},
        {"2,048 bytes", url_patch("deepseek", "balance", long_path), true},
        {"2,049 bytes", url_patch("deepseek", "balance", long_path + "a"), false},
        {"http", url_patch("deepseek", "balance", "http://api.deepseek.com/user/balance"), false},
        {"another port", url_patch("deepseek", "balance", "https://api.deepseek.com:8443/b"),
         false},
        {"fragment", url_patch("deepseek", "balance", balance + "#part"), false},
        {"empty fragment", url_patch("deepseek", "balance", balance + "#"), false},
        {"user and password", url_patch("deepseek", "balance", "https://u:p@api.deepseek.com/b"),
         false},
        {"user only", url_patch("deepseek", "balance", "https://u@api.deepseek.com/b"), false},
        {"empty user part", url_patch("deepseek", "balance", "https://@api.deepseek.com/b"), false},
        {"another host", url_patch("deepseek", "balance", "https://deepseek.example/user/balance"),
         false},
        {"a subdomain", url_patch("deepseek", "balance", "https://x.api.deepseek.com/b"), false},
        {"a trailing dot", url_patch("deepseek", "balance", "https://api.deepseek.com./b"), false},
        {"host with a port-like user part",
         url_patch("deepseek", "balance", "https://api.deepseek.com:443@evil.example/b"), false},
        {"relative", url_patch("deepseek", "balance", "/user/balance"), false},
        {"not a URL", url_patch("deepseek", "balance", "https://"), false},
        {"a space", url_patch("deepseek", "balance", "https://api.deepseek.com/a b"), false},
        {"a line break", url_patch("deepseek", "balance", "https://api.deepseek.com/a\nb"), false},
        {"a placeholder the catalog URL lacks",
         url_patch("deepseek", "balance", "https://api.deepseek.com/{account_id}"), false},
        // Placeholders must stay the same set.
        {"placeholder kept",
         url_patch("fireworks", "summary",
                   "https://api.fireworks.ai/v2/accounts/{account_id}/billing"),
         true},
        {"placeholder twice",
         url_patch("fireworks", "summary", "https://api.fireworks.ai/{account_id}/{account_id}"),
         true},
        {"placeholder dropped",
         url_patch("fireworks", "summary", "https://api.fireworks.ai/v2/billing"), false},
        {"second placeholder",
         url_patch("fireworks", "summary", "https://api.fireworks.ai/{account_id}/{user}"), false},
        {"empty placeholder beside it",
         url_patch("fireworks", "summary", "https://api.fireworks.ai/{account_id}/{}"), false},
        // Extra headers.
        {"empty header set", header_patch("copilot", json::object()), true},
        {"eight headers", header_patch("deepseek", headers_of(8)), true},
        {"nine headers", header_patch("deepseek", headers_of(9)), false},
        {"name of 64 bytes", header_patch("deepseek", {{std::string(64, 'X'), "v"}}), true},
        {"name of 65 bytes", header_patch("deepseek", {{std::string(65, 'X'), "v"}}), false},
        {"value of 200 bytes", header_patch("deepseek", {{"X-A", std::string(200, 'v')}}), true},
        {"value of 201 bytes", header_patch("deepseek", {{"X-A", std::string(201, 'v')}}), false},
        {"printable value",
         header_patch("deepseek", {{"X-A", " !\"#$%&'()*+,-./:;<=>?@[\\]^_`|}~"}}), true},
        {"empty value", header_patch("deepseek", {{"X-A", ""}}), false},
        {"value with a brace", header_patch("deepseek", {{"X-A", "a{b"}}), false},
        {"value with a tab", header_patch("deepseek", {{"X-A", "a\tb"}}), false},
        {"value with a line break", header_patch("deepseek", {{"X-A", "a\r\nX-B: b"}}), false},
        {"value beyond ASCII", header_patch("deepseek", {{"X-A", "caf\u00e9"}}), false},
        {"empty name", header_patch("deepseek", {{"", "v"}}), false},
        {"name with an underscore", header_patch("deepseek", {{"X_A", "v"}}), false},
        {"name with a colon", header_patch("deepseek", {{"X-A:", "v"}}), false},
        {"Authorization", header_patch("deepseek", {{"Authorization", "Bearer x"}}), false},
        {"authorization in another case", header_patch("deepseek", {{"aUTHORIZATION", "x"}}),
         false},
        {"Host", header_patch("deepseek", {{"Host", "evil.example"}}), false},
        {"Content-Type", header_patch("deepseek", {{"content-type", "text/plain"}}), false},
        {"method override", header_patch("deepseek", {{"X-HTTP-Method-Override", "DELETE"}}),
         false},
        {"Proxy-Authorization", header_patch("deepseek", {{"Proxy-Authorization", "x"}}), false},
        {"TE", header_patch("deepseek", {{"TE", "trailers"}}), false},
        {"the provider's credential header", header_patch("elevenlabs", {{"XI-API-KEY", "x"}}),
         false},
        {"another provider's credential header", header_patch("deepseek", {{"xi-api-key", "x"}}),
         true},
        {"a rejected URL spoils good headers",
         {{"id", "deepseek"},
          {"headers", {{"X-A", "1"}}},
          {"requests", json::array({{{"key", "balance"}, {"url", "http://api.deepseek.com/b"}}})}},
         false},
    };
    for (const Case& test : cases) {
        const auto list = parse_provider_list(list_with({test.entry}));
        ASSERT_TRUE(list) << test.name;
        EXPECT_EQ(list->patches.size(), test.kept ? 1u : 0u) << test.name;
    }
}

TEST(ParseProviderList, KeepsThePatchAsWrittenAndTheFirstValidEntryOfAnId) {
    const auto list = parse_provider_list(list_with(
        {
            url_patch("deepseek", "balance", "http://api.deepseek.com/dropped"),
            url_patch("deepseek", "balance", "https://API.deepseek.com:443/first?x=1"),
            url_patch("deepseek", "balance", "https://api.deepseek.com/second"),
            header_patch("copilot", {{"X-B", "2"}, {"X-A", "1"}}),
            header_patch("nobody", json::object()),
        },
        7));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->version, 7u);
    const ProviderList expected{
        7,
        {{"deepseek", ProviderPatch{{{"balance", "https://API.deepseek.com:443/first?x=1"}}, {}}},
         {"copilot", ProviderPatch{{}, HeaderSet{{"X-A", "1"}, {"X-B", "2"}}}}}};
    EXPECT_EQ(*list, expected);
}

TEST(ParseProviderList, ARepeatedHeaderNameKeepsItsLastValue) {
    const auto list = parse_provider_list(
        R"({"schema":1,"version":1,"providers":[{"id":"deepseek","headers":{"X-A":"1","X-A":"2"}}]})");
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->patches.contains("deepseek"));
    EXPECT_EQ(list->patches.at("deepseek").headers, (HeaderSet{{"X-A", "2"}}));
}

TEST(ApplyProviderList, ReplacesUrlsByKeyAndHeadersWholeAndNothingElse) {
    const ProviderSpec& grok = find_provider_spec("grok")->get();
    const ProviderSpec& zed = find_provider_spec("zed")->get();
    const auto list = parse_provider_list(list_with({
        {{"id", "grok"},
         {"requests", json::array({{{"key", "settings"},
                                    {"url", "https://cli-chat-proxy.grok.com/v2/settings"}}})},
         {"headers", {{"X-Userid", "u"}}}},
        header_patch("zed", json::object()),
    }));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->patches.size(), 2u);

    ProviderSpec expected = grok;
    expected.requests.at(1).url = "https://cli-chat-proxy.grok.com/v2/settings";
    expected.headers = {{"X-Userid", "u"}}; // the catalog's header is gone, not merged
    EXPECT_EQ(apply_provider_list(*list, grok), expected);

    ProviderSpec zed_expected = zed;
    zed_expected.headers.clear();
    EXPECT_EQ(apply_provider_list(*list, zed), zed_expected);

    // No patch for the provider: an exact copy.
    const ProviderSpec& windsurf = find_provider_spec("windsurf")->get();
    EXPECT_EQ(apply_provider_list(*list, windsurf), windsurf);
    EXPECT_EQ(apply_provider_list(ProviderList{1, {}}, grok), grok);
}

} // namespace
} // namespace tessaline
