/*
 * Turns pasted text into a checked account token and converts saved token records to and from
 * JSON. validate_account_token cleans the paste before judging it, and for Codex it then obtains
 * the account id through resolve_codex_account_id and checks that as well. serialize_stored_token
 * and parse_stored_token form a pair: the member names and nesting one writes are those the other
 * looks up, so they must change together. Nothing here keeps state between calls.
 */
#include "providers/tokens/stored_token.h"
#include "providers/failure_text.h"
#include "support/page_text.h"

#include "providers/fingerprints.h"
#include "support/json.h"
#include "support/text.h"

#include <algorithm>
#include <variant>

namespace tessaline {

namespace {

// The match is case-sensitive and includes the space, so "bearer abc" keeps its first word and is
// then refused for the space inside it.
constexpr std::string_view kBearerPrefix = "Bearer ";

const FailureText kInvalidTokenMessage{
    page_text("Enter a valid account access token without spaces or line breaks."),
    FailureKind::Other};
const FailureText kMissingAccountIdMessage{
    page_text(
        "This Codex token needs a ChatGPT account ID. Enter the account ID with its OAuth access "
        "token."),
    FailureKind::Other};
const FailureText kInvalidAccountIdMessage{page_text("The ChatGPT account ID is not valid."),
                                           FailureKind::Other};

// Plain range tests do not depend on the locale and are defined for negative char values, unlike
// std::isalnum.
bool is_ascii_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// An empty id is refused too: the Codex CLI would be signed in to no account at all.
bool is_valid_codex_account_id(std::string_view id) {
    return !id.empty() && id.size() <= kMaxCodexAccountIdBytes &&
           std::ranges::all_of(id,
                               [](char c) { return is_ascii_alnum(c) || c == '-' || c == '_'; });
}

// The optional string member `key`: none when absent or null, an error when of another type.
std::expected<std::optional<std::string>, std::monostate>
optional_string_member(const nlohmann::json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    // The outer failure keeps a wrong type apart from an absent member: an "account_id" of 7
    // spoils the whole record, while null does not.
    if (!it->is_string()) {
        return std::unexpected(std::monostate{});
    }
    return it->get<std::string>();
}

// The pointer aims into `object`, so it is valid only while the parsed document lives; callers
// copy the string before they return. Null covers both a missing member and one of another type.
const std::string* required_string_member(const nlohmann::json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        return nullptr;
    }
    return it->get_ptr<const std::string*>();
}

} // namespace

std::expected<std::string, std::string> serialize_stored_token(const StoredToken& record) {
    const bool writable =
        is_valid_utf8(record.provider) && is_valid_utf8(record.credential.access_token) &&
        (!record.credential.account_id || is_valid_utf8(*record.credential.account_id)) &&
        (!record.generation || is_valid_utf8(*record.generation));
    if (!writable) {
        return std::unexpected(std::string("The record holds text that is not UTF-8."));
    }
    std::string out;
    JsonWriter writer(out);
    writer.begin_object();
    serialize_string_field(writer, "provider", record.provider);
    writer.key("credential");
    writer.begin_object();
    serialize_string_field(writer, "access_token", record.credential.access_token);
    serialize_optional_string_field(writer, "account_id", record.credential.account_id);
    writer.end_object();
    if (record.generation) {
        serialize_string_field(writer, "generation", *record.generation);
    }
    writer.end_object();
    return out;
}

std::optional<StoredToken> parse_stored_token(std::string_view data) {
    const auto document = parse_json(data, {.refuse_duplicate_keys = true});
    if (!document || !document->is_object()) {
        return std::nullopt;
    }
    const std::string* provider = required_string_member(*document, "provider");
    auto credential = document->find("credential");
    if (provider == nullptr || credential == document->end() || !credential->is_object()) {
        return std::nullopt;
    }
    const std::string* access_token = required_string_member(*credential, "access_token");
    const auto account_id = optional_string_member(*credential, "account_id");
    const auto generation = optional_string_member(*document, "generation");
    // For the two optional members `!` asks whether reading failed, not whether a value is there:
    // an absent one passes as an empty inner optional.
    if (access_token == nullptr || !account_id || !generation) {
        return std::nullopt;
    }
    return StoredToken{*provider, AccountToken{*access_token, *account_id}, *generation};
}

bool is_generation_tag(std::string_view text) {
    return text.size() == 36 &&
           std::ranges::all_of(text, [](char c) { return is_hex_digit(c) || c == '-'; });
}

std::expected<AccountToken, std::string>
validate_account_token(CoreProvider kind, std::string_view token,
                       std::optional<std::string_view> account_id) {
    if (kind == CoreProvider::Claude) {
        return std::unexpected(std::string(kClaudeTokenRefusedMessage));
    }
    // Trimming comes first so that leading spaces cannot hide the prefix, and again after it
    // because more may follow: "  Bearer  abc " becomes "abc".
    std::string_view cleaned = trim_unicode_white_space(token);
    if (cleaned.size() >= kBearerPrefix.size() && cleaned.starts_with(kBearerPrefix)) {
        cleaned = trim_unicode_white_space(cleaned.substr(kBearerPrefix.size()));
    }
    // Only one prefix is dropped, so "Bearer Bearer abc" fails here on the space that is left.
    if (cleaned.empty() || cleaned.size() > kMaxAccountTokenBytes ||
        contains_white_space_or_control(cleaned)) {
        return std::unexpected(std::string(kInvalidTokenMessage));
    }
    if (cleaned.starts_with(kApiKeyPrefix)) {
        return std::unexpected(std::string(kApiKeyRefusedMessage));
    }
    // A blank account id counts as not given, so an empty input field falls back to the token's
    // payload instead of failing.
    std::optional<std::string_view> given;
    if (account_id) {
        const std::string_view trimmed = trim_unicode_white_space(*account_id);
        if (!trimmed.empty()) {
            given = trimmed;
        }
    }
    if (kind == CoreProvider::Cursor) {
        return AccountToken{std::string(cleaned), std::nullopt};
    }
    auto resolved = resolve_codex_account_id(given, cleaned);
    if (!resolved) {
        return std::unexpected(std::string(kMissingAccountIdMessage));
    }
    // An id read from the payload is checked just like a typed one.
    if (!is_valid_codex_account_id(*resolved)) {
        return std::unexpected(std::string(kInvalidAccountIdMessage));
    }
    return AccountToken{std::string(cleaned), std::move(resolved)};
}

std::optional<std::string> resolve_codex_account_id(std::optional<std::string_view> given,
                                                    std::string_view token) {
    // A given id ends the search before the token is looked at, so a token without a readable
    // payload still works with it.
    if (given) {
        return std::string(*given);
    }
    const auto first_dot = token.find('.');
    if (first_dot == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view payload = token.substr(first_dot + 1);
    // Without a second dot, find returns npos and the rest is kept: "a.b" and "a.b.c" both yield
    // "b".
    payload = payload.substr(0, payload.find('.'));
    const auto claims = decode_token_payload(payload);
    if (!claims || !claims->is_object()) {
        return std::nullopt;
    }
    // The claim's name is a URL in form only; it is looked up as a plain member name.
    auto claim = claims->find(kCodexAuthClaim);
    if (claim == claims->end() || !claim->is_object()) {
        return std::nullopt;
    }
    const std::string* id = required_string_member(*claim, "chatgpt_account_id");
    if (id == nullptr) {
        return std::nullopt;
    }
    return *id;
}

} // namespace tessaline
