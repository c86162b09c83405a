#pragma once

#include "support/hash.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline {

// A SHA-256 digest that tells which sign-in a reading belongs to without keeping the secret.
// The byte layouts below are fixed: digests are compared with values kept in the cooldown and
// snapshot files of earlier runs, so any change silently discards every stored entry.
using Fingerprint = Sha256Digest;

// Labels of the labeled layout, hashed as written (no terminator other than the layout's 0x00).
inline constexpr std::string_view kClaudeAccountLabel = "claude-account";
inline constexpr std::string_view kJwtSubjectLabel = "jwt-subject";
inline constexpr std::string_view kCodexAccountLabel = "codex-account";
inline constexpr std::string_view kCodexApiKeyLabel = "codex-api-key";

// SHA-256 over the label, one zero byte, the value.
Fingerprint fingerprint_labeled_value(std::string_view label, std::string_view value);

// SHA-256 over the token's byte length as 8 big-endian bytes, then the token.
Fingerprint fingerprint_token(std::string_view token);

// SHA-256 over the token's byte length as 8 big-endian bytes, the token, then the account or
// scope id when there is one (no separator). Without an id this equals fingerprint_token.
Fingerprint fingerprint_credential(std::string_view token,
                                   std::optional<std::string_view> account_id);

// The claims of a token's base64url payload piece (trailing "=" allowed), read without checking
// any signature; none when the piece is not base64url or not JSON.
std::optional<nlohmann::json> decode_token_payload(std::string_view piece);

// The "sub" claim (1 to 512 bytes) of a JSON Web Token, read without checking its signature.
std::optional<std::string> decode_jwt_subject(std::string_view token);

// The fingerprint of the Codex CLI sign-in kept in <codex_home>/auth.json; none when the file
// is missing, unreadable, empty or larger than 64 KiB.
std::optional<Fingerprint> codex_account_fingerprint(const std::filesystem::path& codex_home);

// The fingerprint of a Cursor sign-in token: its JWT subject when it has one, else the token.
Fingerprint cursor_sign_in_fingerprint(std::string_view access_token);

// The fingerprint of a Claude Code sign-in: its account id when known, else the access token.
Fingerprint claude_sign_in_fingerprint(std::string_view access_token,
                                       const std::optional<std::string>& account_id);

} // namespace tessaline
