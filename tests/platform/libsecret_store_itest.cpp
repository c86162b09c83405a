// The Secret Service store against a real gnome-keyring-daemon on a private session bus
// (dbus-run-session), read back with the desktop's own secret-tool. No display is given, so a
// prompt the keyring would show fails at once instead of waiting for a user.

#include "platform/linux/libsecret_store.h"

#include "additional/connect.h"
#include "additional/service.h"

#include "fixtures/temp_dir.h"
#include "providers/tokens/token_store.h"
#include "support/process.h"

#include <libsecret/secret.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

namespace tessaline {
namespace {

using namespace std::chrono_literals;
using platform::SecretPrompt;
using platform::SecretStatus;
using platform::linux_desktop::LibsecretStore;

constexpr const char* kTools[] = {"/usr/bin/dbus-run-session", "/usr/bin/gnome-keyring-daemon",
                                  "/usr/bin/secret-tool", "/usr/bin/dbus-send"};

// Starts the keyring with a known password (which creates and unlocks the login keyring in
// the temporary home), waits until it owns the Secret Service name, prints the bus address and
// keeps the bus alive until its input closes.
constexpr std::string_view kSessionScript = R"(
printf 'test-keyring-password' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
daemon=$!
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ]; then kill "$daemon"; exit 1; fi
  sleep 0.05
done
printf '%s\n' "$DBUS_SESSION_BUS_ADDRESS"
read -r _
kill "$daemon"
wait "$daemon"
)";

class PrivateKeyring {
public:
    PrivateKeyring() {
        std::filesystem::create_directories(home_ / "run");
        std::filesystem::permissions(home_ / "run", std::filesystem::perms::owner_all);
        env_ = {"PATH=/usr/bin:/bin", "HOME=" + home_.path().string(),
                "XDG_DATA_HOME=" + (home_ / "data").string(),
                "XDG_CONFIG_HOME=" + (home_ / "config").string(),
                "XDG_RUNTIME_DIR=" + (home_ / "run").string()};
        SpawnOptions options;
        options.program = "/usr/bin/dbus-run-session";
        options.args = {"--", "/bin/sh", "-c", std::string(kSessionScript)};
        options.env = env_;
        options.new_process_group = true;
        options.pipe_stdin = true;
        options.pipe_stdout = true;
        auto session = spawn_process(options);
        if (!session) {
            return;
        }
        session_.emplace(std::move(*session));
        std::string line;
        char c = 0;
        while (::read(session_->stdout_fd(), &c, 1) == 1 && c != '\n') {
            line.push_back(c);
        }
        if (c == '\n' && !line.empty()) {
            address_ = line;
            env_.push_back("DBUS_SESSION_BUS_ADDRESS=" + line);
        }
    }

    ~PrivateKeyring() {
        if (!session_) {
            return;
        }
        session_->close_stdin();
        if (auto status = session_->wait_until(std::chrono::steady_clock::now() + 10s);
            !status || !*status) {
            session_->kill_group();
        }
    }

    const std::optional<std::string>& bus_address() const { return address_; }

    // Runs secret-tool on the private bus; its output, or none when it failed.
    std::optional<std::string> secret_tool(std::vector<std::string> args) const {
        SpawnOptions options;
        options.program = "/usr/bin/secret-tool";
        options.args = std::move(args);
        options.env = env_;
        auto run = run_with_deadline(options, std::nullopt, 15s, 65'536);
        if (!run || !run->status || !WIFEXITED(*run->status) || WEXITSTATUS(*run->status) != 0 ||
            !run->out) {
            return std::nullopt;
        }
        return run->out->bytes;
    }

    std::optional<std::string> lookup(const std::string& account) const {
        return secret_tool(
            {"lookup", "xdg:schema", std::string(kAccountTokenService), "account", account});
    }

private:
    testing::TempDir home_;
    std::vector<std::string> env_;
    std::optional<ChildProcess> session_;
    std::optional<std::string> address_;
};

// Locks the default collection the way a screen lock or the user would.
bool lock_default_collection() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (service == nullptr) {
        g_clear_error(&error);
        return false;
    }
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    bool locked = false;
    if (collection != nullptr) {
        GList objects{collection, nullptr, nullptr};
        secret_service_lock_sync(service, &objects, nullptr, nullptr, &error);
        locked = secret_collection_get_locked(collection);
        g_object_unref(collection);
    }
    g_clear_error(&error);
    g_object_unref(service);
    return locked;
}

