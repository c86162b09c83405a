#pragma once

// The account tokens and API keys that the user pastes into Connections: how a pasted token is
// checked and cleaned, and the record each one is saved as in the secret store. The additional
// providers save their API keys in the same record form under "external-<catalog id>".

#include "providers/failure_text.h"
#include "providers/snapshot.h"
#include "providers/tokens/account_token.h"
#include "support/page_text.h"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline {

// Refusals of a pasted token that is not an account access token at all.
inline const FailureText kClaudeTokenRefusedMessage{
    page_text(
        "Claude subscription tokens are not supported. Use its optional local history connection."),
    FailureKind::SignIn};
inline const FailureText kApiKeyRefusedMessage{
    page_text("Enter an account access token, not an API key."), FailureKind::SignIn};

// The secret-store item of a saved connection holds this record as compact JSON.
struct StoredToken {
    // The connection id the record belongs to ("codex", "cursor", "external-<catalog id>"),
    // always the item's account name when written; checked on every load so that a record
    // copied under another name is never used for the wrong provider.
    std::string provider;
    AccountToken credential;
    // The page's version tag of the connection (a UUID's shape), when it gave one.
    std::optional<std::string> generation;

    bool operator==(const StoredToken&) const = default;
};

// {"provider":...,"credential":{"access_token":...,"account_id":...|null},"generation":...},
// "generation" left out when there is none. Fails on text that is not UTF-8, which could not
// be written without changing the token.
std::expected<std::string, std::string> serialize_stored_token(const StoredToken& record);

// The record in `data`: one JSON object and nothing after it but white space; a repeated member,
// a missing "provider", "credential" or "access_token", or a member of the wrong type makes it
// unreadable. Unknown members are skipped; a null "account_id" or "generation" means none.
std::optional<StoredToken> parse_stored_token(std::string_view data);

// A generation tag as the page sends it: exactly 36 bytes, each a hexadecimal digit (either
// case) or "-", hyphens anywhere.
bool is_generation_tag(std::string_view text);

// The claim of a Codex (ChatGPT) access token that holds the account block, and the prefix of
// OpenAI API keys, which are not account tokens.
inline constexpr std::string_view kCodexAuthClaim = "https://api.openai.com/auth";
inline constexpr std::string_view kApiKeyPrefix = "sk-";

inline constexpr std::size_t kMaxAccountTokenBytes = 16'384;
inline constexpr std::size_t kMaxCodexAccountIdBytes = 256;

// Checks and cleans a pasted token: white space trimmed, one leading "Bearer " dropped, then 1
// to kMaxAccountTokenBytes bytes without white space or control characters, and not an API key.
// A Codex token needs its ChatGPT account id, given or read from the token's payload; a Cursor
// token keeps none. Claude has no account-token connection. The error is the user's text and
// never quotes the token.
std::expected<AccountToken, std::string>
validate_account_token(CoreProvider kind, std::string_view token,
                       std::optional<std::string_view> account_id);

// The account id of a Codex token: the given one unchanged, else the string member
// "chatgpt_account_id" of the kCodexAuthClaim claim in the token's payload (its second
// "."-separated piece, base64url), read without checking any signature.
std::optional<std::string> resolve_codex_account_id(std::optional<std::string_view> given,
                                                    std::string_view token);

} // namespace tessaline
