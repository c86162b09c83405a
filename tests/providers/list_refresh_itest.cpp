#include "providers/provider_list/list_refresh.h"

#include "fixtures/fake_clock.h"
#include "fixtures/loopback_server.h"
#include "fixtures/minisign_keys.h"
#include "fixtures/temp_dir.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tessaline {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;
using testing::MinisignKeyPair;
using testing::read_file;

// A list that gives DeepSeek the extra header X-Version, so every reply shows which list it had.
std::string list_of_version(int version, const std::string& tag = "") {
    return R"({"schema":1,"version":)" + std::to_string(version) +
           R"(,"providers":[{"id":"deepseek","headers":{"X-Version":")" + std::to_string(version) +
           tag + R"("}}]})";
}

// The cache file's expected text: both members, in this order, written compactly.
std::string cache_file_text(const std::string& list, const std::string& signature) {
    return R"({"list":)" + nlohmann::json(list).dump() + R"(,"signature":)" +
           nlohmann::json(signature).dump() + "}";
}

HttpClient make_client(std::chrono::milliseconds time_limit = provider_http_time_limit) {
    auto builder = provider_http_client_builder();
    builder.time_limit = time_limit;
    auto client = build_provider_http_client(builder);
    if (!client) {
        throw std::runtime_error(client.error());
    }
    return std::move(*client);
}

class ProviderListRefresh : public ::testing::Test {
protected:
    const ProviderSpec& deepseek = find_provider_spec("deepseek")->get();
    MinisignKeyPair key;
    LoopbackServer server;
    testing::TempDir dir;
    testing::FakeClock clock;
    HttpClient client = make_client();
    std::filesystem::path cache = dir / "cache/provider-list-v1.json";

    // Serves `list` and, unless empty, `signature` (404 otherwise, like any unknown path).
    static void publish_on(LoopbackServer& host, const std::string& list,
                           const std::string& signature) {
        serve_on(host, "/providers/list.json", list);
        if (!signature.empty()) {
            serve_on(host, "/providers/list.json.sig", signature);
        }
    }
    void publish(const std::string& list, const std::string& signature) {
        publish_on(server, list, signature);
    }
    void publish(const std::string& list) { publish(list, key.list_signature(list)); }

    static void serve_on(LoopbackServer& host, const std::string& path, const std::string& body) {
        host.handle("GET", path, [body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/octet-stream");
        });
    }
    void serve(const std::string& path, const std::string& body) { serve_on(server, path, body); }

    std::unique_ptr<ProviderListState> make_state(std::optional<std::filesystem::path> cache_path) {
        return std::make_unique<ProviderListState>(std::move(cache_path), server.url(""),
                                                   key.public_key(), clock);
    }
    std::unique_ptr<ProviderListState> make_state() { return make_state(cache); }

    // Writes a cache file holding `list` signed with the test key.
    void cache_list(const std::string& list) {
        (void)dir.write("cache/provider-list-v1.json",
                        cache_file_text(list, key.list_signature(list)));
    }

    std::size_t list_downloads() const {
        std::size_t count = 0;
        for (const auto& request : server.requests()) {
            count += request.path == "/providers/list.json" ? 1 : 0;
        }
        return count;
    }

    // The X-Version header that the active list gives DeepSeek ("" without one).
    std::string version_seen(ProviderListState& state) {
        const ProviderSpec spec = refresh_provider_list(state, client, deepseek);
        const auto header = spec.headers.find("X-Version");
        return header == spec.headers.end() ? "" : header->second;
    }
};

TEST_F(ProviderListRefresh, DownloadsVerifiesAppliesAndKeepsTheListForTheNextStart) {
    const std::string list = list_of_version(2);
    const std::string signature = key.list_signature(list);
    publish(list, signature);
    const auto state = make_state();
    EXPECT_EQ(state->active()->version, 1u); // nothing cached yet: the built-in list

    EXPECT_EQ(version_seen(*state), "2");
    EXPECT_EQ(state->active()->version, 2u);
    ASSERT_EQ(server.request_count(), 2u);
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_FALSE(request.header("authorization")); // no credential ever goes to this host
    }
    // The document and the signature file exactly as downloaded, compactly.
    EXPECT_EQ(read_file(cache), cache_file_text(list, signature));

    // A minute later: no second download.
    clock.advance(60s);
    EXPECT_EQ(version_seen(*state), "2");
    EXPECT_EQ(server.request_count(), 2u);

    // The next run starts from the cache file.
    EXPECT_EQ(make_state()->active()->version, 2u);
}

