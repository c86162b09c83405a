#include "providers/claude/credentials.h"

#include "fixtures/fake_clock.h"
#include "fixtures/temp_dir.h"
#include "providers/claude_test_support.h"
#include "support/hash.h"
#include "support/json.h"
#include "support/paths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaline {
namespace {

using testing::credential_document;
using testing::FakeClock;
using testing::kNowMs;
using testing::kToken;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file_with_mode;

const std::string kNotSignedIn = "Sign in to Claude Code on this device, then refresh here.";
const std::string kReadableByOthers =
    "The Claude Code credential file is readable by other users. Restrict its permissions before "
    "enabling live usage.";
const std::string kCannotRead = "The Claude Code sign-in could not be read.";
const std::string kTooLarge = "The Claude Code sign-in is unexpectedly large.";
const std::string kUnsupported = "The Claude Code sign-in format is not supported.";
const std::string kNotSubscription =
    "Sign in to Claude Code with your Claude subscription to read usage limits.";
const std::string kMissingScope =
    "Your Claude Code sign-in cannot read usage limits. Sign in again in Claude Code with your "
    "Claude account.";
const std::string kExpired(kClaudeSignInExpired);

std::string hashed_service(const std::string& path_text) {
    return "Claude Code-credentials-" + sha256_hex(path_text).substr(0, 8);
}

// The outcome of a read as one comparable text: the plan of a credential, or the error.
std::string outcome(const std::expected<ClaudeCredential, std::string>& read) {
    return read ? "plan " + read->plan : read.error();
}

std::string oauth_document(const nlohmann::json& oauth) {
    return nlohmann::json{{"claudeAiOauth", oauth}}.dump();
}

TEST(ParseClaudeCredential, ChecksTokenExpiryScopesAndPlan) {
    const FakeClock clock(kNowMs);
    const std::string token(kToken);
    auto with = [&](nlohmann::json extra) {
        nlohmann::json oauth{{"accessToken", token}};
        if (extra.is_object()) {
            oauth.update(extra);
        }
        return oauth_document(oauth);
    };
    struct Case {
        std::string name;
        std::string document;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"not JSON", "{\"claudeAiOauth\":", kUnsupported},
        {"trailing data", with({}) + "x", kUnsupported},
        {"top level not an object", "[]", kNotSubscription},
        {"no claudeAiOauth", R"({"other":{}})", kNotSubscription},
        {"claudeAiOauth not an object", R"({"claudeAiOauth":"sk-ant-oat01-x"})", kNotSubscription},
        {"token missing", oauth_document({{"expiresAt", kNowMs + 1}}), kNotSubscription},
        {"token not a string", oauth_document({{"accessToken", 12345678901}}), kNotSubscription},
        {"token of 9 bytes", oauth_document({{"accessToken", "sk-ant-oa"}}), kNotSubscription},
        {"token of 10 bytes", oauth_document({{"accessToken", "sk-ant-oat"}}), "plan Subscription"},
        {"token of 16384 bytes",
         oauth_document({{"accessToken", "sk-ant-oat" + std::string(16'374, 'x')}}),
         "plan Subscription"},
        {"token of 16385 bytes",
         oauth_document({{"accessToken", "sk-ant-oat" + std::string(16'375, 'x')}}),
         kNotSubscription},
        {"token with a space", oauth_document({{"accessToken", "sk-ant-oat01 abcdef"}}),
         kNotSubscription},
        {"token with a non-ASCII byte", oauth_document({{"accessToken", "sk-ant-oat01-\xc3\xa9"}}),
         kNotSubscription},
        {"token with a control byte", oauth_document({{"accessToken", "sk-ant-oat01-\x7f"}}),
         kNotSubscription},
        {"API key instead of a sign-in", oauth_document({{"accessToken", "sk-ant-api03-abcdef"}}),
         kNotSubscription},
        {"expires now", with({{"expiresAt", kNowMs}}), kExpired},
        {"expired", with({{"expiresAt", kNowMs - 1}}), kExpired},
        {"expires in a millisecond", with({{"expiresAt", kNowMs + 1}}), "plan Subscription"},
        {"expiry with a fraction is not tested", with({{"expiresAt", 1.5}}), "plan Subscription"},
        {"expiry written with an exponent is not tested",
         R"({"claudeAiOauth":{"accessToken":")" + token + R"(","expiresAt":1e3}})",
         "plan Subscription"},
        {"expiry as text is not tested", with({{"expiresAt", "0"}}), "plan Subscription"},
        {"expiry beyond 64 bits signed is not tested",
         R"({"claudeAiOauth":{"accessToken":")" + token + R"(","expiresAt":18446744073709551615}})",
         "plan Subscription"},
        {"expired without the profile scope",
         with({{"expiresAt", 0}, {"scopes", {"user:inference"}}}), kExpired},
        {"empty scopes", with({{"scopes", nlohmann::json::array()}}), kMissingScope},
        {"scopes without user:profile", with({{"scopes", {"user:inference", 5}}}), kMissingScope},
        {"scopes not an array", with({{"scopes", "user:inference"}}), "plan Subscription"},
        {"pro", with({{"subscriptionType", "pro"}, {"rateLimitTier", "x"}}), "plan Pro"},
        {"max 5x", with({{"subscriptionType", "max"}, {"rateLimitTier", "default_claude_max_5x"}}),
         "plan Max 5x"},
        {"max 20x",
         with({{"subscriptionType", "max"}, {"rateLimitTier", "default_claude_max_20x"}}),
         "plan Max 20x"},
        {"max with a numeric tier", with({{"subscriptionType", "max"}, {"rateLimitTier", 5}}),
         "plan Max"},
        {"max without a tier", with({{"subscriptionType", "max"}}), "plan Max"},
        {"Max is not max", with({{"subscriptionType", "Max"}}), "plan Subscription"},
        {"team", with({{"subscriptionType", "team"}}), "plan Team"},
        {"enterprise", with({{"subscriptionType", "enterprise"}}), "plan Enterprise"},
        {"other plan", with({{"subscriptionType", "free"}}), "plan Subscription"},
        {"plan not a string", with({{"subscriptionType", 1}}), "plan Subscription"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outcome(parse_claude_credential(c.document, clock)), c.expected) << c.name;
    }

    auto accepted = parse_claude_credential(with({{"expiresAt", kNowMs + 1}}), clock);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->access_token, token);
}

// A profile folder under a temporary home, with the secret store answering from a table.
class ClaudeSignInFiles : public ::testing::Test {
protected:
    ClaudeSignInFiles() : home_env_("HOME", home().string()) {
        std::filesystem::create_directories(folder());
    }

    std::filesystem::path home() const { return dir_.path() / "home"; }
    std::filesystem::path folder() const { return dir_.path() / "profile"; }
    std::filesystem::path credentials_file() const { return folder() / ".credentials.json"; }

    ClaudeCredentialSources sources() {
        return ClaudeCredentialSources{
            [this](std::string_view service,
                   SteadyInstant) -> std::expected<std::string, std::string> {
                asked_.emplace_back(service);
                auto item = items_.find(service);
                if (item == items_.end()) {
                    return std::unexpected(std::string("No accessible keyring sign-in was found. "
                                                       "Sign in to the provider app first."));
                }
                return item->second;
            },
            &clock_};
    }

    std::string read_outcome(bool default_profile = false) {
        return outcome(read_claude_credential(folder(), default_profile, sources()));
    }

    TempDir dir_;
    ScopedEnv home_env_;
    FakeClock clock_{kNowMs};
    std::map<std::string, std::string, std::less<>> items_;
    std::vector<std::string> asked_;
};

TEST_F(ClaudeSignInFiles, CredentialsFileIsCheckedBeforeUse) {
    const std::string valid = credential_document(kNowMs + 60'000);
    // Pads a document with trailing white space to an exact size.
    auto sized = [&](std::size_t size) { return valid + std::string(size - valid.size(), ' '); };
    struct Case {
        std::string name;
        std::optional<std::string> content; // none: no file
        mode_t mode;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"missing", std::nullopt, 0600, kNotSignedIn},
        {"valid, owner only", valid, 0600, "plan Pro"},
        {"owner bits do not matter", valid, 0700, "plan Pro"},
        {"group may read", valid, 0640, kReadableByOthers},
        {"group may write", valid, 0620, kReadableByOthers},
        {"others may read", valid, 0604, kReadableByOthers},
        {"expired", credential_document(kNowMs), 0600, kExpired},
        {"not JSON", "not json", 0600, kUnsupported},
        {"exactly 65536 bytes", sized(65'536), 0600, "plan Pro"},
        {"65537 bytes", sized(65'537), 0600, kTooLarge},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(credentials_file());
        if (c.content) {
            write_file_with_mode(credentials_file(), *c.content, c.mode);
        }
        EXPECT_EQ(read_outcome(), c.expected) << c.name;
    }
}

TEST_F(ClaudeSignInFiles, CredentialsPathThatIsNoFileIsRefusedWithoutBlocking) {
    // A FIFO without a writer would block a plain open for ever.
    ASSERT_EQ(::mkfifo(credentials_file().c_str(), 0600), 0);
    EXPECT_EQ(read_outcome(), kCannotRead);
    std::filesystem::remove(credentials_file());

    std::filesystem::create_directory(credentials_file());
    std::filesystem::permissions(credentials_file(), std::filesystem::perms::owner_all);
    EXPECT_EQ(read_outcome(), kCannotRead);
}

TEST_F(ClaudeSignInFiles, SecretStoreItemsComeFirstAndTheirErrorsOnlyWithoutAFile) {
    const auto services = claude_keychain_services(folder(), false);
    ASSERT_EQ(services.size(), 1U);
    const std::string& service = services[0];
    struct Case {
        std::string name;
        std::optional<std::string> item;
        std::optional<std::string> file;
        mode_t mode;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"valid item, no file", credential_document(kNowMs + 1, "sk-ant-oat01-from-item"),
         std::nullopt, 0600, "plan Pro"},
        {"expired item, no file", credential_document(kNowMs), std::nullopt, 0600, kExpired},
        {"expired item, valid file", credential_document(kNowMs), credential_document(kNowMs + 1),
         0600, "plan Pro"},
        {"item not JSON, shared file", "garbage", credential_document(kNowMs + 1), 0640,
         kReadableByOthers},
        {"item not JSON, no file", "garbage", std::nullopt, 0600, kUnsupported},
        {"no item, no file", std::nullopt, std::nullopt, 0600, kNotSignedIn},
    };
    for (const auto& c : cases) {
        items_.clear();
        if (c.item) {
            items_[service] = *c.item;
        }
        std::filesystem::remove(credentials_file());
        if (c.file) {
            write_file_with_mode(credentials_file(), *c.file, c.mode);
        }
        EXPECT_EQ(read_outcome(), c.expected) << c.name;
    }

    items_.clear();
    items_[service] = credential_document(kNowMs + 1, "sk-ant-oat01-from-item");
    std::filesystem::remove(credentials_file());
    auto read = read_claude_credential(folder(), false, sources());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->access_token, "sk-ant-oat01-from-item");
}

TEST_F(ClaudeSignInFiles, DefaultFolderTriesItsHashedThenCanonicalThenPlainService) {
    // A home reached through a link: the folder's text and its canonical path differ.
    const auto real_home = dir_.path() / "real-home";
    std::filesystem::create_directories(real_home / ".claude");
    std::filesystem::remove_all(home());
    std::filesystem::create_directory_symlink(real_home, home());
    const auto default_folder = home() / ".claude";

    items_["Claude Code-credentials"] = credential_document(kNowMs + 1);
    auto read = read_claude_credential(default_folder, true, sources());
    ASSERT_TRUE(read);
    const std::vector<std::string> expected{
        hashed_service(default_folder.string()),
        hashed_service(canonical_path(default_folder).value().string()), "Claude Code-credentials"};
    EXPECT_EQ(asked_, expected);

    // The same folder named by the request never uses the default folder's plain service.
    EXPECT_EQ(claude_keychain_services(default_folder, false),
              std::vector<std::string>(expected.begin(), expected.begin() + 2));
}

TEST(ClaudeKeychainServices, AreNamedAfterThePathTextAsWritten) {
    const ScopedEnv home("HOME", "/nonexistent/tessaline");
    using Services = std::vector<std::string>;
    EXPECT_EQ(claude_keychain_services("/nonexistent/tessaline/.claude", false),
              Services{"Claude Code-credentials-fc3b845b"});
    EXPECT_EQ(claude_keychain_services("/nonexistent/tessaline/.claude", true),
              (Services{"Claude Code-credentials-fc3b845b", "Claude Code-credentials"}));
    // A trailing separator or a "." changes the text that is hashed, but not which folder it is.
    EXPECT_EQ(claude_keychain_services("/nonexistent/tessaline/.claude/", true),
              (Services{"Claude Code-credentials-76603d4c", "Claude Code-credentials"}));
    EXPECT_EQ(claude_keychain_services("/nonexistent/tessaline/./.claude", false),
              Services{"Claude Code-credentials-c19f13ec"});
    // Bytes that are not UTF-8 are hashed as U+FFFD, one per ill-formed part.
    EXPECT_EQ(claude_keychain_services("/nonexistent/\xff\xe2\x82/x\xed\xa0\x80y", false),
              Services{"Claude Code-credentials-111a3fb4"});
}

// Account files of a default folder and of a named one, under a temporary home.
class ClaudeAccountId : public ::testing::Test {
protected:
    ClaudeAccountId() : home_env_("HOME", home().string()) {
        std::filesystem::create_directories(home() / ".claude");
        std::filesystem::create_directories(folder());
    }

    std::filesystem::path home() const { return dir_.path() / "home"; }
    std::filesystem::path folder() const { return dir_.path() / "profile"; }

    std::optional<std::string> id_from(const std::string& content) {
        dir_.write("profile/.claude.json", content);
        return read_claude_account_id(folder(), false);
    }

    TempDir dir_;
    ScopedEnv home_env_;
};

TEST_F(ClaudeAccountId, ReadsOnlyAWellFormedAccountUuid) {
    const std::string id_128(128, 'a');
    // The account object and a member holding `arrays` nested arrays: one level more.
    const auto nested = [](std::size_t arrays) {
        return R"({"oauthAccount":{"accountUuid":"abc"},"x":)" + std::string(arrays, '[') +
               std::string(arrays, ']') + "}";
    };
    struct Case {
        std::string name;
        std::string content;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"plain", R"({"oauthAccount":{"accountUuid":"4f0c-11"}})", "4f0c-11"},
        {"white space around", " \n{\"oauthAccount\":{\"accountUuid\":\"abc\"}}\t\n", "abc"},
        {"other members and nesting",
         R"({"projects":{"/p":{"accountUuid":"x"}},"oauthAccount":{"emailAddress":"a@b","accountUuid":"abc","x":[1,{"y":null}]},"n":1})",
         "abc"},
        {"other members repeated", R"({"n":1,"n":2,"oauthAccount":{"accountUuid":"abc"}})", "abc"},
        {"128 bytes", R"({"oauthAccount":{"accountUuid":")" + id_128 + R"("}})", id_128},
        {"129 bytes", R"({"oauthAccount":{"accountUuid":")" + id_128 + R"(a"}})", std::nullopt},
        {"empty", R"({"oauthAccount":{"accountUuid":""}})", std::nullopt},
        {"null id", R"({"oauthAccount":{"accountUuid":null}})", std::nullopt},
        {"no id", R"({"oauthAccount":{}})", std::nullopt},
        {"null account", R"({"oauthAccount":null})", std::nullopt},
        {"no account", R"({"numStartups":3})", std::nullopt},
        {"id of another type", R"({"oauthAccount":{"accountUuid":7}})", std::nullopt},
        {"account of another type", R"({"oauthAccount":"abc"})", std::nullopt},
        {"account repeated", R"({"oauthAccount":{"accountUuid":"abc"},"oauthAccount":null})",
         std::nullopt},
        {"id repeated", R"({"oauthAccount":{"accountUuid":"abc","accountUuid":"abc"}})",
         std::nullopt},
        {"not an object", R"(["oauthAccount"])", std::nullopt},
        {"trailing data", R"({"oauthAccount":{"accountUuid":"abc"}} x)", std::nullopt},
        {"syntax error", R"({"oauthAccount":{"accountUuid":"abc"})", std::nullopt},
        {"byte-order mark", "\xEF\xBB\xBF{\"oauthAccount\":{\"accountUuid\":\"abc\"}}",
         std::nullopt},
        {"empty file", "", std::nullopt},
        {"nested to the limit", nested(kMaxJsonDepth - 1), "abc"},
        {"nested past the limit", nested(kMaxJsonDepth), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(id_from(c.content), c.expected) << c.name;
    }
}

TEST_F(ClaudeAccountId, IsBoundedAt16MiB) {
    const std::string document = R"({"oauthAccount":{"accountUuid":"abc"}})";
    const std::size_t limit = 16 * 1024 * 1024;
    EXPECT_EQ(id_from(document + std::string(limit - document.size(), ' ')), "abc");
    EXPECT_EQ(id_from(document + std::string(limit + 1 - document.size(), ' ')), std::nullopt);
}

TEST_F(ClaudeAccountId, DefaultFolderUsesTheAccountFileInTheHomeFolder) {
    dir_.write("home/.claude.json", R"({"oauthAccount":{"accountUuid":"home-id"}})");
    dir_.write("home/.claude/.claude.json", R"({"oauthAccount":{"accountUuid":"folder-id"}})");
    EXPECT_EQ(read_claude_account_id(home() / ".claude", true), "home-id");
    EXPECT_EQ(read_claude_account_id(home() / ".claude/", true), "home-id");
    EXPECT_EQ(read_claude_account_id(home() / ".claude", false), "folder-id");
    std::filesystem::remove(home() / ".claude.json");
    EXPECT_EQ(read_claude_account_id(home() / ".claude", true), std::nullopt);
}

} // namespace
} // namespace tessaline
