// One read per usage mapper family through the request engine, with the compiled-in catalog's
// entry pointed at an https loopback server that answers each request with the recorded answer
// of the family's table: the catalog's request keys and the keys the mapper reads must agree for
// the table's rows to come out.

#include "additional/request_engine.h"
#include "additional_test_support.h"
#include "mapper_cases.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tessaline {
namespace {

using testing::AdditionalServiceTest;
using testing::LoopbackServer;

// Stands in for {account_id} in the paths the server answers, so it has to equal the accountId
// inside the fireworks credential below. If the two differ, the engine asks for a path that has no
// handler.
constexpr std::string_view kAccountId = "acct-7";

// The id and the table are separate because several catalog entries share one recorded table:
// alibaba-cn is checked against the alibaba folder, and devin against windsurf.
struct Family {
    std::string id;         // catalog id read
    std::string table;      // fixture folder
    std::string credential; // as saved for the provider
};

class UsageMapperReads : public AdditionalServiceTest {
protected:
    // The catalog entry with every request sent to the loopback server instead, each answered
    // with the table's recorded answer of its key.
    ProviderSpec serve_catalog_entry(const std::string& id, const UsageAnswers& answers) {
        const auto found = find_provider_spec(id);
        EXPECT_TRUE(found) << id;
        ProviderSpec spec = found->get();
        for (auto& endpoint : spec.requests) {
            const auto host_end = endpoint.url.find('/', endpoint.url.find("://") + 3);
            std::string target = endpoint.url.substr(host_end);
            // The new URL keeps its query and its {account_id} placeholder, which the engine still
            // has to fill in. Only the path the handler is registered under is cut at the question
            // mark and filled in here.
            endpoint.url = server_.url(target);
            std::string path = target.substr(0, target.find('?'));
            if (const auto at = path.find("{account_id}"); at != std::string::npos) {
                // 12 is the length of "{account_id}" with its braces. Only the first occurrence is
                // replaced.
                path.replace(at, 12, kAccountId);
            }
            const auto answer = answers.find(endpoint.key);
            // A fatal assertion can't be used in a function that returns a value, so the check
            // records the failure and the if below keeps the end iterator from being dereferenced.
            EXPECT_NE(answer, answers.end()) << id << ": no recorded answer for " << endpoint.key;
            if (answer != answers.end()) {
                server_.handle(endpoint.body ? "POST" : "GET", path,
                               LoopbackServer::answer_json(200, answer->second.dump()));
            }
        }
        return spec;
    }
};

TEST_F(UsageMapperReads, EachFamilyReadsItsRecordedAnswers) {
    const Family families[] = {
        {"zed", "zed", R"({"accessToken":"zed-token","userId":"123"})"},
        {"fireworks", "fireworks", R"({"accessToken":"fw-key","accountId":"acct-7"})"},
        {"commandcode", "commandcode", "cc-key"},
        {"alibaba", "alibaba", "console-token"},
        {"alibaba-cn", "alibaba", "console-token"},
        {"amp", "amp", "amp-key"},
        {"antigravity", "antigravity", "ya29.token"},
        {"ollama", "ollama", "ollama-key"},
        {"factory", "factory", "fk-key"},
        {"factory-eu", "factory", "fk-key"},
        {"gemini", "gemini", R"({"accessToken":"ya29.token","projectId":"proj-1"})"},
        {"warp", "warp", "warp-key"},
        {"perplexity", "perplexity", "pplx-token"},
        {"windsurf", "windsurf", "ws-key"},
        {"devin", "windsurf", "ws-key"},
        {"opencode", "opencode", "oc-key"},
        {"deepseek", "deepseek", "sk-ds"},
        {"openrouter", "openrouter", "sk-or"},
        {"elevenlabs", "elevenlabs", "xi-key"},
        {"synthetic", "synthetic", "syn-key"},
        {"venice", "venice", "venice-key"},
        {"crofai", "crofai", "crof-key"},
        {"nous", "nous", "nous-token"},
        {"pioneer", "pioneer", "pioneer-key"},
        {"neuralwatt", "neuralwatt", "nw-key"},
        {"vercel", "vercel", "vck-key"},
        {"grok", "grok", "grok-key"},
        {"kimi", "kimi", "kimi-key"},
        {"minimax", "minimax", "mm-key"},
        {"minimax-cn", "minimax", "mm-key"},
        {"zai", "zai", "zai-key"},
        {"zai-cn", "zai", "zai-key"},
        {"copilot", "copilot", "gho_token"},
    };
    for (const auto& family : families) {
        const auto cases = testing::load_mapper_cases(family.table);
        ASSERT_FALSE(cases.empty()) << family.table;
        // Only the first case of a table is played, and it has to be one that succeeds, because
        // the checks below compare rows and not an error.
        const auto& recorded = cases.front();
        ASSERT_FALSE(recorded.failure) << family.table;

        const auto spec = serve_catalog_entry(family.id, recorded.answers);
        std::set<std::string> catalog_keys;
        for (const auto& endpoint : spec.requests) {
            catalog_keys.insert(endpoint.key);
        }
        std::set<std::string> recorded_keys;
        for (const auto& [key, answer] : recorded.answers) {
            recorded_keys.insert(key);
        }
        // Comparing whole sets also catches the opposite mismatch to the one found while serving:
        // a recorded answer that no catalog request would ever fetch.
        EXPECT_EQ(catalog_keys, recorded_keys) << family.id;

        // The expected rows belong to the table's own moment, so the clock has to be moved there
        // before the read.
        clock_.set_ms(recorded.now_ms);
        // The server outlives each turn of the loop, so its count keeps growing. The difference
        // shows that this family sent as many requests as its entry lists.
        const auto sent_before = server_.request_count();
        const auto result = fetch_api_usage(service(), spec, family.credential);
        // This has to be fatal: the lines below look into the result, which holds no value after a
        // failure. It also ends the test for the families that follow.
        ASSERT_TRUE(result) << family.id << ": " << result.error().message;
        EXPECT_EQ(server_.request_count() - sent_before, spec.requests.size()) << family.id;
        EXPECT_EQ(result->id, family.id);
        EXPECT_EQ(result->plan, recorded.expected.plan) << family.id;
        EXPECT_EQ(result->notice, recorded.expected.notice) << family.id;
        EXPECT_EQ(result->warning, recorded.expected.warning) << family.id;
        testing::expect_same_rows(result->metrics, result->amounts, recorded.expected, family.id);
    }
}

} // namespace
} // namespace tessaline
