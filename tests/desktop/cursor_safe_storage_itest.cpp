// Cursor's sealed sign-in on a desktop with a Secret Service: a real gnome-keyring-daemon holds
// Electron's safe-storage password, written the way Electron writes it, and Cursor's state
// database holds a token sealed with it. Each test runs in its own process with its own keyring.

#include "desktop/electron_safe_storage.h"

#include "providers/cursor/local_sign_in.h"

#include "desktop/private_bus.h"
#include "desktop/private_keyring.h"
#include "providers/cursor/safe_storage_seal.h"
#include "providers/live_service_fixture.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <thread>

namespace tessaline {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::linux_desktop::ElectronSafeStorage;

constexpr std::string_view kToken = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1c2VyLTEifQ.c2ln";
constexpr std::string_view kPassword = "qXk3bW9uZXktcGFzc3dvcmQ=";
constexpr std::string_view kLocked =
    "Cursor's sign-in could not be unlocked. Allow keyring access if asked, then try again.";
constexpr std::string_view kNotFound =
    "No accessible keyring sign-in was found. Sign in to the provider app first.";

// Chromium's schema, as Electron declares it when it stores its password.
const SecretSchema kElectronSchema = {
    "chrome_libsecret_os_crypt_password_v2",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr};

bool store_like_electron(const char* application, const char* label, std::string_view password) {
    GError* error = nullptr;
    const std::string text(password);
    const bool stored =
        secret_password_store_sync(&kElectronSchema, SECRET_COLLECTION_DEFAULT, label, text.c_str(),
                                   nullptr, &error, "application", application, nullptr);
    g_clear_error(&error);
    return stored;
}

void clear_like_electron(const char* application) {
    GError* error = nullptr;
    secret_password_clear_sync(&kElectronSchema, nullptr, &error, "application", application,
                               nullptr);
    g_clear_error(&error);
}

void write_state_database(const fs::path& folder, const std::string& value) {
    const fs::path database = folder / cursor_state_database;
    fs::create_directories(database.parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(
        sqlite3_exec(db, "CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB)",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO ItemTable VALUES ('cursorAuth/accessToken', ?)",
                                 -1, &insert, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(insert, 1, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

// A refresh of Cursor's usage whose sign-in is sealed as "v11" with kPassword, read through
// the real sign-in reader from the store that `options` picks.
class CursorSignIn : public testing::LiveServiceTest {
protected:
    void use_store(ElectronSafeStorage::Options options) {
        service_->hooks.read_cursor_local_token =
            [reader = cursor_secret_reader(std::make_shared<ElectronSafeStorage>(options))](
                const fs::path& folder, bool default_profile) {
                return read_cursor_local_token(folder, default_profile, reader);
            };
        write_state_database(folder_, testing::seal("v11", kPassword, kToken));
        answer(CoreProvider::Cursor, testing::cursor_answer(37));
    }

    struct Outcome {
        RefreshResult result;
        std::set<std::pair<int, std::string>> processes_left;
        std::string unlocks_and_prompts; // as a bus monitor saw them
    };

    // The refresh's live read, and the processes it left behind. `watch` runs around the read
    // and answers what it saw.
    Outcome refresh(const std::function<std::function<std::string()>()>& watch = nullptr) {
        const auto before = testing::descendant_processes();
        const auto watched = watch ? watch() : nullptr;
        Outcome outcome{read(CoreProvider::Cursor), {}, {}};
        if (watched) {
            outcome.unlocks_and_prompts = watched();
        }
        outcome.processes_left = testing::descendant_processes();
        for (const auto& process : before) {
            outcome.processes_left.erase(process);
        }
        return outcome;
    }
};

class CursorSafeStorage : public CursorSignIn {
protected:
    void SetUp() override {
        if (auto missing = testing::missing_keyring_tool()) {
            GTEST_SKIP() << *missing << " is not installed";
        }
        ASSERT_TRUE(keyring_.use_for_this_process()) << "the private keyring did not start";
        // The desktop is not KDE, so Electron kept its password in the Secret Service.
        ElectronSafeStorage::Options options;
        options.env = {"XDG_CURRENT_DESKTOP=GNOME"};
        use_store(std::move(options));
    }

    Outcome refresh() {
        return CursorSignIn::refresh([this] { return keyring_.watch_unlocks_and_prompts(); });
    }

    testing::PrivateKeyring keyring_;
};

TEST_F(CursorSafeStorage, UnsealsTheTokenWithElectronsPasswordAndReadsTheUsage) {
    // Another Electron application's password under the same schema is never taken.
    ASSERT_TRUE(store_like_electron("chromium", "Chromium Safe Storage", "not-cursors-password"));
    struct Case {
        const char* name;
        const char* application;
        const char* label;
    };
    const Case cases[] = {
        {"as Electron writes it", "cursor", "Cursor Safe Storage"},
        // A label we cannot go by: the name alone must find these.
        {"the name alone", "cursor", "Electron Safe Storage"},
        {"the name in another case", "Cursor", "Electron Safe Storage"},
        {"only the label matches", "cursor-insiders", "Cursor Safe Storage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store_like_electron(c.application, c.label, kPassword));
        const auto outcome = refresh();
        ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error().message;
        EXPECT_EQ(outcome.result->metrics.at(0).used_percent, 37.0);
        EXPECT_EQ(server_.requests().back().header("authorization"),
                  "Bearer " + std::string(kToken));
        EXPECT_TRUE(outcome.processes_left.empty());
        clear_like_electron(c.application);
        clock_.advance(10min); // past the reuse of the last reading
    }
}

TEST_F(CursorSafeStorage, NoItemAndALockedKeyringAnswerWithoutAPromptOrAProcessLeft) {
    // Only another application's password: Cursor's is not there.
    ASSERT_TRUE(store_like_electron("chromium", "Chromium Safe Storage", "not-cursors-password"));
    const auto missing = refresh();
    ASSERT_FALSE(missing.result.has_value());
    EXPECT_EQ(missing.result.error().message, kNotFound);
    EXPECT_TRUE(missing.processes_left.empty());
    EXPECT_EQ(missing.unlocks_and_prompts.find("member="), std::string::npos)
        << missing.unlocks_and_prompts;

    // Cursor's password is there, but the keyring is locked: nothing unlocks it for us.
    ASSERT_TRUE(store_like_electron("cursor", "Cursor Safe Storage", kPassword));
    ASSERT_TRUE(testing::lock_default_collection());
    const auto locked = refresh();
    ASSERT_FALSE(locked.result.has_value());
    EXPECT_EQ(locked.result.error().message, kLocked);
    EXPECT_TRUE(locked.processes_left.empty());
    EXPECT_EQ(locked.unlocks_and_prompts.find("member="), std::string::npos)
        << locked.unlocks_and_prompts;
    EXPECT_EQ(server_.requests().size(), 0u);
}

} // namespace
} // namespace tessaline

namespace tessaline {
namespace {

// Electron keeps its password in KWallet on KDE, so there the Secret Service item is not it;
// without kwallet-query, or without a running wallet daemon (never started for us), the
// password cannot be read.
TEST(ElectronSafeStorageDesktops, KdeAsksKWalletOthersTheSecretService) {
    using platform::SafeStorageStatus;
    if (auto missing = testing::missing_keyring_tool()) {
        GTEST_SKIP() << *missing << " is not installed";
    }
    testing::PrivateKeyring keyring;
    ASSERT_TRUE(keyring.use_for_this_process()) << "the private keyring did not start";
    ASSERT_TRUE(store_like_electron("cursor", "Cursor Safe Storage", kPassword));
    struct Case {
        const char* desktop;
        const char* kwallet_query;
        SafeStorageStatus expected;
    };
    const Case cases[] = {
        {"XDG_CURRENT_DESKTOP=ubuntu:GNOME", "/bin/true", SafeStorageStatus::found},
        {"XDG_CURRENT_DESKTOP=", "/bin/true", SafeStorageStatus::found},
        {"XDG_CURRENT_DESKTOP=KDE", "/nonexistent/kwallet-query", SafeStorageStatus::unavailable},
        {"XDG_CURRENT_DESKTOP=X-Generic:kde", "/bin/true", SafeStorageStatus::unavailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktop);
        ElectronSafeStorage::Options options;
        options.env = {c.desktop};
        options.kwallet_query = c.kwallet_query;
        const auto read = ElectronSafeStorage(options).read(
            "Cursor", {.time_limit = 15s, .output_limit = 65'536});
        EXPECT_EQ(read.status, c.expected);
        EXPECT_EQ(read.bytes, c.expected == SafeStorageStatus::found ? kPassword : "");
    }
}

} // namespace
} // namespace tessaline

namespace tessaline {
namespace {

constexpr std::string_view kUnreadable = "The keyring sign-in could not be read.";
constexpr std::string_view kTimedOut =
    "Keyring access timed out. Allow access when your desktop asks, then try again.";

// Cursor's sign-in with desktop services of the test's own on a private bus.
class CursorSignInOnABus : public CursorSignIn {
protected:
    void SetUp() override {
        if (auto tool = testing::missing_bus_tool()) {
            GTEST_SKIP() << *tool << " is not installed";
        }
        ASSERT_TRUE(bus_.use_for_this_process()) << "the private bus did not start";
    }

    testing::PrivateBus bus_;
};

// On KDE the password is read with kwallet-query from the network wallet, and only once the
// wallet daemon says that wallet is open: asking a closed one would make the daemon prompt.
TEST_F(CursorSignInOnABus, KdeReadsThePasswordFromAnOpenWalletOnly) {
    const fs::path log = folder_ / "kwallet-query.jsonl";
    ElectronSafeStorage::Options options;
    options.env = {"XDG_CURRENT_DESKTOP=KDE", "FAKE_KWALLET_QUERY_LOG=" + log.string(),
                   "FAKE_KWALLET_QUERY_OUT=" + std::string(kPassword)};
    options.kwallet_query = TESSALINE_FAKE_BIN_DIR "/kwallet_query";
    use_store(std::move(options));
    const std::string asked = R"(["-f","Cursor Keys","-r","Cursor Safe Storage","--","kdewallet"])"
                              "\n";

    auto wallet = bus_.start_service("kwallet-open");
    ASSERT_TRUE(wallet) << "the wallet daemon did not start";
    const auto open = refresh();
    ASSERT_TRUE(open.result.has_value()) << open.result.error().message;
    EXPECT_EQ(open.result->metrics.at(0).used_percent, 37.0);
    EXPECT_EQ(server_.requests().back().header("authorization"), "Bearer " + std::string(kToken));
    // Read before the request and again after it (the sign-in must not have changed meanwhile).
    const std::string seen = testing::read_file(log);
    EXPECT_EQ(seen, asked + asked);
    EXPECT_TRUE(open.processes_left.empty());
    clock_.advance(10min); // past the reuse of the last reading

    struct Case {
        const char* name;
        const char* daemon; // none: no wallet daemon on the bus
        std::string_view message;
    };
    const Case cases[] = {
        {"a closed wallet", "kwallet-closed", kLocked},
        {"no wallet daemon", nullptr, kUnreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wallet.reset();
        if (c.daemon != nullptr) {
            wallet = bus_.start_service(c.daemon);
            ASSERT_TRUE(wallet) << "the wallet daemon did not start";
        }
        const auto outcome = refresh();
        ASSERT_FALSE(outcome.result.has_value());
        EXPECT_EQ(outcome.result.error().message, c.message);
        EXPECT_EQ(testing::read_file(log), seen) << "kwallet-query ran again";
        EXPECT_TRUE(outcome.processes_left.empty());
        clock_.advance(10min);
    }
    EXPECT_EQ(server_.requests().size(), 1u);
}

// A Secret Service that takes the call and never answers: the read gives up at its time limit
// (the short one given here, the refresh's own after that) and leaves nothing running.
TEST_F(CursorSignInOnABus, ASecretServiceThatNeverAnswersTimesOut) {
    auto stalled = bus_.start_service("stall");
    ASSERT_TRUE(stalled) << "the stalling service did not start";
    ElectronSafeStorage::Options options;
    options.env = {"XDG_CURRENT_DESKTOP=GNOME"};
    const auto started = std::chrono::steady_clock::now();
    const auto read =
        ElectronSafeStorage(options).read("Cursor", {.time_limit = 1s, .output_limit = 65'536});
    // Not left to D-Bus's own call timeout (25 s): the read's limit ends the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
    EXPECT_EQ(read.status, platform::SafeStorageStatus::timed_out);
    EXPECT_EQ(read.bytes, "");

    use_store(std::move(options));
    const auto outcome = refresh();
    ASSERT_FALSE(outcome.result.has_value());
    EXPECT_EQ(outcome.result.error().message, kTimedOut);
    EXPECT_TRUE(outcome.processes_left.empty());
    EXPECT_EQ(server_.requests().size(), 0u);
}

} // namespace
} // namespace tessaline
