#pragma once

// The sign-in that Claude Code, the provider's own command-line tool, keeps on this machine. We
// never sign in to Claude ourselves: live usage is read with Claude Code's OAuth access token,
// found per profile folder in the desktop's secret store (items Claude Code may keep there) and
// in the folder's ".credentials.json", and checked before anyone uses it.

#include "providers/failure_text.h"
#include "providers/keychain_read.h"
#include "support/clock.h"
#include "support/page_text.h"
#include "support/process.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline {

// A checked Claude Code sign-in. The token is never written to a file, logged or put into a
// message.
struct ClaudeCredential {
    std::string access_token;
    // "Pro", "Max 5x", "Max 20x", "Max", "Team", "Enterprise" or "Subscription".
    std::string plan;
};

// The one refusal that the renewal reacts to (it starts Claude Code to renew the sign-in).
inline const FailureText kClaudeSignInExpired{page_text("Your Claude Code sign-in has expired."),
                                              FailureKind::SignIn};

// The reader's other refusals of the sign-in itself.
inline const FailureText kClaudeNotSignedIn{
    page_text("Sign in to Claude Code on this device, then refresh here."), FailureKind::SignIn};
inline const FailureText kClaudeSignInNotChecked{
    page_text("The Claude Code sign-in could not be checked."), FailureKind::SignIn};
inline const FailureText kClaudeSignInUnreadable{
    page_text("The Claude Code sign-in could not be read."), FailureKind::SignIn};
inline const FailureText kClaudeSignInTooLarge{
    page_text("The Claude Code sign-in is unexpectedly large."), FailureKind::SignIn};
inline const FailureText kClaudeSignInFormatUnsupported{
    page_text("The Claude Code sign-in format is not supported."), FailureKind::SignIn};
inline const FailureText kClaudeNotSubscription{
    page_text("Sign in to Claude Code with your Claude subscription to read usage limits."),
    FailureKind::SignIn};
inline const FailureText kClaudeSignInMissingScope{
    page_text(
        "Your Claude Code sign-in cannot read usage limits. Sign in again in Claude Code with your "
        "Claude account."),
    FailureKind::SignIn};

// A local sign-in, Claude Code's or Cursor's, whose reading failed in a way no reader foresaw.
inline const FailureText kLocalSignInUnreadableMessage{
    page_text("Your local sign-in could not be read."), FailureKind::SignIn};

// Claude Code's OAuth access tokens begin with this; anything else is not a subscription sign-in.
inline constexpr std::string_view kClaudeOAuthTokenPrefix = "sk-ant-oat";

// Bounds of the two files: a sign-in is a few hundred bytes; the account file also holds
// Claude Code's per-project state and grows with use.
inline constexpr std::size_t kClaudeCredentialFileLimit = 65'536;
inline constexpr std::size_t kClaudeAccountFileLimit = 16 * 1024 * 1024;

// The password text of the secret-store item of a service, looked up within `deadline` (the
// read's limit, which every lookup of one read shares), or why there is none.
using ClaudeKeychainReader = std::function<std::expected<std::string, std::string>(
    std::string_view service, SteadyInstant deadline)>;

// Where a sign-in is looked up besides the credentials file: the secret-store lookup tool and the
// clock that decides expiry. Tests replace them.
struct ClaudeCredentialSources {
    ClaudeKeychainReader read_keychain_password;
    const Clock* clock = nullptr;
};

// The real secret store and the system clock.
const ClaudeCredentialSources& system_claude_credential_sources();

// The secret-store services Claude Code may keep the sign-in of `folder` under, in the order
// they are tried: "Claude Code-credentials-" and the first 8 hex digits of the SHA-256 of the
// folder's path text; the same for its canonical path when that differs; and the plain
// "Claude Code-credentials" of the default folder ~/.claude when `default_profile` is set.
std::vector<std::string> claude_keychain_services(const std::filesystem::path& folder,
                                                  bool default_profile);

// Checks one credential document (a secret-store item's text or the credentials file). The
// error is the user's sentence; it never contains the token.
std::expected<ClaudeCredential, std::string> parse_claude_credential(std::string_view document,
                                                                     const Clock& clock);

// The sign-in of a profile folder: secret-store items first, then "<folder>/.credentials.json",
// which is refused when its group or others may read it. `default_profile` is set when the
// refresh named no folder and uses ~/.claude. Blocking: runs the lookup tool up to three times,
// all within `keyring_deadline`, and none after one that did not run to an answer; the folder is
// looked at through the held places (support/held_place.h), so a folder that stopped answering
// is answered with its text.
std::expected<ClaudeCredential, std::string>
read_claude_credential(const std::filesystem::path& folder, bool default_profile,
                       const ClaudeCredentialSources& sources = system_claude_credential_sources(),
                       SteadyInstant keyring_deadline = SteadyInstant::max());

// The Claude account id (oauthAccount.accountUuid, 1 to 128 bytes) from Claude Code's account
// file: ~/.claude.json for the default folder, "<folder>/.claude.json" otherwise. None whenever
// no usable id is found, the file's folder not answering included; the sign-in fingerprint then
// uses the token itself.
std::optional<std::string> read_claude_account_id(const std::filesystem::path& folder,
                                                  bool default_profile);

} // namespace tessaline
