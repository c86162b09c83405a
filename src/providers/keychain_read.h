#pragma once

// Reading a secret that another program keeps in the desktop's secret store (the Secret
// Service: GNOME Keyring, KeePassXC, KWallet's bridge), through the system's own lookup tool
// "secret-tool". Running the tool, rather than talking to the store ourselves, leaves any
// unlock prompt to the store and bounds the whole read by one deadline: a prompt the user
// ignores cannot hold a refresh for longer than that.

#include "providers/failure_text.h"
#include "support/platform_texts.h"
#include "support/process.h"

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline {

// The lookup's refusals of the sign-in it looked for; their wording is the table of platform
// texts'.
inline const FailureText kKeyringSignInNotFound{platform_text::keyring_sign_in_not_found,
                                                FailureKind::SignIn};
inline const FailureText kKeyringSignInUnreadable{platform_text::keyring_sign_in_unreadable,
                                                  FailureKind::SignIn};
inline const FailureText kKeyringSignInUnsupported{platform_text::keyring_sign_in_unsupported,
                                                   FailureKind::SignIn};

// A prompt left unanswered ends the read after this long.
inline constexpr std::chrono::milliseconds keychain_read_time_limit{15'000};
// Secrets are short; more than this is not a sign-in we know how to use.
inline constexpr std::size_t keychain_output_limit = 65'536;

// How the lookup tool is run. Tests put a stand-in program and its environment here.
struct SecretLookupTool {
    std::filesystem::path program = "/usr/bin/secret-tool";
    // The tool's whole environment, "KEY=VALUE"; this process's own when default-constructed
    // (the tool finds the session bus through it).
    std::vector<std::string> env = default_env();
    std::chrono::milliseconds time_limit = keychain_read_time_limit;

    static std::vector<std::string> default_env();
};

// The secret of the first item whose attribute "service" is `service`, with Unicode white space
// trimmed at both ends; it may be empty, and each caller decides what that means. The error is
// one of a fixed set of user texts; it never contains any of the tool's output. Blocks for at
// most the tool's time limit plus the time to reap it.
std::expected<std::string, std::string> read_keychain_password(std::string_view service,
                                                               const SecretLookupTool& tool);
std::expected<std::string, std::string> read_keychain_password(std::string_view service);

// A lookup that keeps a read's `deadline`: the tool's time limit, its start included, is what is
// left of it, and no tool is started once it has passed (the time-out text then).
std::expected<std::string, std::string>
read_keychain_password_until(std::string_view service, SteadyInstant deadline,
                             SecretLookupTool tool = SecretLookupTool{});

// Whether a lookup's error says that the tool did not run to an answer (it could not be started,
// or the time ran out), so that another lookup in the same read would fare no better.
bool keychain_lookup_unanswered(std::string_view error);

// The password in what a secret store answered: UTF-8 text of at most keychain_output_limit
// bytes (`over_limit`: the answer went on beyond the bytes given), trimmed of Unicode white
// space at both ends. The error is one of read_keychain_password's texts.
std::expected<std::string, std::string> keychain_password_from(std::string_view bytes,
                                                               bool over_limit);

// A read_keychain_password that the sign-in readers take, so that tests can stand in for the
// secret store.
using KeychainReader =
    std::function<std::expected<std::string, std::string>(std::string_view service)>;

} // namespace tessaline