TEST_F(ProviderListRefresh, ChecksAgainADayAfterSuccessAndAnHourAfterFailure) {
    const std::string list = list_of_version(2);
    struct Case {
        std::string name;
        std::function<void(LoopbackServer&)> publish;
        std::chrono::seconds next_check;
    };
    const Case cases[] = {
        {"verified list",
         [&](LoopbackServer& host) { publish_on(host, list, key.list_signature(list)); }, 86'400s},
        {"no list published (404)", [](LoopbackServer&) {}, 86'400s},
        {"signature missing (404)", [&](LoopbackServer& host) { publish_on(host, list, ""); },
         3'600s},
        {"signature of another key",
         [&](LoopbackServer& host) {
             publish_on(host, list, MinisignKeyPair().list_signature(list));
         },
         3'600s},
        {"server error",
         [](LoopbackServer& host) {
             host.handle("GET", "/providers/list.json",
                         [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
         },
         3'600s},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        LoopbackServer host;
        test.publish(host);
        ProviderListState state(std::nullopt, host.url(""), key.public_key(), clock);
        const auto checks = [&] { return host.request_count(); };
        (void)version_seen(state);
        const std::size_t after_first = checks();
        EXPECT_GE(after_first, 1u);
        clock.advance(test.next_check - 1s);
        (void)version_seen(state);
        EXPECT_EQ(checks(), after_first);
        clock.advance(1s);
        (void)version_seen(state);
        EXPECT_EQ(checks(), 2 * after_first);
    }
}

// Whatever goes wrong, the caller gets the list in force and the cache file stays as it was.
TEST_F(ProviderListRefresh, RefusesBadListsSilently) {
    const std::string lower = list_of_version(4);
    const std::string current = list_of_version(5);
    const std::string oversized =
        list_of_version(6) + std::string(262'145 - list_of_version(6).size(), ' ');
    struct Case {
        std::string name;
        std::function<void()> publish;
    };
    const Case cases[] = {
        {"legacy signature",
         [&] { publish(list_of_version(6), key.list_signature(list_of_version(6), true)); }},
        {"another key",
         [&] {
             publish(list_of_version(6), MinisignKeyPair().list_signature(list_of_version(6)));
         }},
        {"edited list",
         [&] { publish(list_of_version(6), key.list_signature(list_of_version(6, "x"))); }},
        {"lower version", [&] { publish(lower); }},
        {"body over the limit", [&] { publish(oversized); }},
        {"body over the limit without a declared length",
         [&] {
             server.handle("GET", "/providers/list.json",
                           [oversized](const httplib::Request&, httplib::Response& res) {
                               res.set_chunked_content_provider(
                                   "application/json",
                                   [oversized](std::size_t, httplib::DataSink& sink) {
                                       sink.write(oversized.data(), oversized.size());
                                       sink.done();
                                       return true;
                                   });
                           });
             serve("/providers/list.json.sig", key.list_signature(oversized));
         }},
        {"signature over its limit",
         [&] {
             publish(list_of_version(6),
                     key.list_signature(list_of_version(6)) + std::string(4'096, '\n'));
         }},
        {"signature not UTF-8",
         [&] { publish(list_of_version(6), key.list_signature(list_of_version(6)) + "\xff"); }},
    };
    cache_list(current);
    const std::string cached = read_file(cache);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test.publish();
        const auto state = make_state();
        ASSERT_EQ(state->active()->version, 5u);
        EXPECT_EQ(version_seen(*state), "5");
        EXPECT_EQ(state->active()->version, 5u);
        EXPECT_EQ(read_file(cache), cached);
    }
}

TEST_F(ProviderListRefresh, AListOfTheSameVersionReplacesTheActiveOne) {
    cache_list(list_of_version(5));
    const std::string list = list_of_version(5, "b");
    const std::string signature = key.list_signature(list);
    publish(list, signature);
    const auto state = make_state();
    EXPECT_EQ(version_seen(*state), "5b");
    EXPECT_EQ(read_file(cache), cache_file_text(list, signature));
}

TEST_F(ProviderListRefresh, AcceptsALimitSizedListAndRefusesOneByteMore) {
    for (const std::size_t size : {262'144u, 262'145u}) {
        SCOPED_TRACE(size);
        std::string list = list_of_version(2);
        list.resize(size, ' '); // white space after the document is allowed
        publish(list);
        const auto state = make_state(std::nullopt);
        EXPECT_EQ(version_seen(*state), size == 262'144u ? "2" : "");
    }
}

// A declared length over the limit ends the exchange without waiting for any of the body: the
// server here trickles its body one byte at a time, so a client that kept reading (and whose
// time limit is long) would keep the connection open for the whole minute.
TEST_F(ProviderListRefresh, ADeclaredLengthOverTheLimitEndsTheDownloadBeforeTheBody) {
    std::promise<bool> client_hung_up;
    server.handle(
        "GET", "/providers/list.json", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(provider_list_download_limit + 1, "application/json",
                                     [&](std::size_t, std::size_t, httplib::DataSink& sink) {
                                         for (int i = 0; i < 600; ++i) {
                                             if (!sink.write(" ", 1)) {
                                                 client_hung_up.set_value(true);
                                                 return false;
                                             }
                                             if (server.hold(100ms)) {
                                                 break;
                                             }
                                         }
                                         client_hung_up.set_value(false);
                                         return false;
                                     });
        });
    client = make_client(std::chrono::minutes(5));
    const auto state = make_state(std::nullopt);
    EXPECT_EQ(version_seen(*state), "");
    auto hung_up = client_hung_up.get_future();
    ASSERT_EQ(hung_up.wait_for(2min), std::future_status::ready);
    EXPECT_TRUE(hung_up.get());
    EXPECT_EQ(server.request_count(), 1u); // and no signature request
}

TEST_F(ProviderListRefresh, CallsDuringASlowDownloadGetTheOldListAndStartNoDownload) {
    cache_list(list_of_version(3));
    const std::string list = list_of_version(4);
    const std::string signature = key.list_signature(list);
    std::promise<void> arrived;
    std::promise<void> release;
    auto released = release.get_future().share();
    server.handle("GET", "/providers/list.json",
                  [&, list, released](const httplib::Request&, httplib::Response& res) {
                      arrived.set_value();
                      released.wait();
                      res.set_content(list, "application/json");
                  });
    serve("/providers/list.json.sig", signature);
    const auto state = make_state();

    auto downloading = std::async(std::launch::async, [&] { return version_seen(*state); });
    arrived.get_future().wait();
    auto meanwhile = std::async(std::launch::async, [&] { return version_seen(*state); });
    const bool answered = meanwhile.wait_for(1min) == std::future_status::ready;
    release.set_value();
    ASSERT_TRUE(answered) << "a call waited for the running download";
    EXPECT_EQ(meanwhile.get(), "3");
    EXPECT_EQ(downloading.get(), "4");
    EXPECT_EQ(list_downloads(), 1u);
}

TEST_F(ProviderListRefresh, WithoutADownloadHostNothingIsDownloaded) {
    publish(list_of_version(9));
    cache_list(list_of_version(3));
    ProviderListState state(cache, std::nullopt, key.public_key(), clock);
    EXPECT_EQ(version_seen(state), "3");
    clock.advance(100'000s);
    EXPECT_EQ(version_seen(state), "3");
    EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(ProviderListRefresh, WithoutACacheFolderADownloadedListStillHoldsForTheRun) {
    publish(list_of_version(2));
    const auto state = make_state(std::nullopt);
    EXPECT_EQ(version_seen(*state), "2");
    EXPECT_FALSE(std::filesystem::exists(cache));
}

TEST_F(ProviderListRefresh, AnUnwritableCacheFileLeavesTheNewListActive) {
    // The cache file's place is taken by a folder: the write fails, the run goes on.
    std::filesystem::create_directories(cache);
    publish(list_of_version(2));
    const auto state = make_state();
    EXPECT_EQ(version_seen(*state), "2");
    EXPECT_TRUE(std::filesystem::is_directory(cache));
}

TEST_F(ProviderListRefresh, StartsFromTheCacheFileOnlyWhenItHolds) {
    const std::string list = list_of_version(3);
    const std::string signature = key.list_signature(list);
    const std::string good = cache_file_text(list, signature);
    const std::size_t limit = provider_list_cache_limit;
    struct Case {
        std::string name;
        std::string file;
        std::uint64_t active_version;
    };
    const Case cases[] = {
        {"verified", good, 3},
        {"padded to the limit", good + std::string(limit - good.size(), ' '), 3},
        {"one byte over the limit", good + std::string(limit + 1 - good.size(), ' '), 1},
        {"list edited", cache_file_text(list_of_version(3, "x"), signature), 1},
        {"signature of another key", cache_file_text(list, MinisignKeyPair().list_signature(list)),
         1},
        {"members in the other order",
         R"({"signature":)" + nlohmann::json(signature).dump() + R"(,"list":)" +
             nlohmann::json(list).dump() + "}",
         3},
        {"list not a string",
         R"({"list":{"schema":1,"version":3},"signature":)" + nlohmann::json(signature).dump() +
             "}",
         1},
        {"no signature", R"({"list":)" + nlohmann::json(list).dump() + "}", 1},
        {"a member twice", good.substr(0, good.size() - 1) + R"(,"list":"x"})", 1},
        {"not JSON", good.substr(0, good.size() - 1), 1},
        {"empty", "", 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        (void)dir.write("cache/provider-list-v1.json", test.file);
        EXPECT_EQ(make_state()->active()->version, test.active_version);
    }
    std::filesystem::remove(cache);
    EXPECT_EQ(make_state()->active()->version, 1u);
}

TEST_F(ProviderListRefresh, TheBuildSettingsComeFromTheTestHooksInATestBuild) {
    publish(list_of_version(2));
    ::setenv("TESSALINE_DOWNLOAD_BASE", server.url("").c_str(), 1);
    ::setenv("TESSALINE_LIST_PUBLIC_KEY", key.public_key().c_str(), 1);
    EXPECT_EQ(provider_list_download_base(), server.url(""));
    const auto state = make_provider_list_state(dir.path() / "cache");
    EXPECT_EQ(version_seen(*state), "2");
    EXPECT_TRUE(std::filesystem::exists(cache));
    ::unsetenv("TESSALINE_DOWNLOAD_BASE");
    ::unsetenv("TESSALINE_LIST_PUBLIC_KEY");
    // This build has no download host of its own.
    EXPECT_EQ(provider_list_download_base(), std::nullopt);
}

} // namespace
} // namespace tessaline
