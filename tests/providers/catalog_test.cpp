#include "providers/catalog/catalog.h"

#include "fixtures/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tessaline {

// The compiled-in document (generated from provider_catalog.json).
extern const std::string_view embedded_provider_catalog;

namespace {

std::string lookup_error(std::string_view id) {
    const auto found = find_provider_spec(id);
    return found ? std::string("found") : found.error();
}

TEST(FindProviderSpec, MatchesIdsExactly) {
    ASSERT_TRUE(find_provider_spec("deepseek"));
    EXPECT_EQ(find_provider_spec("deepseek")->get().name, "DeepSeek");
    // A research provider is found like any other; what its state allows is the caller's call.
    ASSERT_TRUE(find_provider_spec("duckai"));
    EXPECT_EQ(find_provider_spec("duckai")->get().state, "research");

    const std::string unknown(unknown_additional_provider_message);
    const std::string ids[] = {"DeepSeek",
                               "deepseek ",
                               " deepseek",
                               "deepseek\n",
                               "deep",
                               "deepseekx",
                               "",
                               std::string(49, 'a'),
                               std::string("deepseek\0", 9)};
    for (const std::string& id : ids) {
        EXPECT_EQ(lookup_error(id), unknown) << '"' << id << '"';
    }
}

TEST(FindProviderSpec, LoadsOnceAndHandsOutTheSameEntryToEveryThread) {
    std::vector<const ProviderSpec*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] {
            if (const auto found = find_provider_spec("zed")) {
                seen[i] = &found->get();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_NE(seen[0], nullptr);
    EXPECT_TRUE(
        std::ranges::all_of(seen, [&](const ProviderSpec* spec) { return spec == seen[0]; }));
    EXPECT_EQ(&find_provider_spec("zed")->get(), seen[0]);
}

// The compiled-in catalog against the provider table it was written from: ids in order, names,
// sources, states, request keys, credential header and prefix, extra headers and scope field.
TEST(EmbeddedProviderCatalog, HoldsTheFortyFourProvidersAsListed) {
    struct Row {
        std::string id;
        std::string name;
        std::string source;
        std::string state;
        std::vector<std::string> keys;
        std::string auth_header = "Authorization";
        std::optional<std::string> auth_prefix = std::nullopt;
        HeaderSet headers = {};
        std::optional<std::string> scope = std::nullopt;
    };
    const std::string none;
    const std::vector<Row> rows = {
        {"deepseek", "DeepSeek", "api", "ready", {"balance"}},
        {"openrouter", "OpenRouter", "api", "ready", {"key", "credits"}},
        {"elevenlabs", "ElevenLabs", "api", "ready", {"subscription"}, "xi-api-key"},
        {"synthetic", "Synthetic", "api", "ready", {"quota"}},
        {"venice", "Venice", "api", "ready", {"limits"}},
        {"crofai", "CrofAI", "api", "ready", {"usage"}},
        {"nous", "Nous Portal", "api", "ready", {"billing", "subscription"}},
        {"pioneer", "Pioneer", "api", "ready", {"billing"}, "X-API-Key"},
        {"antigravity", "Antigravity", "api", "ready", {"summary"}},
        {"gemini", "Gemini CLI", "api", "ready", {"quota"}, "Authorization", {}, {}, "projectId"},
        {"copilot",
         "GitHub Copilot",
         "api",
         "ready",
         {"quota"},
         "Authorization",
         "token ",
         {{"X-Github-Api-Version", "2025-04-01"}}},
        {"windsurf",
         "Windsurf",
         "api",
         "ready",
         {"status"},
         none,
         {},
         {{"Connect-Protocol-Version", "1"}}},
        {"devin",
         "Devin",
         "api",
         "ready",
         {"status"},
         none,
         {},
         {{"Connect-Protocol-Version", "1"}}},
        {"factory", "Factory Droid", "api", "ready", {"limits", "settings"}},
        {"factory-eu", "Factory Droid Europe", "api", "ready", {"limits", "settings"}},
        {"grok",
         "Grok",
         "api",
         "ready",
         {"billing", "settings"},
         "Authorization",
         {},
         {{"X-XAI-Token-Auth", "xai-grok-cli"}}},
        {"kimi", "Kimi Code", "api", "ready", {"quota"}},
        {"minimax", "MiniMax", "api", "ready", {"quota"}},
        {"minimax-cn", "MiniMax China", "api", "ready", {"quota"}},
        {"zai", "Z.ai", "api", "ready", {"quota", "subscription"}},
        {"zai-cn", "Z.ai China (BigModel)", "api", "ready", {"quota", "subscription"}},
        {"ollama", "Ollama Cloud", "api", "ready", {"balance"}},
        {"opencode", "OpenCode Go / Go Plus", "api", "ready", {"quota"}},
        {"kiro", "Kiro", "local", "ready", {}},
        {"qoder", "Qoder", "cli", "ready", {}},
        {"muse", "Meta Muse", "local", "ready", {}},
        {"commandcode", "Command Code", "api", "ready", {"credits", "subscription"}},
        {"zcode", "Zcode", "local", "ready", {}},
        {"cline", "Cline", "local", "ready", {}},
        {"amp", "Amp", "api", "ready", {"balance"}},
        {"zed", "Zed", "api", "ready", {"account"}, "Authorization", "{scope} ", {}, "userId"},
        {"perplexity", "Perplexity", "api", "ready", {"limits"}},
        {"microsoft-copilot", "Microsoft Copilot", "api", "research", {}},
        {"duckai", "Duck.ai", "api", "research", {}},
        {"vercel", "Vercel AI Gateway", "api", "ready", {"credits"}},
        {"fireworks",
         "Fireworks",
         "api",
         "ready",
         {"summary"},
         "Authorization",
         {},
         {},
         "accountId"},
        {"neuralwatt", "Neuralwatt", "api", "ready", {"quota"}},
        {"alibaba", "Alibaba Cloud Coding Plan", "api", "ready", {"quota"}},
        {"alibaba-cn", "Alibaba Coding Plan China", "api", "ready", {"quota"}},
        {"byteplus", "BytePlus Coding Plan", "cli", "ready", {}},
        {"warp", "Warp", "api", "ready", {"quota"}},
        {"jetbrains", "JetBrains AI", "local", "ready", {}},
        {"pi", "pi", "local", "ready", {}},
        {"xal", "Xal", "local", "ready", {}},
    };
    ASSERT_EQ(rows.size(), 44u);

    // Lookups keep the document's order, so the whole list is the parsed document itself.
    const auto catalog = parse_provider_catalog(embedded_provider_catalog);
    ASSERT_TRUE(catalog) << catalog.error();
    ASSERT_EQ(catalog->size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const ProviderSpec& spec = (*catalog)[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(spec.id, row.id);
        EXPECT_EQ(spec.name, row.name);
        EXPECT_EQ(spec.source, row.source);
        EXPECT_EQ(spec.state, row.state);
        std::vector<std::string> keys;
        for (const Endpoint& endpoint : spec.requests) {
            keys.push_back(endpoint.key);
        }
        EXPECT_EQ(keys, row.keys);
        EXPECT_EQ(spec.auth_header, row.auth_header);
        EXPECT_EQ(spec.auth_prefix, row.auth_prefix);
        EXPECT_EQ(spec.headers, row.headers);
        EXPECT_EQ(spec.credential_scope.has_value(), row.scope.has_value());
        if (spec.credential_scope && row.scope) {
            EXPECT_EQ(spec.credential_scope->field, *row.scope);
        }
        const auto found = find_provider_spec(row.id);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->get(), spec);
    }
}

// Properties every entry's data must have for the request engine and the provider-page command.
TEST(EmbeddedProviderCatalog, AddressesAreUsable) {
    const auto catalog = parse_provider_catalog(embedded_provider_catalog);
    ASSERT_TRUE(catalog);
    const auto is_host_char = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    };
    const auto is_path_char = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '.' || c == '/' || c == '_';
    };
    for (const ProviderSpec& spec : *catalog) {
        SCOPED_TRACE(spec.id);
        // The page opens a dashboard only when it is a plain https address: lower-case host with
        // a dot, then letters, digits and "-./_" only. Two providers have no known page.
        if (spec.id == "muse" || spec.id == "xal") {
            EXPECT_EQ(spec.dashboard, "");
        } else {
            ASSERT_TRUE(spec.dashboard.starts_with("https://"));
            const std::string rest = spec.dashboard.substr(8);
            const std::string host = rest.substr(0, rest.find('/'));
            EXPECT_NE(host.find('.'), std::string::npos);
            EXPECT_TRUE(std::ranges::all_of(host, is_host_char));
            EXPECT_TRUE(std::ranges::all_of(rest, is_path_char));
        }
        if (spec.source != "api") {
            EXPECT_EQ(spec.auth_header, "Authorization");
            EXPECT_TRUE(spec.requests.empty());
        }
        EXPECT_EQ(spec.requests.empty(), spec.state == "research" || spec.source != "api");
        for (const Endpoint& endpoint : spec.requests) {
            EXPECT_TRUE(endpoint.url.starts_with("https://")) << endpoint.url;
            // Without a credential header the credential can only travel in the body.
            EXPECT_EQ(spec.auth_header.empty(), endpoint.credential_pointer.has_value());
        }
    }
    const auto ready = std::ranges::count(*catalog, std::string("ready"), &ProviderSpec::state);
    const auto api = std::ranges::count(*catalog, std::string("api"), &ProviderSpec::source);
    const auto cli = std::ranges::count(*catalog, std::string("cli"), &ProviderSpec::source);
    EXPECT_EQ(ready, 42);
    EXPECT_EQ(api, 35);
    EXPECT_EQ(cli, 2);
}

