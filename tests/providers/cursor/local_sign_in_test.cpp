#include "providers/cursor/local_sign_in.h"

#include "providers/cursor/safe_storage_seal.h"

#include <gtest/gtest.h>

#include <map>

namespace tessaline {
namespace {

using testing::kChromiumFixedPassword;
using testing::seal;
using testing::seal_bytes;
using testing::stored_value;

using Result = std::expected<std::string, std::string>;

constexpr std::string_view kStoredPassword = "Zm9yIHRoZSBzYWZlIHN0b3Jl";
constexpr std::string_view kUnsupported = "Cursor returned an unsupported sign-in. Sign in again "
                                          "in Cursor or connect an account access token.";
constexpr std::string_view kVersion = "Cursor's encrypted sign-in version is not supported.";

Result failed(std::string_view text) {
    return std::unexpected(std::string(text));
}

// The secret store: what each item answers, and which items were asked for.
struct FakeStore {
    std::map<std::string, Result, std::less<>> items;
    mutable std::vector<std::string> asked;

    KeychainReader reader() const {
        return [this](std::string_view service) -> Result {
            asked.emplace_back(service);
            auto item = items.find(service);
            return item != items.end()
                       ? item->second
                       : failed("No accessible keyring sign-in was found. Sign in to the "
                                "provider app first.");
        };
    }
};

TEST(CheckCursorToken, TokenRules) {
    const std::pair<std::string, bool> cases[] = {
        {"eyJhbGciOiJIUzI1NiJ9.e30.sig", true},
        {std::string(16'384, 't'), true},
        {"t\xC3\xB6ken", true}, // UTF-8 sequences are bytes above 0x7F
        {"", false},
        {std::string(16'385, 't'), false},
        {"tok en", false},
        {"token\n", false},
        {"tok\x7F", false},
        {"cursor-safe-storage:v2:AAAA", false},
        {"cursor-safe-storage:", false},
    };
    for (const auto& [text, accepted] : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        EXPECT_EQ(check_cursor_token(text), accepted ? Result(text) : failed(kUnsupported));
    }
}

TEST(DecodeCursorSignIn, PlainAndSealedValues) {
    const std::string token = "cursor-session-token.abc";
    struct Case {
        const char* name;
        std::string value;
        Result store_password;
        Result expected;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"a plain token, white space around it", " \n" + token + "\xC2\xA0", "", token, {}},
        {"a plain token with a space inside", "tok en", "", failed(kUnsupported), {}},
        {"sealed with the fixed password needs no secret store",
         seal("v10", kChromiumFixedPassword, token),
         "",
         token,
         {}},
        {"sealed with the secret store's password",
         seal("v11", kStoredPassword, token),
         std::string(kStoredPassword),
         token,
         {"Cursor Safe Storage"}},
        {"the secret store's refusal is the answer",
         seal("v11", kStoredPassword, token),
         failed("Keyring access timed out. Allow access when your desktop asks, then try again."),
         failed("Keyring access timed out. Allow access when your desktop asks, then try again."),
         {"Cursor Safe Storage"}},
        {"a wrong password fails to unlock",
         seal("v11", "another password", token),
         std::string(kStoredPassword),
         failed("Cursor's sign-in could not be unlocked. Allow keyring access if asked, then "
                "try again."),
         {"Cursor Safe Storage"}},
        {"not base64",
         "cursor-safe-storage:v1:not base64!",
         "",
         failed("Cursor's encrypted sign-in is malformed. Sign in again in Cursor."),
         {}},
        {"base64 without its padding",
         "cursor-safe-storage:v1:djEwAA",
         "",
         failed("Cursor's encrypted sign-in is malformed. Sign in again in Cursor."),
         {}},
        {"another version tag", seal("v12", kStoredPassword, token), "", failed(kVersion), {}},
        {"a tag without ciphertext", stored_value("v10"), "", failed(kVersion), {}},
        {"ciphertext that is not whole blocks",
         stored_value(seal_bytes("v10", kChromiumFixedPassword, token) + "x"),
         "",
         failed(kVersion),
         {}},
        {"ciphertext over 64 KiB",
         stored_value("v10" + std::string(65'536 + 16, '\0')),
         "",
         failed(kVersion),
         {}},
        {"a line break sealed inside the token",
         seal("v10", kChromiumFixedPassword, token + "\n"),
         "",
         failed(kUnsupported),
         {}},
        {"a sealed value that is not UTF-8",
         seal("v10", kChromiumFixedPassword, "tok\xFF\xFE"),
         "",
         failed("Cursor's decrypted sign-in is not supported."),
         {}},
        {"a prefix that is not the full v1 form",
         "cursor-safe-storage:v2:" + token,
         "",
         failed(kUnsupported),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStore store;
        store.items.emplace("Cursor Safe Storage", c.store_password);
        const Result decoded = decode_cursor_sign_in(c.value, store.reader());
        EXPECT_EQ(decoded, c.expected);
        EXPECT_EQ(store.asked, c.asked);
        if (!decoded) {
            EXPECT_EQ(decoded.error().find(kStoredPassword), std::string::npos);
            EXPECT_EQ(decoded.error().find(token), std::string::npos);
        }
    }
}

} // namespace
} // namespace tessaline

namespace tessaline {
namespace {

// Electron's password store as the platform reports it.
struct FakeSafeStorage final : platform::SafeStoragePasswords {
    platform::SafeStorageRead answer;
    std::string asked;
    platform::SafeStorageLimits limits{};

    platform::SafeStorageRead read(std::string_view application,
                                   const platform::SafeStorageLimits& given) override {
        asked = application;
        limits = given;
        return answer;
    }
};

TEST(CursorSafeStoragePassword, StoreAnswersBecomeThePasswordOrItsText) {
    using platform::SafeStorageStatus;
    const std::string not_utf8 = "pass\xFF";
    struct Case {
        const char* name;
        platform::SafeStorageRead answer;
        Result expected;
    };
    const Case cases[] = {
        {"found, trimmed", {SafeStorageStatus::found, " pw\n"}, "pw"},
        {"65,536 bytes fit",
         {SafeStorageStatus::found, std::string(65'536, 'p')},
         std::string(65'536, 'p')},
        {"65,537 bytes do not",
         {SafeStorageStatus::found, std::string(65'537, 'p')},
         failed("The keyring returned an unsupported sign-in.")},
        {"not UTF-8",
         {SafeStorageStatus::found, not_utf8},
         failed("The keyring sign-in could not be read.")},
        {"not found",
         {SafeStorageStatus::not_found, ""},
         failed("No accessible keyring sign-in was found. Sign in to the provider app first.")},
        {"locked",
         {SafeStorageStatus::locked, ""},
         failed("Cursor's sign-in could not be unlocked. Allow keyring access if asked, then try "
                "again.")},
        {"unavailable",
         {SafeStorageStatus::unavailable, ""},
         failed("The keyring sign-in could not be read.")},
        {"timed out",
         {SafeStorageStatus::timed_out, ""},
         failed("Keyring access timed out. Allow access when your desktop asks, then try again.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = std::make_shared<FakeSafeStorage>();
        store->answer = c.answer;
        // The hook's reader takes the safe-storage item from the store, not the lookup tool.
        EXPECT_EQ(cursor_secret_reader(store)("Cursor Safe Storage"), c.expected);
        EXPECT_EQ(store->asked, "Cursor");
        EXPECT_EQ(store->limits.time_limit, std::chrono::milliseconds(15'000));
        EXPECT_EQ(store->limits.output_limit, 65'536u);
    }
    EXPECT_EQ(read_cursor_safe_storage_password(nullptr),
              failed("The keyring sign-in could not be read."));
}

} // namespace
} // namespace tessaline