// One process, one keyring: GLib keeps the session bus connection for the whole process, so
// every step below runs against the same daemon, and locking comes last.
TEST(LibsecretStore, SavesReadsRemovesAndAnswersLockedAgainstGnomeKeyring) {
    for (const char* tool : kTools) {
        if (access(tool, X_OK) != 0) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    PrivateKeyring keyring;
    ASSERT_TRUE(keyring.bus_address()) << "the private keyring did not start";
    // Before the first libsecret call: GLib reads the address once. No display, so prompts fail.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", keyring.bus_address()->c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");

    auto secrets = std::make_shared<LibsecretStore>(std::string(kAccountTokenService));
    EXPECT_EQ(secrets->read("codex", SecretPrompt::never).status, SecretStatus::not_found);

    // A save is found by the desktop's tool under our schema and account; a second save
    // replaces it rather than adding another item.
    ASSERT_EQ(secrets->save("codex", R"({"first":1})"), SecretStatus::ok);
    ASSERT_EQ(secrets->save("codex", R"({"second":2})"), SecretStatus::ok);
    EXPECT_EQ(keyring.lookup("codex"), R"({"second":2})");
    const auto listing =
        keyring.secret_tool({"search", "--all", "xdg:schema", std::string(kAccountTokenService)});
    ASSERT_TRUE(listing);
    EXPECT_EQ(std::count(listing->begin(), listing->end(), '['), 1) << *listing;
    const auto read = secrets->read("codex", SecretPrompt::never);
    EXPECT_EQ(read.status, SecretStatus::ok);
    EXPECT_EQ(read.secret, R"({"second":2})");

    // The token store's record, exactly as written.
    AccountTokenStore tokens(secrets);
    ASSERT_TRUE(store_account_token(tokens, CoreProvider::Cursor, {"cursor-token", std::nullopt},
                                    "0f9c1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5b"));
    EXPECT_EQ(keyring.lookup("cursor"),
              R"({"provider":"cursor","credential":{"access_token":"cursor-token",)"
              R"("account_id":null},"generation":"0f9c1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5b"})");
    EXPECT_EQ(load_checked_account_token(tokens, CoreProvider::Cursor),
              (AccountToken{"cursor-token", std::nullopt}));

    // An additional provider's credential under "external-<id>", read back and removed.
    ASSERT_TRUE(store_provider_credential(tokens, "deepseek", " Bearer sk-ds ", std::nullopt));
    EXPECT_EQ(keyring.lookup("external-deepseek"),
              R"({"provider":"external-deepseek","credential":{"access_token":"sk-ds",)"
              R"("account_id":null}})");
    EXPECT_EQ(read_saved_provider_credential(tokens, "deepseek")->token, "sk-ds");
    ASSERT_TRUE(delete_provider_credential(tokens, "deepseek"));
    EXPECT_EQ(keyring.lookup("external-deepseek"), std::nullopt);
    EXPECT_TRUE(delete_provider_credential(tokens, "deepseek"));
    ASSERT_TRUE(store_provider_credential(tokens, "openrouter", "sk-or", std::nullopt));

    EXPECT_EQ(secrets->remove("codex"), SecretStatus::ok);
    EXPECT_EQ(keyring.lookup("codex"), std::nullopt);
    EXPECT_EQ(secrets->remove("codex"), SecretStatus::not_found);

    // A locked keyring: silent reads say so for saved and missing items alike, and a read that
    // may prompt stays locked when no prompt can be shown.
    ASSERT_TRUE(lock_default_collection());
    EXPECT_EQ(secrets->read("cursor", SecretPrompt::never).status, SecretStatus::locked);
    EXPECT_EQ(secrets->read("codex", SecretPrompt::never).status, SecretStatus::locked);
    EXPECT_EQ(secrets->read("cursor", SecretPrompt::allowed).status, SecretStatus::locked);
    EXPECT_EQ(read_saved_account_token(tokens, "cursor"),
              std::unexpected(std::string(kSavedConnectionLockedMessage)));
    EXPECT_EQ(read_saved_provider_credential(tokens, "openrouter"),
              std::unexpected(std::string(kSavedConnectionLockedMessage)));
}

} // namespace
} // namespace tessaline