std::string provider_json(const std::string& extra = "", const std::string& requests = "[]") {
    return R"({"id":"p","name":"P","state":"ready","dashboard":"https://p.example","authHeader":"Authorization","source":"api","requests":)" +
           requests + extra + "}";
}

TEST(ParseProviderCatalog, TakesTheWholeDocumentOrNothing) {
    struct Case {
        std::string name;
        std::string document;
        bool loads;
    };
    const std::string endpoint = R"({"key":"k","url":"https://p.example/u"})";
    const Case cases[] = {
        {"minimal", "[" + provider_json() + "]", true},
        {"empty catalog", "[]", true},
        {"white space after", "[" + provider_json() + "] \t\r\n", true},
        {"keys of the page",
         "[" +
             provider_json(
                 R"(,"readingKind":"quota","description":"d","docs":"https://d","credentialLabel":"API key")") +
             "]",
         true},
        {"scope label",
         "[" + provider_json(R"(,"credentialScope":{"field":"userId","label":"User ID"})") + "]",
         true},
        {"null scope and prefix",
         "[" + provider_json(R"(,"credentialScope":null,"authPrefix":null)") + "]", true},
        {"repeated header name", "[" + provider_json(R"(,"headers":{"X-A":"1","X-A":"2"})") + "]",
         true},
        {"form body",
         "[" +
             provider_json("",
                           R"([{"key":"k","url":"u","body":{"a":"b"},"bodyEncoding":"form"}])") +
             "]",
         true},
        {"text after", "[" + provider_json() + "]x", false},
        {"second value", "[" + provider_json() + "][]", false},
        {"not an array", provider_json(), false},
        {"id twice", "[" + provider_json(R"(,"id":"q")") + "]", false},
        {"key twice in a request",
         "[" + provider_json("", R"([{"key":"k","key":"l","url":"u"}])") + "]", false},
        {"missing name",
         R"([{"id":"p","state":"ready","dashboard":"d","authHeader":"","source":"api","requests":[]}])",
         false},
        {"missing requests",
         R"([{"id":"p","name":"P","state":"ready","dashboard":"d","authHeader":"","source":"api"}])",
         false},
        {"number as id",
         R"([{"id":1,"name":"P","state":"ready","dashboard":"d","authHeader":"","source":"api","requests":[]}])",
         false},
        {"null state",
         R"([{"id":"p","name":"P","state":null,"dashboard":"d","authHeader":"","source":"api","requests":[]}])",
         false},
        {"xml body encoding",
         "[" + provider_json("", R"([{"key":"k","url":"u","body":{},"bodyEncoding":"xml"}])") + "]",
         false},
        {"null body encoding",
         "[" + provider_json("", R"([{"key":"k","url":"u","bodyEncoding":null}])") + "]", false},
        {"request without url", "[" + provider_json("", R"([{"key":"k"}])") + "]", false},
        {"header value not text", "[" + provider_json(R"(,"headers":{"X-A":1})") + "]", false},
        {"null headers", "[" + provider_json(R"(,"headers":null)") + "]", false},
        {"scope without field", "[" + provider_json(R"(,"credentialScope":{"label":"x"})") + "]",
         false},
        {"prefix not text", "[" + provider_json(R"(,"authPrefix":5)") + "]", false},
        {"one bad entry among good ones",
         "[" + provider_json() + "," + provider_json(R"(,"source":7)") + "]", false},
        {"bad entry behind a good endpoint",
         "[" +
             provider_json("",
                           "[" + endpoint + R"(,{"key":"k2","url":"u","bodyEncoding":"xml"}])") +
             "]",
         false},
    };
    for (const Case& test : cases) {
        const auto catalog = parse_provider_catalog(test.document);
        EXPECT_EQ(catalog.has_value(), test.loads) << test.name;
        if (!catalog) {
            EXPECT_EQ(catalog.error(), provider_catalog_unavailable_message) << test.name;
        }
    }
}

TEST(ParseProviderCatalog, ReadsRequestsAndOptionalFields) {
    const auto catalog = parse_provider_catalog(
        "[" +
        provider_json(
            R"(,"authPrefix":"{scope} ","credentialScope":{"field":"accountId"},"headers":{"X-B":"2","X-A":"1","X-B":"3"})",
            R"([
        {"key":"get","url":"https://p.example/{account_id}"},
        {"key":"null body","url":"u","body":null},
        {"key":"post","url":"u","body":{"m":[1,{"n":null}]},"credentialPointer":"/m/1/n"},
        {"key":"form","url":"u","body":{"a":"b"},"bodyEncoding":"form"},
        {"key":"empty body","url":"u","body":{}}])") +
        "]");
    ASSERT_TRUE(catalog);
    const ProviderSpec& spec = catalog->at(0);
    EXPECT_EQ(spec.auth_prefix, "{scope} ");
    ASSERT_TRUE(spec.credential_scope);
    EXPECT_EQ(spec.credential_scope->field, "accountId");
    EXPECT_EQ(spec.headers, (HeaderSet{{"X-A", "1"}, {"X-B", "3"}}));
    ASSERT_EQ(spec.requests.size(), 5u);
    EXPECT_EQ(spec.requests[0].url, "https://p.example/{account_id}");
    EXPECT_FALSE(spec.requests[0].body);
    EXPECT_FALSE(spec.requests[1].body);
    EXPECT_EQ(spec.requests[2].body, nlohmann::json::parse(R"({"m":[1,{"n":null}]})"));
    EXPECT_EQ(spec.requests[2].body_encoding, BodyEncoding::json);
    EXPECT_EQ(spec.requests[2].credential_pointer, "/m/1/n");
    EXPECT_EQ(spec.requests[3].body_encoding, BodyEncoding::form);
    EXPECT_EQ(spec.requests[4].body, nlohmann::json::object());
    EXPECT_FALSE(spec.requests[4].credential_pointer);
}

