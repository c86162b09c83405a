// The provider services as the set-up builds them from the cache folder: the first active signed
// list comes from the folder's "provider-list-v1.json" only when that verifies, and every
// service the provider commands need is registered once.

#include "fixtures/minisign_keys.h"
#include "fixtures/temp_dir.h"
#include "providers/tokens/token_connection.h"
#include "providers/tokens/token_store.h"
#include "shell/command_registration.h"
#include "shell/provider_services.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tessaline::shell {
namespace {

using tessaline::testing::MinisignKeyPair;
using tessaline::testing::TempDir;

std::string cache_file(const std::string& list, const std::string& signature) {
    return nlohmann::json{{"list", list}, {"signature", signature}}.dump();
}

// The services over `cache_dir` with an in-memory secret store and no safe-storage reader.
std::expected<void, std::string>
manage_in_memory(ManagedStates& states, const std::optional<std::filesystem::path>& cache_dir) {
    return manage_provider_services(states,
                                    {.cache_dir = cache_dir,
                                     .secrets = std::make_shared<platform::MemorySecretStore>(),
                                     .safe_storage = nullptr});
}

std::uint64_t first_active_version(const std::optional<std::filesystem::path>& cache_dir) {
    ManagedStates states;
    auto built = manage_in_memory(states, cache_dir);
    EXPECT_TRUE(built.has_value()) << built.error();
    const auto additional = states.get<AdditionalProviderService>();
    return additional ? additional->provider_list->active()->version : 0;
}

TEST(ProviderServices, TheCachedListReplacesTheDefaultOnlyWhenItVerifies) {
    const MinisignKeyPair key;
    ::setenv("TESSALINE_LIST_PUBLIC_KEY", key.public_key().c_str(), 1);
    const std::string list = R"({"schema":1,"version":3,"providers":[]})";
    struct Case {
        std::string name;
        std::optional<std::string> file; // none: no file
        std::uint64_t version;
    };
    const Case cases[] = {
        {"verified", cache_file(list, key.list_signature(list)), 3},
        {"signed by another key", cache_file(list, MinisignKeyPair().list_signature(list)), 1},
        {"signature of other bytes", cache_file(list, key.list_signature(list + " ")), 1},
        {"no file", std::nullopt, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir cache;
        if (c.file) {
            (void)cache.write("provider-list-v1.json", *c.file);
        }
        EXPECT_EQ(first_active_version(cache.path()), c.version);
    }
    // Without a cache folder nothing is read: the default list.
    EXPECT_EQ(first_active_version(std::nullopt), 1u);
    ::unsetenv("TESSALINE_LIST_PUBLIC_KEY");
}

TEST(ProviderServices, RegistersEveryServiceOfTheProviderCommandsOnce) {
    TempDir cache;
    ManagedStates states;
    ASSERT_TRUE(manage_in_memory(states, cache.path()));
    const auto core = states.get<ProviderService>();
    ASSERT_TRUE(core && states.get<AccountTokenStore>() && states.get<TokenCommandServices>() &&
                states.get<AdditionalProviderService>());

    // A second build registers nothing new: the commands keep the first services.
    ASSERT_TRUE(manage_in_memory(states, std::nullopt));
    EXPECT_EQ(states.get<ProviderService>(), core);

    ThreadWakeTimer timer;
    UsageWake usage_wake(timer, system_clock());
    CommandBodies bodies;
    register_provider_commands(bodies, states, usage_wake);
    EXPECT_TRUE(bodies.refresh_provider && bodies.validate_profile &&
                bodies.discover_local_providers && bodies.connect_account_token &&
                bodies.forget_account_token && bodies.unlock_saved_connection &&
                bodies.saved_connection_matches);
    // Without the services nothing is registered, and the commands answer that they are not
    // available rather than reaching a service that is not there.
    CommandBodies without;
    register_provider_commands(without, ManagedStates{}, usage_wake);
    EXPECT_FALSE(without.refresh_provider || without.validate_profile);
}

TEST(ProviderServices, BothClientsTrustOneStoreReadOnce) {
    TempDir cache;
    ManagedStates states;
    ASSERT_TRUE(manage_in_memory(states, cache.path()));
    const auto core = states.get<ProviderService>();
    const auto additional = states.get<AdditionalProviderService>();
    ASSERT_TRUE(core && additional);
    ASSERT_TRUE(core->client.trust_store());
    EXPECT_EQ(core->client.trust_store(), additional->client.trust_store());
}

} // namespace
} // namespace tessaline::shell
