#include "providers/fingerprints.h"

#include "support/bounded_read.h"
#include "support/hash.h"
#include "support/json.h"

namespace tessaline {

namespace {

// A JWT payload longer than this is not a sign-in we recognise; the bound keeps a hostile
// token from costing a large decode.
constexpr std::size_t kMaxJwtPayloadBytes = 16'384;
constexpr std::size_t kMaxJwtSubjectBytes = 512;
// The Codex CLI's auth.json is a few kilobytes; anything larger is not a sign-in file.
constexpr std::size_t kMaxCodexAuthBytes = 65'536;

void append_length_prefixed(std::string& bytes, std::string_view token) {
    const auto length = static_cast<std::uint64_t>(token.size());
    for (int shift = 56; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<char>((length >> shift) & 0xFFU));
    }
    bytes.append(token);
}

// The whole auth.json, or none when it cannot be read or is empty or oversized. The file is
// opened without blocking and must be a regular file, so that a FIFO or device placed there
// cannot stall the refresh that holds the Codex folder's lock.
std::optional<std::string> read_codex_auth_file(const std::filesystem::path& path) {
    auto content = read_regular_file_limited(path, kMaxCodexAuthBytes + 1);
    if (!content || content->empty() || content->size() > kMaxCodexAuthBytes) {
        return std::nullopt;
    }
    return std::move(*content);
}

const nlohmann::json* string_member(const nlohmann::json& object, const char* name) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) {
        return nullptr;
    }
    return &*found;
}

} // namespace

Fingerprint fingerprint_labeled_value(std::string_view label, std::string_view value) {
    std::string bytes;
    bytes.reserve(label.size() + 1 + value.size());
    bytes.append(label);
    bytes.push_back('\0');
    bytes.append(value);
    return sha256_digest(bytes);
}

Fingerprint fingerprint_token(std::string_view token) {
    return fingerprint_credential(token, std::nullopt);
}

Fingerprint fingerprint_credential(std::string_view token,
                                   std::optional<std::string_view> account_id) {
    std::string bytes;
    bytes.reserve(8 + token.size() + (account_id ? account_id->size() : 0));
    append_length_prefixed(bytes, token);
    if (account_id) {
        bytes.append(*account_id);
    }
    return sha256_digest(bytes);
}

std::optional<nlohmann::json> decode_token_payload(std::string_view piece) {
    while (!piece.empty() && piece.back() == '=') {
        piece.remove_suffix(1);
    }
    const auto decoded = base64url_decode(piece);
    if (!decoded) {
        return std::nullopt;
    }
    auto claims = parse_json(*decoded);
    if (!claims) {
        return std::nullopt;
    }
    return std::move(*claims);
}

std::optional<std::string> decode_jwt_subject(std::string_view token) {
    const auto first_dot = token.find('.');
    if (first_dot == std::string_view::npos) {
        return std::nullopt;
    }
    const auto second_dot = token.find('.', first_dot + 1);
    if (second_dot == std::string_view::npos ||
        token.find('.', second_dot + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    auto payload = token.substr(first_dot + 1, second_dot - first_dot - 1);
    if (payload.size() > kMaxJwtPayloadBytes) {
        return std::nullopt;
    }
    const auto claims = decode_token_payload(payload);
    if (!claims) {
        return std::nullopt;
    }
    const auto* subject = string_member(*claims, "sub");
    if (subject == nullptr) {
        return std::nullopt;
    }
    const auto& text = subject->get_ref<const std::string&>();
    if (text.empty() || text.size() > kMaxJwtSubjectBytes) {
        return std::nullopt;
    }
    return text;
}

std::optional<Fingerprint> codex_account_fingerprint(const std::filesystem::path& codex_home) {
    const auto content = read_codex_auth_file(codex_home / "auth.json");
    if (!content) {
        return std::nullopt;
    }
    const auto raw_file = [&] { return sha256_digest(*content); };
    const auto document = parse_json(*content);
    if (!document) {
        return raw_file();
    }

    std::string account_id;
    std::optional<std::string> subject;
    if (document->is_object()) {
        if (const auto tokens = document->find("tokens"); tokens != document->end()) {
            if (const auto* id = string_member(*tokens, "account_id")) {
                account_id = id->get<std::string>();
            }
            if (const auto* id_token = string_member(*tokens, "id_token")) {
                subject = decode_jwt_subject(id_token->get_ref<const std::string&>());
            }
        }
    }
    if (!account_id.empty() || subject) {
        return fingerprint_labeled_value(kCodexAccountLabel,
                                         subject.value_or("") + '\n' + account_id);
    }
    // The key is taken from the file only: a key in our own environment says nothing about
    // which account the CLI is signed in to.
    if (const auto* api_key = string_member(*document, "OPENAI_API_KEY")) {
        const auto& key = api_key->get_ref<const std::string&>();
        if (!key.empty()) {
            return fingerprint_labeled_value(kCodexApiKeyLabel, key);
        }
    }
    return raw_file();
}

Fingerprint cursor_sign_in_fingerprint(std::string_view access_token) {
    if (const auto subject = decode_jwt_subject(access_token)) {
        return fingerprint_labeled_value(kJwtSubjectLabel, *subject);
    }
    return fingerprint_token(access_token);
}

Fingerprint claude_sign_in_fingerprint(std::string_view access_token,
                                       const std::optional<std::string>& account_id) {
    if (account_id) {
        return fingerprint_labeled_value(kClaudeAccountLabel, *account_id);
    }
    return fingerprint_token(access_token);
}

} // namespace tessaline