// The catalog is loaded once per process, so each check of a replaced document runs in a fresh
// copy of this test program; TESSALINE_CATALOG_FILE names the document there.
class ReplacedCatalog : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // Exits with the number of failed expectations, after naming each on standard error.
    [[noreturn]] static void finish(int failures, const testing::TempDir& dir) {
        std::error_code ignored;
        std::filesystem::remove_all(dir.path(), ignored);
        std::cerr << "failures: " << failures << '\n';
        std::_Exit(failures);
    }

    static int expect(bool holds, const char* what) {
        if (!holds) {
            std::cerr << "failed: " << what << '\n';
        }
        return holds ? 0 : 1;
    }
};

TEST_F(ReplacedCatalog, ABrokenDocumentFailsEveryLookupOfTheRun) {
    testing::TempDir dir;
    const auto file = dir.write("catalog.json", "[" + provider_json(R"(,"id":"p")") + "]");
    const std::string catalog_message(provider_catalog_unavailable_message);
    const std::string unknown(unknown_additional_provider_message);
    EXPECT_EXIT(
        {
            ::setenv("TESSALINE_CATALOG_FILE", file.c_str(), 1);
            int failures = 0;
            // Too long to be an id: turned away without looking at the catalog.
            failures += expect(lookup_error(std::string(49, 'p')) == unknown, "49 bytes");
            failures += expect(lookup_error(std::string(48, 'p')) == catalog_message, "48 bytes");
            failures += expect(lookup_error("deepseek") == catalog_message, "deepseek");
            // Mending the file does not help: a failed load is final for the run.
            (void)dir.write("catalog.json", "[" + provider_json() + "]");
            failures += expect(lookup_error("p") == catalog_message, "after mending");
            finish(failures, dir);
        },
        ::testing::ExitedWithCode(0), "failures: 0");
}

TEST_F(ReplacedCatalog, AGoodDocumentIsReadOnceAndUsedInPlaceOfTheBuiltInOne) {
    testing::TempDir dir;
    const auto file = dir.write("catalog.json", "[" + provider_json() + "]");
    EXPECT_EXIT(
        {
            ::setenv("TESSALINE_CATALOG_FILE", file.c_str(), 1);
            int failures = 0;
            failures += expect(lookup_error("p") == "found", "p");
            failures +=
                expect(lookup_error("deepseek") == unknown_additional_provider_message, "deepseek");
            (void)dir.write("catalog.json", "broken");
            failures += expect(lookup_error("p") == "found", "p after the file changed");
            finish(failures, dir);
        },
        ::testing::ExitedWithCode(0), "failures: 0");
}

} // namespace
} // namespace tessaline
